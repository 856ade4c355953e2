/*
 * Puts host values into chip RAM, runs routines on them through an engine and reads the results
 * back. The value builders turn their input into a byte image and hand it to one placing method,
 * which returns the address and size that the readers and the call take. One form of call passes
 * the whole procedure to call_routine; the other runs the engine on values already placed and
 * measures only the clock. The rest sets the machine up between calls: clocks, pins, analog
 * sources and the trace.
 */
#include "bench/bench.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bench/core/fault.hpp"
#include "bench/engines/emulated.hpp"

namespace mxr::bench {

// The second call() and set-up code dereference engine_ without a test, so a null argument is
// replaced by an emulated engine here.
Bench::Bench(Pinout pinout, std::unique_ptr<Engine> engine)
    : Machine(pinout), engine_(engine ? std::move(engine) : std::make_unique<EmulatedEngine>()) {}

HostValue Bench::place(const uint8_t* data, uint32_t size) { return place_value(*this, data, size); }

CallRecord Bench::call(std::string_view routine, const std::vector<Value>& values, const CallOptions& options) {
  return call_routine(*this, *engine_, routine, values, options);
}

AnalogSource& Bench::add_analog_source(int pin, AnalogSource::Waveform waveform) {
  Pin* p = chip().ports().at(pin);
  if (p == nullptr)
    throw std::invalid_argument("the " + std::string(pinout_name(chip().pinout())) +
                                " chip has no port pin " + std::to_string(pin));
  return add_device<AnalogSource>(clock(), *p, std::move(waveform));
}

void Bench::set_clocks(uint32_t sysclk_hz, uint32_t pbdiv) {
  Clock{}.set_sysclk_hz(sysclk_hz);  // both checked before either changes
  Clock{}.set_pbdiv(pbdiv);
  // Whether the tick leaves time for a routine can only be asked once it runs at the new clocks,
  // so the old pair is kept for going back.
  const uint32_t was_sysclk = clock().sysclk_hz(), was_pbdiv = clock().pbdiv();
  clock().set_sysclk_hz(sysclk_hz);
  clock().set_pbdiv(pbdiv);
  host().tick().start();
  // A tick that comes again before its handler is done would take all the time there is:
  // no instruction would retire, so not even the instruction limit could end a call.
  const uint64_t period = host().tick().period_cycles(), handler = host().tick().handler_cycles();
  // The period must be strictly longer than the handler: with both at 500 cycles, nothing would be
  // left between two ticks.
  if (period > handler) return;
  // The tick takes its period when started, so it is started again after the old clocks are back;
  // the caller catches the exception with the bench as it was.
  clock().set_sysclk_hz(was_sysclk);
  clock().set_pbdiv(was_pbdiv);
  host().tick().start();
  char lowest[32];
  std::snprintf(lowest, sizeof lowest, "%g", host().tick().lowest_sysclk_hz(pbdiv) / 1e6);
  throw std::invalid_argument("the host's 1 kHz tick would come every " + std::to_string(period) +
                              " cycles, within its handler's " + std::to_string(handler) +
                              ", and leave a routine no time: SYSCLK must be at least " + lowest +
                              " MHz with PBDIV " + std::to_string(pbdiv));
}

void Bench::set_digital(std::string_view name, Port::Mode mode) {
  pin(name);  // one that exists: R, the port's letter, the bit
  // For "RB5", name[1] is the port letter B and the text from index 2 gives bit 5. The lookup
  // above has to come first, since neither the port pointer nor the number is checked here.
  chip().port(name[1])->set_digital(static_cast<unsigned>(std::stoi(std::string(name.substr(2)))), mode);
}

Trace& Bench::start_trace() {
  // The old trace goes before the new one is built; assigning alone would have both alive during
  // construction. References from an earlier start_trace end here.
  trace_.reset();
  trace_ = std::make_unique<Trace>(clock(), chip().ports().all());
  return *trace_;
}

AnalogSource& Bench::add_analog_source(int pin, double volts) {
  return add_analog_source(pin, [volts](double) { return volts; });
}

HostValue Bench::new_int(int64_t v) { return new_ints({v}); }

HostValue Bench::new_ints(const std::vector<int64_t>& values) {
  // Eight bytes per integer, so three values make one block of 24 bytes, and int_at reads the
  // third at offset 16.
  std::vector<uint8_t> bytes(values.size() * 8);
  if (!values.empty())  // an empty vector's data() may be null, which memcpy may not take
    std::memcpy(bytes.data(), values.data(), bytes.size());  // little-endian, low word first
  return place(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

HostValue Bench::new_float(float f) {
  return place(reinterpret_cast<const uint8_t*>(&f), sizeof f);
}

HostValue Bench::new_string(std::string_view text) {
  return new_counted(std::vector<uint8_t>(text.begin(), text.end()));
}

HostValue Bench::new_counted(const std::vector<uint8_t>& text) {
  // The length byte in front cannot count further than 255.
  if (text.size() > 255) throw std::invalid_argument("a host string holds at most 255 bytes");
  // The braces make a vector of one element, the length, not a vector of that many. "abc" becomes
  // the four bytes 3, 'a', 'b', 'c'.
  std::vector<uint8_t> bytes{static_cast<uint8_t>(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return place(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

HostValue Bench::new_bytes(const std::vector<uint8_t>& bytes) {
  return place(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

HostValue Bench::new_zeroed(uint32_t size) { return new_bytes(std::vector<uint8_t>(size)); }

int64_t Bench::int_at(const HostValue& v, uint32_t index) {
  int64_t r;
  // Copied bytewise, as the span carries no alignment for a 64-bit read. The index is in integers,
  // not bytes, and must stay within the value's size.
  std::memcpy(&r, memory().bytes(v.address + 8 * index, 8).data(), 8);
  return r;
}

void Bench::set_int(const HostValue& v, int64_t value, uint32_t index) {
  std::memcpy(memory().bytes(v.address + 8 * index, 8).data(), &value, 8);
}

float Bench::float_at(const HostValue& v) {
  float f;
  std::memcpy(&f, memory().bytes(v.address, 4).data(), 4);
  return f;
}

std::vector<uint8_t> Bench::bytes_of(const HostValue& v) {
  auto s = memory().bytes(v.address, v.size);
  return {s.begin(), s.end()};
}

std::vector<uint8_t> Bench::text_of(const HostValue& counted) {
  // The length comes from memory as it is now, not from the size at placing, so a string the
  // routine wrote into a larger area reads back at its new length.
  const uint8_t n = memory().read8(counted.address);
  auto s = memory().bytes(counted.address + 1, n);
  return {s.begin(), s.end()};
}

CallResult Bench::call(std::string_view routine, const std::vector<HostValue>& args) {
  const std::string name(routine);
  const package::Signature* r = engine_->find(name);
  if (r == nullptr) throw std::invalid_argument("unknown routine " + name);
  if (r->params.size() != args.size())
    throw std::invalid_argument(name + " takes " + std::to_string(r->params.size()) +
                                " arguments, not " + std::to_string(args.size()));
  const uint64_t start = clock().now();
  try {
    const RunResult run = engine_->run(*this, name, args);
    return CallResult{run.value, run.instructions, clock().now() - start};
  } catch (FaultError& e) {
    Fault f = e.fault();
    // A name the engine already put in the report is kept; only an empty one is filled in before
    // the fault is thrown on.
    if (f.routine.empty()) f.routine = name;
    throw FaultError(std::move(f));
  }
}

}  // namespace mxr::bench
