#include "pps.hpp"

namespace mxr::bench {

namespace {

int rb6_on(Package package) {
  for (const PortPin& p : port_pins())
    if (p.port == 'B' && p.bit == 6) return physical_pin(package, p);
  return 0;
}

}  // namespace

Pps::Pps(SfrBus& bus, const SystemConfig& system, const RefClock& refclock, Package package)
    : system_(system), refclock_(refclock), rb6_pin_(rb6_on(package)) {
  bus.add(Register{"RPB6R", kRPB6R, false, [this] { return rpb6r_; }, [this](uint32_t v) {
                     if (!system_.io_locked()) rpb6r_ = v & 0xF;
                   }});
}

std::optional<double> Pps::clock_on_pin_hz(int physical_pin) const {
  if (physical_pin != rb6_pin_ || rpb6r_ != kRefclko) return 0.0;
  return refclock_.output_hz();
}

}  // namespace mxr::bench
