/*
 * Stores CTMUCON and derives from it, on demand, whether the current source runs, its current, and
 * the temperature diode's voltage.
 */
#include "bench/chip/ctmu.hpp"

#include <cmath>

#include "bench/core/fault.hpp"

namespace mxr::bench {

Ctmu::Ctmu(SfrBus& bus, const Conditions& conditions) : conditions_(conditions) {
  using sfr::CTMUCON;
  bus.add(sfr_register<CTMUCON>([this] { return ctmucon_; }, [this](uint32_t v) {
    constexpr uint32_t kUnmodelled =
        CTMUCON::EDGEN.mask | CTMUCON::TGEN.mask | CTMUCON::IDISSEN.mask | CTMUCON::CTTRIG.mask;
    if (CTMUCON::ON.of(v) && (v & kUnmodelled))
      raise_fault(FaultKind::NotModelled, "CTMU feature not modelled", CTMUCON::address, "ON = 1 with EDGEN, TGEN, IDISSEN or CTTRIG");
    ctmucon_ = v & CTMUCON::kReadWrite;
  }));
  reset();
}

bool Ctmu::current_source_on() const {
  using sfr::CTMUCON;
  const bool edges_differ = CTMUCON::EDG1STAT.of(ctmucon_) != CTMUCON::EDG2STAT.of(ctmucon_);
  return CTMUCON::ON.of(ctmucon_) != 0 && edges_differ;
}

double Ctmu::current_ua() const {
  const uint32_t range = sfr::CTMUCON::IRNG.of(ctmucon_);
  // IRNG = 0 needs its own case: range is unsigned, so range - 1 would wrap to a huge exponent.
  const double scale = range == 0 ? 1000.0 : std::pow(10.0, range - 1);
  // The left shift puts the field's sign in bit 7 and the right shift copies it down: 0x3F becomes
  // -1, a factor of 0.98. The lowest trim, -32, gives 0.36, so the logarithm below stays defined.
  const int trim = static_cast<int8_t>(sfr::CTMUCON::ITRIM.of(ctmucon_) << 2) >> 2;  // sign-extend 6 bits
  return kBaseCurrentUa * scale * (1.0 + 0.02 * trim);
}

std::optional<double> Ctmu::diode_volts() const {
  if (!current_source_on()) return std::nullopt;
  // At 35 °C with ten times the base current: 0.598 - 0.0192 + 0.060 = 0.6388 V.
  return diode_.volts_at_25c + diode_.volts_per_c * (conditions_.temperature_c - 25.0) +
         diode_.volts_per_decade * std::log10(current_ua() / kBaseCurrentUa);
}

}  // namespace mxr::bench
