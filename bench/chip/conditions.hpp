// The chip's operating conditions that analog models read: the supply, the band-gap
// reference and the die temperature. Bench settings, not registers.
#pragma once

namespace mxr::bench {

struct Conditions {
  double avdd_volts = 3.3;      // AVDD; AVSS is 0 V
  double band_gap_volts = 1.2;  // IVREF: 1.14 to 1.26 V by the datasheet
  double temperature_c = 25.0;  // die temperature, read by the CTMU's temperature diode
};

}  // namespace mxr::bench
