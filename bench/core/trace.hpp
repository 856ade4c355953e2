// A record of pins' level changes: each change with its cycle time, in the order they
// happened, from the moment the trace starts (with every pin's level then). It listens to
// the same pin subscriptions as the devices do, so it sees exactly what they see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string_view>
#include <vector>

#include "bench/core/clock.hpp"
#include "bench/core/pin.hpp"

namespace mxr::bench {

class Trace {
 public:
  struct Change {
    uint64_t cycle;
    const Pin* pin;
    bool level;
    bool operator==(const Change&) const = default;
  };
  struct Edge {  // one pin's change, for tests
    uint64_t cycle;
    bool level;
    bool operator==(const Edge&) const = default;
  };
  // The changes in order, read back one by one from the trace's packed records.
  class Changes {
   public:
    class iterator {
     public:
      using iterator_category = std::input_iterator_tag;
      using value_type = Change;
      using difference_type = std::ptrdiff_t;
      using reference = Change;
      using pointer = void;
      iterator() = default;
      Change operator*() const { return trace_->unpack(*at_); }
      iterator& operator++() {
        ++at_;
        return *this;
      }
      iterator operator++(int) {
        iterator was = *this;
        ++at_;
        return was;
      }
      bool operator==(const iterator& o) const { return at_ == o.at_; }

     private:
      friend class Changes;
      iterator(const Trace* trace, std::deque<uint64_t>::const_iterator at) : trace_(trace), at_(at) {}
      const Trace* trace_ = nullptr;
      std::deque<uint64_t>::const_iterator at_;
    };
    iterator begin() const { return {&trace_, trace_.records_.begin()}; }
    iterator end() const { return {&trace_, trace_.records_.end()}; }
    size_t size() const { return trace_.records_.size(); }
    bool empty() const { return trace_.records_.empty(); }
    Change back() const { return trace_.unpack(trace_.records_.back()); }

   private:
    friend class Trace;
    explicit Changes(const Trace& trace) : trace_(trace) {}
    const Trace& trace_;
  };

  // Throws std::invalid_argument for more pins than a record can name (kMaxPins).
  Trace(const Clock& clock, const std::vector<Pin*>& pins);
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  static constexpr size_t kMaxPins = 128;

  uint64_t start() const { return start_; }
  const std::vector<const Pin*>& pins() const { return pins_; }
  // A pin's level when the trace started.
  bool initial(const Pin& pin) const;
  Changes changes() const { return Changes(*this); }
  // The changes of the pin of that name, in order (none for a pin not traced).
  std::vector<Edge> of(std::string_view pin) const;

 private:
  // A change in one word: the cycle above the low byte, which holds the pin's index in
  // pins_ and the level. A long trace is mostly these (600,000 a run of a loop under a
  // 1 MHz wave), and its memory is new pages as it grows: 8 bytes instead of a Change's
  // 24 is a third of the page faults. Cycles stay below 2^56 (57 years at 40 MHz).
  static constexpr unsigned kPinShift = 1, kCycleShift = 8;
  static_assert(kMaxPins == size_t{1} << (kCycleShift - kPinShift), "a record's pin index names every pin");
  static uint64_t pack(uint64_t cycle, size_t pin, bool level) {
    return cycle << kCycleShift | pin << kPinShift | uint64_t{level};
  }
  Change unpack(uint64_t record) const {
    const uint64_t low = record & ((uint64_t{1} << kCycleShift) - 1);
    return {record >> kCycleShift, pins_[low >> kPinShift], (record & 1) != 0};
  }

  uint64_t start_;
  std::vector<const Pin*> pins_;
  std::vector<bool> initial_;
  // Grown in fixed chunks: a long trace is never copied to a larger buffer as it grows.
  std::deque<uint64_t> records_;
  std::vector<Pin::Subscription> subscriptions_;
};

}  // namespace mxr::bench
