#include "clock.hpp"

namespace mxr::bench {

void Clock::advance_to(uint64_t cycle) {
  while (!pending_.empty() && pending_.top().at <= cycle) {
    Pending p = pending_.top();
    pending_.pop();
    if (p.at > now_) now_ = p.at;
    if (auto next = p.event(now_)) schedule(*next, std::move(p.event));
  }
  if (cycle > now_) now_ = cycle;
}

void Clock::schedule(uint64_t at, Event event) {
  pending_.push(Pending{at, order_++, std::move(event)});
}

}  // namespace mxr::bench
