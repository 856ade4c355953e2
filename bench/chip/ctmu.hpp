// The charge time measurement unit, CTMUCON (datasheet section 25), as far as it feeds
// the temperature diode on ADC input 13. Modelled: every CTMUCON field as storage; the
// current source runs while ON is set and the edge states EDG1STAT and EDG2STAT differ;
// its current from IRNG and ITRIM; the diode's voltage from that current and the die
// temperature. Not modelled: edge inputs and triggers (EDGEN), TGEN, discharge (IDISSEN),
// CTTRIG, the CTMU interrupt; a write that leaves the module on with one of the first
// four enabled is a fault.
#pragma once

#include <cstdint>
#include <optional>

#include "bench/chip/conditions.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

class Ctmu : public Peripheral {
 public:
  // The temperature diode: a bench model with typical figures, forward voltage at 25 °C
  // with the base current (IRNG = 01), its temperature coefficient, and the rise per
  // tenfold current.
  struct Diode {
    double volts_at_25c = 0.598;
    double volts_per_c = -0.00192;
    double volts_per_decade = 0.060;
  };

  Ctmu(SfrBus& bus, const Conditions& conditions);
  std::string_view name() const override { return "CTMU"; }
  void reset() override { ctmucon_ = sfr::CTMUCON::kReset; }

  bool current_source_on() const;
  // The source's current in microamperes (IRNG range, ITRIM trim), whether or not it runs.
  double current_ua() const;
  // The diode's voltage while the current source runs; nothing otherwise.
  std::optional<double> diode_volts() const;
  Diode& diode() { return diode_; }

 private:
  // ITRIM is signed, about 2 % a step; IRNG 01 is 0.55 uA, 10 10x, 11 100x, 00 1000x.
  static constexpr double kBaseCurrentUa = 0.55;

  const Conditions& conditions_;
  Diode diode_;
  uint32_t ctmucon_;
};

}  // namespace mxr::bench
