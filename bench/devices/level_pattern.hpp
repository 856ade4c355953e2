// A pattern of timed steps on one pin: at each step's time the pin is driven high, low
// or let go, as a signal generator or a button press would. Times are chip cycles after
// the moment the pattern is wired; the last step's drive stays until the device is
// removed. Letting go suits open-drain lines with a pull-up.
#pragma once

#include <vector>

#include "bench/devices/device.hpp"

namespace mxr::bench {

class LevelPattern : public Device {
 public:
  struct Step {
    uint64_t cycle;  // after wiring
    Drive how;
  };

  // Steps in time order (equal times apply in the order given); throws
  // std::invalid_argument for steps out of order.
  LevelPattern(Clock& clock, Pin& pin, std::vector<Step> steps);

  std::string_view kind() const override { return "pattern"; }
  // Steps applied so far.
  size_t done() const { return next_; }

 private:
  std::optional<uint64_t> run(uint64_t now);

  Pin& pin_;
  std::vector<Step> steps_;
  uint64_t start_;
  size_t next_ = 0;
};

}  // namespace mxr::bench
