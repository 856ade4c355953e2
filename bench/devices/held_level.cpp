#include "bench/devices/held_level.hpp"

namespace mxr::bench {

HeldLevel::HeldLevel(Clock& clock, Pin& pin, bool high) : Device(clock), pin_(pin) {
  wire("out", pin_);
  set(high);
}

void HeldLevel::set(bool high) { drive(pin_, high ? Drive::High : Drive::Low); }

}  // namespace mxr::bench
