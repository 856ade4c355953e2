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
  return static_cast<uint64_t>(std::llround(microseconds * sysclk_hz_ / 1e6));
}

void Clock::advance_to(uint64_t cycle) {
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
  while (!pending_.empty() && pending_.top().at <= target_) {
    Pending p = pending_.top();
    pending_.pop();
    if (p.at > now_) now_ = p.at;
    if (p.state->cancelled) continue;
    if (auto next = p.event(now_)) {
      p.at = *next;
      p.order = order_++;
      pending_.push(std::move(p));
    } else {
      p.state->ended = true;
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
  pending_.push(Pending{at, order_++, std::move(event), handle.state_});
  return handle;
}

}  // namespace mxr::bench
