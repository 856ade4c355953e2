// The oscillator's OSCCON as the bench shows it (datasheet section 8): read-only, with
// PBDIV (bits 20:19, dividing SYSCLK by 1, 2, 4 or 8) from the clock's setting and
// PBDIVRDY (bit 21) set. SYSCLK and PBDIV are bench settings (Clock), not something a
// routine changes; a write to OSCCON is a fault, the unlock sequence is not modelled.
#pragma once

#include "core/clock.hpp"
#include "sfr_bus.hpp"

namespace mxr::bench {

class Oscillator {
 public:
  Oscillator(SfrBus& bus, const Clock& clock, uint32_t osccon);
  uint32_t osccon() const;

 private:
  const Clock& clock_;
};

}  // namespace mxr::bench
