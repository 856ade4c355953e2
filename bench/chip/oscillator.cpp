/*
 * Computes OSCCON from the clock at each read, so nothing is stored.
 */
#include "bench/chip/oscillator.hpp"

#include <bit>

namespace mxr::bench {

Oscillator::Oscillator(SfrBus& bus, const Clock& clock) : clock_(clock) {
  bus.add(sfr_register<sfr::OSCCON>([this] { return osccon(); }));
}

uint32_t Oscillator::osccon() const {
  // The field holds the divisor's exponent: 8 gives 3.
  const auto pbdiv = static_cast<uint32_t>(std::countr_zero(clock_.pbdiv()));
  return (sfr::OSCCON::PBDIVRDY | sfr::OSCCON::PBDIV(pbdiv)).value;
}

}  // namespace mxr::bench
