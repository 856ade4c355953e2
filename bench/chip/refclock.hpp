// The reference clock output, REFOCON and REFOTRIM (datasheet section 8). Modelled: every
// field as storage; ACTIVE following ON; DIVSWEN reading 0 (a divider switch completes at
// once); the output frequency input / (2 * (RODIV + ROTRIM / 512)), the input itself when
// RODIV = 0, from the sources the bench knows (SYSCLK, PBCLK = SYSCLK / PBDIV, FRC, LPRC, SOSC and the
// system PLL, whose output is the bench's SYSCLK). Source and divider change only while
// the module is off: a write that changes ROSEL or RODIV while ON is set is a fault. Not modelled: POSC, the USB PLL and
// REFCLKI as sources (no frequency), sleep (RSLP, SIDL). The output reaches RB6 only
// through the peripheral pin select (see Pps).
#pragma once

#include <cstdint>
#include <optional>

#include "bench/core/clock.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

class RefClock : public Peripheral {
 public:
  RefClock(SfrBus& bus, const Clock& clock);
  std::string_view name() const override { return "REFO"; }
  void reset() override {
    refocon_ = sfr::REFOCON::kReset;
    refotrim_ = sfr::REFOTRIM::kReset;
  }

  bool on() const { return (refocon_ & kON) != 0; }
  bool output_enabled() const { return (refocon_ & kOE) != 0; }
  uint32_t rosel() const { return sfr::REFOCON::ROSEL.of(refocon_); }
  uint32_t rodiv() const { return sfr::REFOCON::RODIV.of(refocon_); }
  // The frequency of the input ROSEL selects; nothing for a source the bench lacks.
  std::optional<double> input_hz() const;
  // What REFCLKO carries: 0 while the module or its output is off.
  std::optional<double> output_hz() const;
  // The cycle the output last came on (ON and OE both set by a write), while it is on.
  uint64_t live_since() const { return live_since_; }

 private:
  static constexpr uint32_t kON = sfr::REFOCON::ON.mask;
  static constexpr uint32_t kOE = sfr::REFOCON::OE.mask;
  static constexpr uint32_t kACTIVE = sfr::REFOCON::ACTIVE.mask;
  // What a write keeps: DIVSWEN completes at once, so it reads 0.
  static constexpr uint32_t kWritable = sfr::REFOCON::kReadWrite & ~sfr::REFOCON::DIVSWEN.mask;
  // Oscillators other than SYSCLK (section 8): FRC 8 MHz, LPRC 31.25 kHz, SOSC 32.768 kHz.
  static constexpr double kFrcHz = 8e6;
  static constexpr double kLprcHz = 31250;
  static constexpr double kSoscHz = 32768;

  void write_refocon(uint32_t v);

  const Clock& clock_;
  uint32_t refocon_;
  uint32_t refotrim_;
  uint64_t live_since_ = 0;
};

}  // namespace mxr::bench
