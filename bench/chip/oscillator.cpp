#include "oscillator.hpp"

#include <bit>

namespace mxr::bench {

namespace {
constexpr unsigned kPbdivShift = 19;     // PBDIV 20:19
constexpr uint32_t kPbdivRdy = 1u << 21;
}  // namespace

Oscillator::Oscillator(SfrBus& bus, const Clock& clock, uint32_t osccon) : clock_(clock) {
  bus.add(Register{"OSCCON", osccon, true, [this] { return this->osccon(); }, nullptr});
}

uint32_t Oscillator::osccon() const {
  return kPbdivRdy | (static_cast<uint32_t>(std::countr_zero(clock_.pbdiv())) << kPbdivShift);
}

}  // namespace mxr::bench
