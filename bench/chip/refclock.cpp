/*
 * Keeps REFOCON and REFOTRIM as stored words and works out the output frequency from them whenever
 * it is asked. A write to REFOCON is checked against the stored value first, and one that brings
 * the output on also records the clock's current cycle.
 */
#include "bench/chip/refclock.hpp"

#include "bench/core/fault.hpp"

namespace mxr::bench {

RefClock::RefClock(SfrBus& bus, const Clock& clock) : clock_(clock) {
  bus.add(sfr_register<sfr::REFOCON>([this] { return refocon_ | (on() ? kACTIVE : 0); },
                                     [this](uint32_t v) { write_refocon(v); }));
  bus.add(plain_register<sfr::REFOTRIM>(refotrim_));
  reset();
}

void RefClock::write_refocon(uint32_t v) {
  using sfr::REFOCON;
  const uint32_t next = v & kWritable;
  // on() still tells the state before this write, so a write that clears ON and changes RODIV
  // together faults too.
  if (on() && (REFOCON::ROSEL.of(next) != rosel() || REFOCON::RODIV.of(next) != rodiv()))
    raise_fault(FaultKind::ReconfiguredWhileOn, "reference clock reconfigured while on", REFOCON::address,
                "ROSEL or RODIV changed while ON = 1");
  const bool was_live = on() && output_enabled();
  refocon_ = next;
  if (!was_live && on() && output_enabled()) live_since_ = clock_.now();
}

std::optional<double> RefClock::input_hz() const {
  using sfr::REFOCON;
  switch (rosel()) {
    case REFOCON::kRoselSysclk: return clock_.sysclk_hz();
    case REFOCON::kRoselPbclk: return clock_.pbclk_hz();  // SYSCLK / PBDIV
    case REFOCON::kRoselFrc: return kFrcHz;
    case REFOCON::kRoselLprc: return kLprcHz;
    case REFOCON::kRoselSosc: return kSoscHz;
    case REFOCON::kRoselSystemPll: return clock_.sysclk_hz();  // the system PLL drives SYSCLK
    default: return std::nullopt;       // POSC, USB PLL, REFCLKI, reserved
  }
}

std::optional<double> RefClock::output_hz() const {
  if (!on() || !output_enabled()) return 0.0;
  const auto in = input_hz();
  if (!in || rodiv() == 0) return in;
  const double trim = sfr::REFOTRIM::ROTRIM.of(refotrim_) / 512.0;
  // With FRC at 8 MHz, RODIV = 2 and ROTRIM = 256, the divisor is 2 * 2.5 = 5, which gives 1.6
  // MHz.
  return *in / (2.0 * (rodiv() + trim));
}

}  // namespace mxr::bench
