// One generated call of a routine: its host values and the chip and host it meets (the
// package, DEVID, interrupt enables and flags, the option record, what its devices do),
// and whether it lies inside the routine's data model or crosses one documented limit.
// A case is a pure function of its seed, so any call can be replayed alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "routines/platform/contract/pinout.hpp"
#include "routines/description/value.hpp"

namespace mxr::describe {

// How a call that crosses a documented limit may end, as the limit's description admits.
enum class Ending {
  FenceStop,  // the fence stops it (it reaches memory it was not given)
  Hang,       // it runs until the instruction limit
};

// What a device the routine waits on does during the call.
enum class DeviceState {
  Working,
  AdcStalled,    // the converter never finishes a conversion: AD1IF never rises
  AdcFlagStuck,  // AD1IF reads 1 whatever is written to it
  InputLow,      // every analog input at 0 V
  InputHigh,     // every analog input above the positive reference
  LineHigh,      // every line the routine listens on held high
  LineLow,       // ... held low
  LineReleased,  // ... driven by nobody, pulled up (an open-collector bus, device absent)
  LineNoise,     // ... toggling at random times
  Timer4Stopped, // the host's Timer 4 stopped at some count
  SpiOpen,       // SPI1 set up by the host as the display routines expect
  SpiNotOpen,    // SPI1 left at reset: its shift register never reports empty
};
const char* device_state_name(DeviceState d);

struct Case {
  // Which limits a generator may cross: any (a fuzz campaign), or only those whose
  // crossing the description answers with a result (a comparison of two packages, where
  // every call must end the same way for a reason of the routine's own).
  enum class Reach { AnyLimit, Answered } reach = Reach::AnyLimit;

  std::string routine;
  std::vector<Value> args;
  bool inside = true;           // inside the routine's data model
  std::string limit;            // outside: the documented limit the call crosses
  std::vector<Ending> admits;   // outside: how that limit lets the call end besides a result

  pinout::Pinout pinout = pinout::Pinout::Pin28;
  uint32_t devid = 0;
  uint32_t iec0 = 0, iec1 = 0, ifs0 = 0;
  std::vector<uint8_t> options;  // the option record's 56 bytes
  uint32_t mem_word = 0;
  DeviceState device = DeviceState::Working;
  double volts = 0;              // a working device: the voltage on every analog pin
  struct Line {
    char port;
    unsigned bit;
  };
  std::vector<Line> lines;       // the lines a line state applies to
  std::vector<uint32_t> noise;   // LineNoise: cycles between changes, starting high
  uint32_t timer4_count = 0;     // Timer4Stopped: the count it stopped at; SpiOpen: the divider
  bool analog = false;           // a voltage on every analog pin (the ADC routines)

  // Whether a generator may cross a limit whose crossing may stop the call (the fence) or
  // hang it; a limit answered with a result may always be crossed.
  bool stops_allowed() const { return reach == Reach::AnyLimit; }
  // Marks the case as crossing a documented limit.
  void cross(std::string what, std::vector<Ending> ends);

  uint64_t size() const;         // how large the input is: findings keep their smallest
  std::string describe() const;  // the arguments in the CLI's value syntax, and the setting
};

}  // namespace mxr::describe
