/*
 * Makes one Pin for each port pin the pinout has and answers look-ups by scanning those lines in
 * order. The lines own the pins, which live on the heap, so the plain pointers handed out stay
 * valid for as long as the lines do.
 */
#include "bench/chip/ports.hpp"

#include <string>

namespace mxr::bench {

Ports::Ports(Pinout pinout, const Clock& clock) : pinout_(pinout) {
  for (const PortPin& p : port_pins())
    if (physical_pin(pinout, p) != 0) {
      const std::string name = std::string("R") + p.port + std::to_string(p.bit);
      lines_.push_back(Line{p, std::make_unique<Pin>(name, clock)});
      all_.push_back(lines_.back().pin.get());
    }
}

Pin* Ports::at(int pin) {
  for (auto& l : lines_)
    if (physical_pin(pinout_, l.id) == pin) return l.pin.get();
  return nullptr;
}

Pin* Ports::analog(int an) {
  // A negative an matches nothing, even where a line's own analog number is negative.
  for (auto& l : lines_)
    if (an >= 0 && l.id.analog == an) return l.pin.get();
  return nullptr;
}

Pin* Ports::named(std::string_view name) {
  for (auto& l : lines_)
    if (l.pin->name() == name) return l.pin.get();
  return nullptr;
}

std::vector<Pin*> Ports::of_port(char port) {
  std::vector<Pin*> pins;
  for (auto& l : lines_)
    if (l.id.port == port) pins.push_back(l.pin.get());
  return pins;
}

Pin* Ports::pin(char port, int bit) {
  for (auto& l : lines_)
    if (l.id.port == port && l.id.bit == bit) return l.pin.get();
  return nullptr;
}

}  // namespace mxr::bench
