// Peripheral pin select outputs (datasheet section 11.3): which peripheral output drives
// a remappable pin. Modelled: RPB6R (bits 3:0; no companions), writes ignored while
// CFGCON.IOLOCK is set, and the frequency of a clock output (REFCLKO) on its pin. Other
// RPnR registers join the table when a routine uses them.
#pragma once

#include <cstdint>
#include <optional>

#include "routines/platform/contract/registers.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/pinout.hpp"
#include "bench/chip/refclock.hpp"
#include "bench/chip/sfr_bus.hpp"
#include "bench/chip/system.hpp"

namespace mxr::bench {

class Pps : public Peripheral {
 public:
  Pps(SfrBus& bus, const SystemConfig& system, const RefClock& refclock, Pinout pinout);
  std::string_view name() const override { return "PPS"; }
  void reset() override { rpb6r_ = sfr::RPB6R::kReset; }

  uint32_t rpb6r() const { return rpb6r_; }
  // The clock a peripheral output puts on a physical pin: 0 when none, nothing when the
  // source's frequency is unknown.
  std::optional<double> clock_on_pin_hz(int physical_pin) const;
  // The reference clock on RB6, while it runs there at a known frequency: since the cycle
  // its output came on.
  struct ClockOutput {
    const char* pin;  // the port pin's name
    double hz;
    uint64_t since;
  };
  std::optional<ClockOutput> clock_output() const;

 private:
  const SystemConfig& system_;
  const RefClock& refclock_;
  int rb6_pin_;
  uint32_t rpb6r_;
};

}  // namespace mxr::bench
