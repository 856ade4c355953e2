// The one clock of the bench: counts SYSCLK cycles. Peripherals derive their state from
// it; events run when time passes their due cycle. Nothing ticks on wall time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

namespace mxr::bench {

class Clock {
 public:
  // An event callback returns the cycle it wants to run at next, or nothing to end.
  using Event = std::function<std::optional<uint64_t>(uint64_t now)>;

  static constexpr uint32_t kDefaultSysclkHz = 40'000'000;

  uint64_t now() const { return now_; }
  uint32_t sysclk_hz() const { return sysclk_hz_; }
  void set_sysclk_hz(uint32_t hz) { sysclk_hz_ = hz; }
  uint64_t cycles_per_us() const { return sysclk_hz_ / 1'000'000; }
  double microseconds(uint64_t cycles) const { return cycles * 1e6 / sysclk_hz_; }
  double seconds(uint64_t cycles) const { return static_cast<double>(cycles) / sysclk_hz_; }

  // Moves time forward, running every event that falls due on the way, in order.
  void advance(uint64_t cycles) { advance_to(now_ + cycles); }
  void advance_to(uint64_t cycle);

  void schedule(uint64_t at, Event event);

 private:
  struct Pending {
    uint64_t at;
    uint64_t order;
    Event event;
    bool operator>(const Pending& o) const { return at != o.at ? at > o.at : order > o.order; }
  };
  uint64_t now_ = 0;
  uint32_t sysclk_hz_ = kDefaultSysclkHz;
  uint64_t order_ = 0;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending_;
};

}  // namespace mxr::bench
