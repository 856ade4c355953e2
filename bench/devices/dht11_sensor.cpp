/*
 * Simulates the sensor's side of one reading. on_change() times the low phase of the line and, at
 * the first rise that ends a long enough one, answer() lays out the whole reply as a list of timed
 * steps and decoded items. run() then plays the steps from the clock's queue, asking to be woken
 * for the next one. attach_dht11() also adds the host's side, a pattern that sends the start
 * signal.
 */
#include "bench/devices/dht11_sensor.hpp"


#include "bench/devices/device_kind.hpp"
#include "bench/devices/level_pattern.hpp"
#include "bench/devices/machine.hpp"
#include "bench/devices/report.hpp"

namespace mxr::bench {

namespace {

// Timing in microseconds.
constexpr double kResponseDelay = 30, kResponseLow = 80, kResponseHigh = 80;
constexpr double kBitLow = 50, kZeroHigh = 27, kOneHigh = 70, kEndLow = 50;

}  // namespace

Dht11Sensor::Dht11Sensor(Clock& clock, Pin& line, Options options)
    : Device(clock), line_(line), options_(options) {
  line_.set_external_pull(Pin::Pull::Up);
  wire("sda", line_);
  // A line already low at wiring counts as having fallen now.
  low_ = !line_.level();
  fell_ = clock.now();
  if (options_.fault == Fault::StuckLow) drive(line_, Drive::Low);
}

std::array<uint8_t, 5> Dht11Sensor::bytes() const {
  const auto& o = options_;
  // The sum is taken as int and cut to its low byte: 200 + 100 = 300 gives 44.
  const uint8_t sum =
      static_cast<uint8_t>(o.humidity + o.humidity_decimal + o.temperature + o.temperature_decimal);
  return {o.humidity, o.humidity_decimal, o.temperature, o.temperature_decimal, sum};
}

std::vector<std::string> Dht11Sensor::report() const {
  if (options_.fault == Fault::StuckLow) return {"dht11: no answer, the line held low"};
  if (!answered_) return {"dht11: no answer"};
  const auto data = bytes();
  return {"dht11: answered " + std::to_string(bits_sent_) + " of the 40 bits of " +
          hex_bytes(data.data(), 5)};
}

std::vector<DecodedItem> Dht11Sensor::decoded() const {
  std::vector<DecodedItem> begun;
  // answer() records the items of the full reply ahead of time, so those still in the future are
  // held back.
  for (const DecodedItem& item : items_)
    if (item.begin <= now()) begun.push_back(item);
  return begun;
}

void Dht11Sensor::on_change(const Pin&, bool level, uint64_t cycle) {
  if (!level) {
    if (!low_) fell_ = cycle;
    low_ = true;
    return;
  }
  low_ = false;
  const bool start_signal = cycle - fell_ >= clock().cycles_in_us(options_.start_low_ms * 1000);
  const bool answers = options_.fault == Fault::None || options_.fault == Fault::StopsMidway;
  // The sensor hears its own edges as well; answered_ keeps it to one answer in its life.
  if (start_signal && answers && !answered_) {
    items_.push_back({"frames", fell_, cycle, "start"});
    answer(cycle);
  }
}

void Dht11Sensor::answer(uint64_t from) {
  answered_ = true;
  double t = kResponseDelay;
  // Each cycle is converted from the total time since the release, so rounding does not add up
  // over the steps. The response falls at 30 us and rises at 110, and the first bit starts at 190.
  const auto here = [&] { return from + clock().cycles_in_us(t); };
  auto step = [&](Drive how, double length, bool bit_high = false) {
    steps_.push_back(Step{here(), how, bit_high});
    t += length;
  };
  uint64_t begin = here();
  step(Drive::Low, kResponseLow);
  step(Drive::Off, kResponseHigh);
  items_.push_back({"frames", begin, here(), "response"});
  const auto data = bytes();
  const unsigned bits = options_.fault == Fault::StopsMidway ? options_.stop_after_bits : 40;
  uint64_t byte_begin = 0;
  for (unsigned n = 0; n < bits && n < 40; ++n) {
    // Bit n counts from the top of its byte: n = 10 is in byte 1, shifted right by 5.
    const bool one = data[n / 8] >> (7 - n % 8) & 1;
    begin = here();
    if (n % 8 == 0) byte_begin = begin;
    step(Drive::Low, kBitLow);
    step(Drive::Off, one ? kOneHigh : kZeroHigh, true);
    items_.push_back({"bits", begin, here(), one ? "1" : "0"});
    // Only whole bytes are recorded: 20 bits give two.
    if (n % 8 == 7) items_.push_back({"bytes", byte_begin, here(), hex_bytes(&data[n / 8], 1)});
  }
  if (bits >= 40) {  // one that stops midway leaves the line high after its last bit
    step(Drive::Low, kEndLow);
    step(Drive::Off, 0);
  }
  at(steps_.front().cycle, [this](uint64_t now) { return run(now); });
}

std::optional<uint64_t> Dht11Sensor::run(uint64_t now) {
  // Plays the steps due by now, then returns the next one's cycle to be run again; no value ends
  // the work.
  while (next_ < steps_.size() && steps_[next_].cycle <= now) {
    const Step& s = steps_[next_++];
    if (s.bit_high) ++bits_sent_;
    drive(line_, s.how);
  }
  if (next_ == steps_.size()) return std::nullopt;
  return steps_[next_].cycle;
}

// The kind `dht11`.
namespace {

Device& attach_dht11(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  Dht11Sensor::Options o;
  o.humidity = static_cast<uint8_t>(a.whole_or("humidity", o.humidity, 255));
  o.temperature = static_cast<uint8_t>(a.whole_or("temperature", o.temperature, 255));
  const std::string fault = a.choice("fault", {"none", "absent", "stuck", "stop"});
  o.fault = fault == "absent" ? Dht11Sensor::Fault::Absent
            : fault == "stuck" ? Dht11Sensor::Fault::StuckLow
            : fault == "stop"  ? Dht11Sensor::Fault::StopsMidway
                               : Dht11Sensor::Fault::None;
  // At most 39, so a sensor that stops midway never reaches the closing low pulse.
  o.stop_after_bits = a.whole_or("stop", o.stop_after_bits, 39);
  // Comes before the pin is set up, so refused arguments add no device.
  a.finish();
  b.host().make_input(pin);
  auto& sensor = b.add_device<Dht11Sensor>(b.clock(), pin, o);
  // The host's start signal: after 1 ms idle the line held low for 18 ms, then let go; the
  // call follows at once.
  const uint64_t low = b.clock().now() + b.clock().cycles_in_us(1000);
  // Converted just as in on_change(), so the low phase is exactly the shortest one accepted there.
  const uint64_t release = low + b.clock().cycles_in_us(o.start_low_ms * 1000);
  b.add_device<LevelPattern>(b.clock(), pin,
                             std::vector<LevelPattern::Step>{{low - b.clock().now(), Drive::Low},
                                                             {release - b.clock().now(), Drive::Off}});
  sensor.call_after_start_signal(release);
  return sensor;
}

}  // namespace

namespace kinds {
extern const DeviceKind dht11{
    "dht11", "pin=PIN[,humidity=N][,temperature=N][,fault=absent|stuck|stop][,stop=BITS]", "dht11:pin=RB5",
    "a DHT11 sensor (pulled up) answering the host's start signal, which the host sends first (18 ms low); "
    "absent, holding the line low, or stopping after BITS bits (20)",
    attach_dht11};
}  // namespace kinds

}  // namespace mxr::bench
