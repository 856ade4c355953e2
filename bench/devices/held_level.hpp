// A pin held at a level: a switch to ground or to the supply, a jumper, a strapping
// resistor strong enough to win over a pull. It drives the pin from the moment it is
// wired until it is removed or told another level.
#pragma once

#include "bench/devices/device.hpp"

namespace mxr::bench {

class HeldLevel : public Device {
 public:
  HeldLevel(Clock& clock, Pin& pin, bool high);

  std::string_view kind() const override { return "level"; }
  void set(bool high);

 private:
  Pin& pin_;
};

}  // namespace mxr::bench
