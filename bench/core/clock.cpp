#include "bench/core/clock.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace mxr::bench {

namespace {
constexpr uint32_t kKept = ~uint32_t{0};  // an event rescheduled: its slot stays taken
}  // namespace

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
  return static_cast<uint64_t>(std::llround(microseconds * sysclk_hz_ / 1e6));
}

void Clock::run_events_to(uint64_t cycle) {
  if (advancing_) {  // an event moving time itself: as far as that, within this advance
    if (cycle > target_) target_ = cycle;
    return;
  }
  advancing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{advancing_};
  target_ = cycle > now_ ? cycle : now_;
  while (!pending_.empty() && pending_.front().at <= target_) {
    std::pop_heap(pending_.begin(), pending_.end(), std::greater<>{});
    Pending p = pending_.back();
    pending_.pop_back();
    if (p.at > now_) now_ = p.at;
    Slot& slot = slots_[p.slot];
    if (slot.state->cancelled) {
      free_slot(p.slot);
      continue;
    }
    struct Drop {  // an event that throws is dropped, as one that ends, but not marked ended
      Clock& clock;
      uint32_t slot;
      ~Drop() {
        if (slot != kKept) clock.free_slot(slot);
      }
    } drop{*this, p.slot};
    if (auto next = slot.event(now_)) {
      drop.slot = kKept;
      p.at = *next;
      p.order = order_++;
      pending_.push_back(p);
      std::push_heap(pending_.begin(), pending_.end(), std::greater<>{});
    } else {
      slot.state->ended = true;
    }
  }
  now_ = target_;
}

void Clock::stall(uint64_t cycles) {
  if (advancing_)
    target_ += cycles;
  else
    advance(cycles);
}

Clock::Handle Clock::schedule(uint64_t at, Event event) {
  Handle handle;
  handle.state_ = std::make_shared<Handle::State>();
  pending_.push_back(Pending{at, order_++, take_slot(std::move(event), handle.state_)});
  std::push_heap(pending_.begin(), pending_.end(), std::greater<>{});
  return handle;
}

uint32_t Clock::take_slot(Event event, std::shared_ptr<Handle::State> state) {
  if (free_slots_.empty()) {
    slots_.push_back(Slot{std::move(event), std::move(state)});
    return static_cast<uint32_t>(slots_.size() - 1);
  }
  const uint32_t slot = free_slots_.back();
  free_slots_.pop_back();
  slots_[slot] = Slot{std::move(event), std::move(state)};
  return slot;
}

void Clock::free_slot(uint32_t slot) {
  slots_[slot] = Slot{};
  free_slots_.push_back(slot);
}

}  // namespace mxr::bench
