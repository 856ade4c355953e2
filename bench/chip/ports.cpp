#include "ports.hpp"

namespace mxr::bench {

Ports::Ports(Pinout pinout) : pinout_(pinout) {
  for (const PortPin& p : port_pins())
    if (physical_pin(pinout, p) != 0) pins_.push_back(std::make_unique<Pin>(p));
}

Pin* Ports::at(int pin) {
  for (auto& p : pins_)
    if (physical_pin(pinout_, p->id()) == pin) return p.get();
  return nullptr;
}

Pin* Ports::analog(int an) {
  for (auto& p : pins_)
    if (an >= 0 && p->id().analog == an) return p.get();
  return nullptr;
}

}  // namespace mxr::bench
