// A record of pins' level changes: each change with its cycle time, in the order they
// happened, from the moment the trace starts (with every pin's level then). It listens to
// the same pin subscriptions as the devices do, so it sees exactly what they see.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "bench/core/clock.hpp"
#include "bench/core/pin.hpp"

namespace mxr::bench {

class Trace {
 public:
  // 16 bytes: a long trace is mostly these, and its memory is new pages as it grows.
  struct Change {
    uint64_t cycle : 63;
    bool level : 1;
    const Pin* pin;
    bool operator==(const Change&) const = default;
  };
  struct Edge {  // one pin's change, for tests
    uint64_t cycle;
    bool level;
    bool operator==(const Edge&) const = default;
  };

  Trace(const Clock& clock, const std::vector<Pin*>& pins);
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  uint64_t start() const { return start_; }
  const std::vector<const Pin*>& pins() const { return pins_; }
  // A pin's level when the trace started.
  bool initial(const Pin& pin) const;
  const std::deque<Change>& changes() const { return changes_; }
  // The changes of the pin of that name, in order (none for a pin not traced).
  std::vector<Edge> of(std::string_view pin) const;

 private:
  uint64_t start_;
  std::vector<const Pin*> pins_;
  std::vector<bool> initial_;
  // Grown in fixed chunks: a long trace is never copied to a larger buffer as it grows.
  std::deque<Change> changes_;
  static_assert(sizeof(Change) == 16);
  std::vector<Pin::Subscription> subscriptions_;
};

}  // namespace mxr::bench
