/*
 * Moves the cycle count forward and runs scheduled callbacks at their cycles, from a binary heap
 * of keys that point at reusable slots. schedule() reaches enqueue(), which fills a slot and
 * pushes its key; an advance that reaches next_due_ enters run_events_to(), which calls
 * run_front() until no key is due by target_. Callbacks may schedule, advance or stall meanwhile,
 * so target_ can grow during the loop.
 */
#include "bench/core/clock.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace mxr::bench {

void Clock::set_sysclk_hz(uint32_t hz) {
  if (hz == 0 || hz > kMaxSysclkHz)
    throw std::invalid_argument("SYSCLK " + std::to_string(hz) + " Hz is outside 1 Hz to 50 MHz");
  sysclk_hz_ = hz;
}

void Clock::set_pbdiv(uint32_t divisor) {
  if (divisor != 1 && divisor != 2 && divisor != 4 && divisor != 8)
    throw std::invalid_argument("PBDIV is 1, 2, 4 or 8, not " + std::to_string(divisor));
  pbdiv_ = divisor;
}

uint64_t Clock::cycles_in_us(double microseconds) const {
  // Rounds to the nearest cycle: at 40 MHz, 0.03 us is 1.2 cycles and gives 1.
  return static_cast<uint64_t>(std::llround(microseconds * sysclk_hz_ / 1e6));
}

// Inline: rescheduling the front event, every run of a repeating one, is its commonest use.
inline void Clock::place(size_t i, Pending key) {
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!key.before(pending_[parent])) break;
    pending_[i] = pending_[parent];
    i = parent;
  }
  const size_t n = pending_.size();
  // Sifts toward the back, lifting the earlier child each time: with due cycles 10, 20, 15 and key
  // 30 put at index 0, 15 moves to the front and 30 lands at index 2.
  for (size_t child = 2 * i + 1; child < n; child = 2 * i + 1) {
    if (child + 1 < n && pending_[child + 1].before(pending_[child])) ++child;
    if (!pending_[child].before(key)) break;
    pending_[i] = pending_[child];
    i = child;
  }
  pending_[i] = key;
}

void Clock::run_events_to(uint64_t cycle) {
  if (advancing_) {  // an event moving time itself: as far as that, within this advance
    if (cycle > target_) target_ = cycle;
    return;
  }
  advancing_ = true;
  next_due_ = 0;
  struct Done {
    Clock& clock;
    ~Done() {
      clock.advancing_ = false;
      clock.next_due_ = clock.front_due();
    }
  } done{*this};
  // A cycle already past becomes now, so time does not run backwards, yet overdue events still
  // run.
  target_ = cycle > now_ ? cycle : now_;
  while (!pending_.empty() && pending_.front().at <= target_) run_front();
  now_ = target_;
}

void Clock::run_front() {
  const Pending p = pending_.front();
  if (p.at > now_) now_ = p.at;
  Slot& slot = *p.slot;
  if (slot.state->cancelled) {
    remove(0);
    free_slot(p.slot);
    return;
  }
  Next next;
  try {
    next = slot.run(now_);
  } catch (...) {  // an event that throws is dropped, as one that ends, but not marked ended
    remove(index_of(p.slot));
    free_slot(p.slot);
    throw;
  }
  const size_t i = pending_.front().slot == p.slot ? 0 : index_of(p.slot);
  if (next.again) {
    // The fresh order number puts a repeating event behind those already queued for the same
    // cycle.
    place(i, Pending{next.at, order_++, p.slot});
  } else {
    slot.state->ended = true;
    remove(i);
    free_slot(p.slot);
  }
}

void Clock::stall(uint64_t cycles) {
  if (advancing_)
    target_ += cycles;
  else
    advance(cycles);
}

Clock::Handle Clock::enqueue(uint64_t at, Run run) {
  Handle handle;
  handle.state_ = std::make_shared<Handle::State>();
  push(Pending{at, order_++, take_slot(std::move(run), handle.state_)});
  // During an advance next_due_ has to stay 0; Done recomputes it at the end.
  if (!advancing_) next_due_ = front_due();
  return handle;
}

Clock::Slot* Clock::take_slot(Run run, std::shared_ptr<Handle::State> state) {
  if (free_slots_.empty()) return &slots_.emplace_back(Slot{std::move(run), std::move(state)});
  Slot* slot = free_slots_.back();
  free_slots_.pop_back();
  *slot = Slot{std::move(run), std::move(state)};
  return slot;
}

void Clock::free_slot(Slot* slot) {
  *slot = Slot{};
  free_slots_.push_back(slot);
}

void Clock::push(Pending key) {
  pending_.push_back(key);
  place(pending_.size() - 1, key);
}

void Clock::remove(size_t i) {
  const Pending last = pending_.back();
  pending_.pop_back();
  // The last key may come from another branch, so place() tries both directions.
  if (i < pending_.size()) place(i, last);
}

size_t Clock::index_of(const Slot* slot) const {
  size_t i = 0;
  while (pending_[i].slot != slot) ++i;
  return i;
}

}  // namespace mxr::bench
