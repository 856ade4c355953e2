#include "bench/chip/timer.hpp"

#include <bit>

#include "bench/core/fault.hpp"

namespace mxr::bench {

Timer::Timer(SfrBus& bus, Clock& clock, InterruptController& irq, TimerInstance instance)
    : instance_(std::move(instance)), clock_(clock), irq_(irq) {
  bus.add(Register{instance_.con_name, instance_.con, true, [this] { return con_; },
                   [this](uint32_t v) { write_con(v); }});
  bus.add(Register{instance_.tmr_name, instance_.tmr, true, [this] { return count(); },
                   [this](uint32_t v) { write_tmr(v); }});
  bus.add(Register{instance_.pr_name, instance_.pr, true, [this] { return pr_; },
                   [this](uint32_t v) { write_pr(v); }});
  reset();
}

void Timer::reset() {
  event_.cancel();
  con_ = 0;
  pr_ = sfr::kPeriodReset;
  restart(0);
}

uint64_t Timer::cycles_per_tick() const {
  const uint32_t tckps = (con_ & instance_.tckps_mask) >> instance_.tckps_shift;
  return uint64_t{clock_.pbdiv()} * instance_.prescalers[tckps];
}

uint32_t Timer::count() const {
  if (!on()) return base_count_;
  const uint64_t now = clock_.now();
  // Within a period the next return to 0 is due_: the ticks left to it give the count
  // without a division (a tick is a power of two of cycles). Elsewhere (before a count
  // above PRx has run through 0xFFFF, at due_ itself, or after PBDIV changed under the
  // running count), the count is worked out from the start. The prescaler cannot have
  // changed since due_ was counted: a new TCKPS restarts the count.
  if (now < due_ && due_shift_ != kNoShift && clock_.pbdiv() == due_pbdiv_) {
    const uint64_t period = uint64_t{pr_} + 1;
    const uint64_t left = (due_ - now + (uint64_t{1} << due_shift_) - 1) >> due_shift_;
    if (left <= period) return static_cast<uint32_t>(period - left);
  }
  const uint64_t cycles_per = cycles_per_tick();
  const uint64_t ticks = (now - base_cycle_) / cycles_per;
  if (base_count_ > pr_) {  // runs on through 0xFFFF to 0 before it meets PRx
    const uint64_t to_wrap = 0x10000 - base_count_;
    if (ticks < to_wrap) return static_cast<uint32_t>(base_count_ + ticks);
    return static_cast<uint32_t>((ticks - to_wrap) % (uint64_t{pr_} + 1));
  }
  return static_cast<uint32_t>((base_count_ + ticks) % (uint64_t{pr_} + 1));
}

void Timer::restart(uint32_t count) {
  base_count_ = count & 0xFFFF;
  base_cycle_ = clock_.now();
  arm();
}

void Timer::arm() {
  if (!on()) return;
  // Ticks until the count next returns to 0 from PRx.
  const uint64_t period = uint64_t{pr_} + 1;
  const uint64_t first = base_count_ > pr_ ? (0x10000 - base_count_) + period : period - base_count_;
  const uint64_t cycles_per = cycles_per_tick();
  due_ = base_cycle_ + first * cycles_per;
  due_pbdiv_ = clock_.pbdiv();
  due_shift_ = (cycles_per & (cycles_per - 1)) == 0 ? static_cast<uint8_t>(std::countr_zero(cycles_per)) : kNoShift;
  // One event in the queue serves every restart that moves the match later (a routine
  // restarting the count in a loop adds nothing to the queue); an earlier match needs an
  // earlier event, and the later one then lapses.
  if (event_.pending() && event_at_ <= due_) return;
  event_.cancel();  // superseded by an earlier one
  event_at_ = due_;
  event_ = clock_.schedule(due_, [this](uint64_t now) -> std::optional<uint64_t> {
    if (!on()) return std::nullopt;
    if (now >= due_) {
      irq_.raise(instance_.irq);
      const uint64_t cycles_per = cycles_per_tick();
      if (clock_.pbdiv() != due_pbdiv_) due_shift_ = kNoShift;  // due_ mixes two tick lengths
      due_ += (uint64_t{pr_} + 1) * cycles_per;
    }
    event_at_ = due_;
    return due_;
  });
}

void Timer::write_con(uint32_t v) {
  if (v & instance_.refused)
    raise_fault(FaultKind::NotModelled, std::string(instance_.con_name) + " setting not modelled", instance_.con,
                "only ON, TCKPS, SIDL, TSYNC and TWDIS are modelled (TCS, TGATE and T32 must be 0)");
  const uint32_t next = v & instance_.writable;
  const bool retimed = ((con_ ^ next) & (kON | instance_.tckps_mask)) != 0;
  const uint32_t held = count();
  con_ = next;
  if (retimed) restart(held);  // a start, a stop or a new prescaler; else the count runs on
}

void Timer::write_tmr(uint32_t v) { restart(v); }

void Timer::write_pr(uint32_t v) {
  const uint32_t held = count();
  pr_ = v & 0xFFFF;
  restart(held);
}

}  // namespace mxr::bench
