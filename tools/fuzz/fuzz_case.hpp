// One generated call: the routine, its host values, the chip and host it meets, and
// whether it lies inside the routine's data model. A case is a pure function of the
// campaign's seed and the call's index, so any call can be replayed alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mxr/bench/chip/pinout.hpp"

namespace mxr::fuzz {

// How a call ended. The order is the order of the report's columns.
enum class Outcome {
  Ok,
  FenceBreach,       // memory, code or a register outside what the call was given
  CpuException,      // address error, invalid instruction, trap, ...
  InstructionLimit,  // still running at the limit: a hang
  ServiceMisuse,     // an unused host slot, or a service argument the routine never passes
  DocumentedWait,    // a hang on a stuck device where the routine's description waits
  AbiBreach,         // a callee-saved register or sp not kept
  StateBreach,       // interrupt enables or peripherals left other than described
  EngineError,       // the bench itself failed (an engine or model error, a worker crash)
};
inline constexpr int kOutcomes = 9;
const char* outcome_name(Outcome o);       // "ok", "fence", ...
const char* outcome_title(Outcome o);      // "fence breach", ...

// A host value as generated: its bytes as they lie in host memory.
struct Value {
  enum class Form { Ints, Float, Counted, Area, Null } form = Form::Ints;
  std::vector<uint8_t> bytes;
  bool written = false;  // the routine may change it
  uint32_t misalign = 0; // bytes past the natural alignment (strings and byte areas)
};

// What a stuck or absent device does during the call.
enum class Device {
  Working,
  AdcStalled,    // the converter never finishes a conversion: AD1IF never rises
  AdcFlagStuck,  // AD1IF reads 1 whatever is written to it
  InputLow,      // every analog input at 0 V
  InputHigh,     // every analog input above the positive reference
  LineHigh,      // every line the routine listens on held high
  LineLow,       // ... held low
  LineReleased,  // ... driven by nobody, pulled up (an open-collector bus, device absent)
  LineNoise,     // ... toggling at random times
  Timer4Stopped, // the host's Timer 4 stopped at a count above the early window
  SpiOpen,       // SPI1 set up by the host as the display routines expect
  SpiNotOpen,    // SPI1 left at reset: its shift register never reports empty
};
const char* device_name(Device d);

struct Case {
  std::string routine;
  std::vector<Value> args;
  bool inside = true;           // inside the routine's data model
  std::string limit;            // outside: the documented limit the call crosses
  std::vector<Outcome> allowed; // outside: outcomes that limit admits besides ok

  bench::Pinout pinout = bench::Pinout::Pin28;
  uint32_t devid = 0;
  uint32_t iec0 = 0, iec1 = 0, ifs0 = 0;
  std::vector<uint8_t> options;  // the option record's 56 bytes
  uint32_t mem_word = 0;
  Device device = Device::Working;
  double volts = 0;              // a working device: the voltage on every analog pin
  struct Line {
    char port;
    unsigned bit;
  };
  std::vector<Line> lines;       // the lines a line state applies to
  std::vector<uint32_t> noise;   // LineNoise: cycles between changes, starting high
  uint32_t timer4_count = 0;     // Timer4Stopped: the count it stopped at
  bool analog = false;           // a voltage on every analog pin (the ADC routines)

  uint64_t size() const;         // how large the input is: findings keep their smallest
  std::string describe() const;  // the arguments in the CLI's value syntax, and the setting
};

}  // namespace mxr::fuzz
