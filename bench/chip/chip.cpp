#include "chip.hpp"

namespace mxr::bench {

Chip::Chip(Pinout pinout)
    : pinout_(pinout),
      memory_(sfr_),
      system_(sfr_, pinout),
      ports_(pinout, clock_),
      interrupts_(sfr_),
      ctmu_(sfr_, conditions_),
      comparator1_(sfr_, 1),
      adc_(sfr_, clock_, interrupts_, ports_, ctmu_, conditions_),
      refclock_(sfr_, clock_),
      pps_(sfr_, system_, refclock_, pinout) {}

uint32_t Chip::routine_sfr_read(uint32_t address, unsigned size) {
  const uint32_t v = memory_.read(address, size);
  clock_.advance(sfr_wait_cycles_);
  return v;
}

void Chip::routine_sfr_write(uint32_t address, unsigned size, uint32_t value) {
  memory_.write(address, size, value);
  clock_.advance(sfr_wait_cycles_);
}

}  // namespace mxr::bench
