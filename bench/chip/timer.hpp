// A 16-bit timer (datasheet sections 13 and 14: Timer 1 is type A, Timers 2 to 5 type B),
// counting PBCLK / prescale with TCS = 0. Its count is derived from the clock, never
// ticked: TMRx is worked out from the cycle the count last started from.
//
// Modelled: TxCON.ON (a stopped timer holds its count and resumes from it), TCKPS with
// the timer's own prescaler set, TMRx (a write restarts the count from the written value
// with the prescaler cleared), PRx (the count runs 0 to PRx and back to 0 on the next
// tick; a count above PRx runs on through 0xFFFF to 0), and TxIF in the interrupt
// controller, raised each time the count returns to 0 from PRx. SIDL, TSYNC and TWDIS are
// stored and change nothing on the bench (it has no idle mode and no external clock).
// Reported as faults: TCS = 1 (an external clock), TGATE = 1 (gated counting), and T32 = 1
// (two timers as one 32-bit timer).
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <string>

#include "bench/core/clock.hpp"
#include "bench/chip/interrupts.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

// One timer instance: its name, register addresses, prescaler set and interrupt source.
struct TimerInstance {
  std::string name;  // "T1", "T4"
  const char* con_name;  // the registers' names and addresses
  const char* tmr_name;
  const char* pr_name;
  uint32_t con, tmr, pr;
  std::array<uint16_t, 8> prescalers;  // by TCKPS; type A uses the first four
  uint32_t tckps_mask;                 // TCKPS in TxCON, already shifted
  unsigned tckps_shift;
  uint32_t writable;                   // TxCON bits the model stores
  uint32_t refused;                    // TxCON bits whose setting is not modelled
  IrqSource irq;
};

class Timer : public Peripheral {
 public:
  Timer(SfrBus& bus, Clock& clock, InterruptController& irq, TimerInstance instance);
  std::string_view name() const override { return instance_.name; }
  void reset() override;

  const TimerInstance& instance() const { return instance_; }
  bool on() const { return (con_ & kON) != 0; }
  uint32_t count() const;
  uint32_t period() const { return pr_; }
  // SYSCLK cycles per count: PBDIV times the prescaler.
  uint64_t cycles_per_tick() const;

  // The whole-register writes, as the bus makes them (also for the host's own setup).
  void write_con(uint32_t v);
  void write_tmr(uint32_t v);
  void write_pr(uint32_t v);

 private:
  // ON is the same bit in every TxCON.
  static constexpr uint32_t kON = sfr::T1CON::ON.mask;
  static_assert(sfr::T4CON::ON.mask == kON);

  void restart(uint32_t count);  // the count runs (or holds) from `count` at now
  void arm();                    // schedules the next return to 0, if running

  TimerInstance instance_;
  Clock& clock_;
  InterruptController& irq_;
  uint32_t con_ = 0;
  uint32_t pr_ = sfr::kPeriodReset;
  uint32_t base_count_ = 0;   // the count at base_cycle_
  uint64_t base_cycle_ = 0;
  uint64_t due_ = 0;                   // the cycle of the next return to 0, while on
  // The tick length due_ was counted in: PBDIV then, and the tick as a power of two of
  // cycles (kNoShift: not one, or due_ mixes two tick lengths).
  static constexpr uint8_t kNoShift = 0xFF;
  uint32_t due_pbdiv_ = 1;
  uint8_t due_shift_ = kNoShift;
  Clock::Handle event_;   // this timer's live event
  uint64_t event_at_ = 0;  // the cycle it is due at
};

}  // namespace mxr::bench
