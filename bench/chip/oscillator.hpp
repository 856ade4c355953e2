// The oscillator's OSCCON as the bench shows it (datasheet section 8): read-only, with
// PBDIV (PBCLK = SYSCLK / 1, 2, 4 or 8) from the clock's setting and PBDIVRDY set.
// SYSCLK and PBDIV are bench settings (Clock), not something a routine changes; a write
// to OSCCON is a fault, the unlock sequence is not modelled.
#pragma once

#include "bench/core/clock.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

class Oscillator : public Peripheral {
 public:
  Oscillator(SfrBus& bus, const Clock& clock);
  std::string_view name() const override { return "OSC"; }
  void reset() override {}  // OSCCON follows the clock's settings, which are the bench's
  uint32_t osccon() const;

 private:
  const Clock& clock_;
};

}  // namespace mxr::bench
