#include "bench/host/tick.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "bench/core/fault.hpp"

namespace mxr::bench {

HostTick::HostTick(Chip& chip) : chip_(chip) {
  chip_.interrupts().watch([this] { serve(); });
  start();
  // Checked at every write that can shorten the period or let the tick in, so a call is
  // stopped at the write that did it.
  timer_writes_ = chip_.sfr().subscribe([this](const Register& r, uint32_t address, uint32_t, uint32_t) {
    if (r.address == sfr::T4CON::address || r.address == sfr::PR4::address || r.address == sfr::IEC0::address)
      refuse_a_period_the_handler_fills(address);
  });
}

void HostTick::refuse_a_period_the_handler_fills(uint32_t address) const {
  // A handler as long as the period is called again before it is done, forever: the
  // routine would get no time, so its call is stopped as a hang.
  if (!chip_.timer4().on() || !chip_.interrupts().enabled(irq::kT4) || period_cycles() > handler_cycles_) return;
  raise_fault(FaultKind::Hang, address,
              "the host's tick would come every " + std::to_string(period_cycles()) +
                  " cycles and its handler takes " + std::to_string(handler_cycles_) +
                  ": the routine gets no time");
}

void HostTick::start() {
  Timer& t4 = chip_.timer4();
  const double counts = static_cast<double>(chip_.clock().pbclk_hz()) / kPrescale / kRateHz;
  t4.write_con(0);
  t4.write_tmr(0);
  // The timer counts 0 to PR inclusive, hence the minus one. The floor of 1 keeps the subtraction
  // from wrapping.
  t4.write_pr(static_cast<uint32_t>(std::max(1L, std::lround(counts))) - 1);  // a PBCLK too slow for 1 kHz: every count
  t4.write_con((sfr::T4CON::ON | sfr::T4CON::TCKPS(kPrescaleCode)).value);
  chip_.interrupts().set_enabled(irq::kT4, true);
}

uint64_t HostTick::period_cycles() const {
  // With PR at 624 and 64 cycles per count, this gives 625 * 64 = 40000.
  return (uint64_t{chip_.timer4().period()} + 1) * chip_.timer4().cycles_per_tick();
}

uint32_t HostTick::lowest_sysclk_hz(uint32_t pbdiv) const {
  // The period is (PR4 + 1) x 64 x PBDIV cycles with PR4 + 1 = round(PBCLK / 64 kHz), at
  // least 1; it needs handler / (64 x PBDIV) + 1 counts, which round up from half a count less.
  const uint64_t counts = handler_cycles_ / (uint64_t{kPrescale} * pbdiv) + 1;
  const uint64_t pbclk = counts == 1 ? 1 : (2 * counts - 1) * kPrescale * kRateHz / 2;
  return static_cast<uint32_t>(pbclk * pbdiv);
}

void HostTick::set_handler_cycles(uint64_t cycles) {
  if (cycles >= period_cycles())
    throw std::invalid_argument("a tick handler of " + std::to_string(cycles) +
                                " cycles would take all the time of a tick period (" +
                                std::to_string(period_cycles()) + " cycles)");
  handler_cycles_ = cycles;
}

void HostTick::serve() {
  InterruptController& irq = chip_.interrupts();
  if (!irq.pending(irq::kT4)) return;
  refuse_a_period_the_handler_fills(sfr::PR4::address);  // the writes' check missed it
  ++served_;
  irq.clear(irq::kT4);
  chip_.clock().stall(handler_cycles_);
}

}  // namespace mxr::bench
