// The bench: a virtual PIC32MX170 with the host firmware's services (a Machine), running
// routine calls on an engine. The call procedure (call.hpp) places host values, carries
// out the routine's host prerequisites, runs it and records what it did; below it, tests
// allocate host values in chip RAM themselves and run a routine with them alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/call.hpp"
#include "bench/core/trace.hpp"
#include "bench/devices/analog_source.hpp"
#include "bench/engines/engine.hpp"
#include "bench/devices/machine.hpp"

namespace mxr::bench {

struct CallResult {
  uint64_t value = 0;
  uint64_t instructions = 0;
  uint64_t cycles = 0;  // chip time the call took
  int64_t signed_value() const { return static_cast<int64_t>(value); }
};

class Bench : public Machine {
 public:
  // Without an engine the bench runs the package's machine code (the emulated engine).
  explicit Bench(Pinout pinout = Pinout::Pin28, std::unique_ptr<Engine> engine = nullptr);
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Sets SYSCLK and PBDIV (see Clock) and restarts the host's tick for the new PBCLK;
  // throws std::invalid_argument for a setting the chip does not take.
  void set_clocks(uint32_t sysclk_hz, uint32_t pbdiv);
  // The core and bus costs calls are charged by (TimingProfile: fast until set).
  const TimingProfile& timing() { return chip().timing(); }
  void set_timing(TimingProfile profile) { chip().set_timing(std::move(profile)); }
  Engine& engine() { return *engine_; }
  void set_engine(std::unique_ptr<Engine> engine) { engine_ = std::move(engine); }

  // Sets a port pin up as the host does before a call: digital, as an input or an output.
  void set_digital(std::string_view pin, Port::Mode mode);
  // Starts recording every port pin's level changes (a new trace replaces the last one).
  Trace& start_trace();
  // The trace being recorded, or nullptr.
  Trace* trace() { return trace_.get(); }

  // A voltage source on a physical pin; a fault if the pinout lacks it.
  AnalogSource& add_analog_source(int pin, AnalogSource::Waveform waveform);
  AnalogSource& add_analog_source(int pin, double volts);

  // Host values, allocated on the host heap.
  HostValue new_int(int64_t v);
  HostValue new_ints(const std::vector<int64_t>& values);
  HostValue new_float(float f);
  HostValue new_string(std::string_view text);  // a counted string, length byte first
  HostValue new_counted(const std::vector<uint8_t>& text);
  HostValue new_bytes(const std::vector<uint8_t>& bytes);  // a byte area
  HostValue new_zeroed(uint32_t size);

  int64_t int_at(const HostValue& v, uint32_t index = 0);
  void set_int(const HostValue& v, int64_t value, uint32_t index = 0);
  float float_at(const HostValue& v);
  uint32_t word_at(uint32_t address) { return memory().read32(address); }
  std::vector<uint8_t> bytes_of(const HostValue& v);
  std::vector<uint8_t> text_of(const HostValue& counted);

  // The host's call procedure (call.hpp): places the values, one per parameter, carries
  // out the routine's prerequisites, runs it and records what it did.
  CallRecord call(std::string_view routine, const std::vector<Value>& values, const CallOptions& options = {});

  // The routine run alone with host values already placed, one per parameter the
  // engine's routine takes: no prerequisites, no record; a stopped call throws
  // FaultError with the routine's name in its report.
  CallResult call(std::string_view routine, const std::vector<HostValue>& args = {});

 private:
  HostValue place(const uint8_t* data, uint32_t size);

  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Trace> trace_;
};

}  // namespace mxr::bench
