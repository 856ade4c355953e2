#include "chip.hpp"

namespace mxr::bench {

Chip::Chip(Package package)
    : package_(package),
      memory_(sfr_),
      system_(sfr_, package),
      ports_(package, clock_),
      interrupts_(sfr_),
      ctmu_(sfr_, conditions_),
      comparator1_(sfr_, 1),
      adc_(sfr_, clock_, interrupts_, ports_, ctmu_, conditions_),
      refclock_(sfr_, clock_),
      pps_(sfr_, system_, refclock_, package) {}

}  // namespace mxr::bench
