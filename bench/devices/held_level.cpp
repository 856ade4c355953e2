#include "bench/devices/held_level.hpp"

#include <stdexcept>

#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"

namespace mxr::bench {

HeldLevel::HeldLevel(Clock& clock, Pin& pin, bool high) : Device(clock), pin_(pin) {
  wire("out", pin_);
  set(high);
}

void HeldLevel::set(bool high) { drive(pin_, high ? Drive::High : Drive::Low); }

// The kind `level`.
namespace {

Device& attach_level(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  const bool high = a.level("level");
  a.finish();
  b.host().make_input(pin);  // as the host sets up a pin it reads
  return b.add_device<HeldLevel>(b.clock(), pin, high);
}

}  // namespace

namespace kinds {
extern const DeviceKind level{"level", "pin=PIN,level=0|1", "level:pin=RB5,level=0",
                              "holds a pin low or high (the host makes the pin a digital input)", attach_level};
}  // namespace kinds

}  // namespace mxr::bench
