// The host firmware's periodic tick on Timer 4. The host runs Timer 4 with prescaler 1:64
// and the period register set for a 1 kHz tick at the bench's PBCLK (PR4 = round(PBCLK /
// 64 / 1000) - 1: 624 at 40 MHz), with its interrupt enabled (IEC0.T4IE). Whenever T4IF
// and T4IE are both set, the host's handler runs: it takes handler_cycles out of the
// routine's time (200 by default, a bench setting: 5 us at 40 MHz) and clears T4IF. A
// routine that masks T4IE (stopclock) or stops Timer 4 (Pulses) keeps the tick out; one
// that polls through a tick is stretched by the handler's cycles.
#pragma once

#include <cstdint>

#include "bench/chip/chip.hpp"

namespace mxr::bench {

class HostTick {
 public:
  static constexpr uint32_t kRateHz = 1000;
  static constexpr uint32_t kPrescaleCode = 6;  // TCKPS 110
  static constexpr uint32_t kPrescale = sfr::T4CON::kPrescale[kPrescaleCode];  // 1:64
  static constexpr uint64_t kDefaultHandlerCycles = 200;

  explicit HostTick(Chip& chip);

  // Programs Timer 4 for the tick at the current PBCLK and enables its interrupt, as the
  // host does at start-up (again after the bench's clocks change).
  void start();
  uint64_t handler_cycles() const { return handler_cycles_; }
  // Throws std::invalid_argument for a handler as long as the tick period or longer.
  void set_handler_cycles(uint64_t cycles);
  // The tick period in SYSCLK cycles, as Timer 4 now runs.
  uint64_t period_cycles() const;
  // The lowest SYSCLK at which, with that PBDIV, the tick period is longer than the
  // handler: below it the handler would run again before it is done.
  uint32_t lowest_sysclk_hz(uint32_t pbdiv) const;
  // Ticks the handler has served so far.
  uint64_t served() const { return served_; }

 private:
  void serve();
  // Stops the call (a hang fault at the address) when the tick, as Timer 4 now runs, would
  // leave the routine no time.
  void refuse_a_period_the_handler_fills(uint32_t address) const;

  Chip& chip_;
  uint64_t handler_cycles_ = kDefaultHandlerCycles;
  uint64_t served_ = 0;
  SfrBus::Subscription timer_writes_;
};

}  // namespace mxr::bench
