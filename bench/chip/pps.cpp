/*
 * Stores which output RPB6R selects for RB6 and, when that is REFCLKO, passes on the reference
 * clock's frequency.
 */
#include "bench/chip/pps.hpp"

namespace mxr::bench {

Pps::Pps(SfrBus& bus, const SystemConfig& system, const RefClock& refclock, Pinout pinout)
    : system_(system), refclock_(refclock), rb6_pin_(physical_pin(pinout, 'B', 6)) {
  bus.add(sfr_register<sfr::RPB6R>([this] { return rpb6r_; }, [this](uint32_t v) {
    if (!system_.io_locked()) rpb6r_ = v & sfr::RPB6R::kReadWrite;
  }));
  reset();
}

std::optional<double> Pps::clock_on_pin_hz(int physical_pin) const {
  if (physical_pin != rb6_pin_ || rpb6r_ != sfr::RPB6R::kRefclko) return 0.0;
  return refclock_.output_hz();
}

std::optional<Pps::ClockOutput> Pps::clock_output() const {
  const auto hz = clock_on_pin_hz(rb6_pin_);
  // A stopped clock (0 Hz) and an unknown frequency both give nothing here, while clock_on_pin_hz
  // keeps them apart.
  if (!hz || *hz <= 0) return std::nullopt;
  return ClockOutput{"RB6", *hz, refclock_.live_since()};
}

}  // namespace mxr::bench
