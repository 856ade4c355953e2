#include "refclock.hpp"

namespace mxr::bench {

RefClock::RefClock(SfrBus& bus, const Clock& clock) : clock_(clock) {
  bus.add(Register{"REFOCON", kREFOCON, true,
                   [this] { return refocon_ | (on() ? kACTIVE : 0); },
                   [this](uint32_t v) { refocon_ = v & kWritable; }});
  bus.add(plain_register("REFOTRIM", kREFOTRIM, refotrim_, 0xFF800000));
}

std::optional<double> RefClock::input_hz() const {
  switch (rosel()) {
    case 0: return clock_.sysclk_hz();  // SYSCLK
    case 1: return clock_.sysclk_hz();  // PBCLK = SYSCLK on the bench
    case 3: return kFrcHz;
    case 4: return kLprcHz;
    case 5: return kSoscHz;
    case 7: return clock_.sysclk_hz();  // the system PLL drives SYSCLK
    default: return std::nullopt;       // POSC, USB PLL, REFCLKI, reserved
  }
}

std::optional<double> RefClock::output_hz() const {
  if (!on() || !output_enabled()) return 0.0;
  const auto in = input_hz();
  if (!in || rodiv() == 0) return in;
  const double trim = (refotrim_ >> kROTRIM) / 512.0;
  return *in / (2.0 * (rodiv() + trim));
}

}  // namespace mxr::bench
