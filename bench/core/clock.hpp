// The one clock of the bench: counts SYSCLK cycles. Peripherals derive their state from
// it; events run when time passes their due cycle. Nothing ticks on wall time.
//
// SYSCLK is 40 MHz unless set (the chip runs up to 50 MHz; 48 MHz is the other usual
// choice), and the peripheral bus clock PBCLK is SYSCLK / PBDIV with PBDIV 1, 2, 4 or 8
// (OSCCON.PBDIV; 1 unless set). A peripheral counting PBCLK counts from the cycle it
// starts at (the bench keeps no PBCLK phase of its own).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mxr::bench {

class Clock {
 public:
  // An event callback returns the cycle it wants to run at next, or nothing to end.
  using Event = std::function<std::optional<uint64_t>(uint64_t now)>;

  // A scheduled event, as schedule() hands it back. cancel() keeps the event from running
  // (again); copies name the same event, and dropping a handle cancels nothing.
  class Handle {
   public:
    Handle() = default;
    void cancel() {
      if (state_) state_->cancelled = true;
    }
    // Whether the event is still to run: neither cancelled nor ended by its callback.
    bool pending() const { return state_ && !state_->cancelled && !state_->ended; }

   private:
    friend class Clock;
    struct State {
      bool cancelled = false;
      bool ended = false;
    };
    std::shared_ptr<State> state_;
  };

  static constexpr uint32_t kDefaultSysclkHz = 40'000'000;
  static constexpr uint32_t kMaxSysclkHz = 50'000'000;

  uint64_t now() const { return now_; }
  uint32_t sysclk_hz() const { return sysclk_hz_; }
  // Throws std::invalid_argument outside 1 Hz .. 50 MHz.
  void set_sysclk_hz(uint32_t hz);
  uint32_t pbdiv() const { return pbdiv_; }
  // Throws std::invalid_argument unless 1, 2, 4 or 8.
  void set_pbdiv(uint32_t divisor);
  uint32_t pbclk_hz() const { return sysclk_hz_ / pbdiv_; }

  uint64_t cycles_per_us() const { return sysclk_hz_ / 1'000'000; }
  // The nearest whole number of cycles to a time.
  uint64_t cycles_in_us(double microseconds) const;
  double microseconds(uint64_t cycles) const { return cycles * 1e6 / sysclk_hz_; }
  double seconds(uint64_t cycles) const { return static_cast<double>(cycles) / sysclk_hz_; }

  // Moves time forward, running every event that falls due on the way, in order.
  void advance(uint64_t cycles) { advance_to(now_ + cycles); }
  void advance_to(uint64_t cycle) {
    // Most advances of a running routine (every SFR access, every block) meet no event.
    if (cycle < next_due_) {
      if (cycle > now_) now_ = cycle;
      return;
    }
    run_events_to(cycle);
  }
  // Takes cycles out of the running program's time (an interrupt handler): everything
  // the program does from now on happens that much later. Events keep their cycles, so
  // those due meanwhile run at their own time. From inside an event, the advance under
  // way is lengthened.
  void stall(uint64_t cycles);

  // Runs `event` (any callable an Event holds) when time reaches cycle `at` (at once, in
  // the next advance, if that has passed), and again at each cycle it returns.
  template <class Callable>
  Handle schedule(uint64_t at, Callable event) {
    return enqueue(at, [event = std::move(event)](uint64_t now) mutable -> Next {
      const std::optional<uint64_t> next = event(now);
      return {next.value_or(0), next.has_value()};
    });
  }
  // Events waiting in the queue (cancelled ones included until their cycle comes, and the
  // one running, if any).
  size_t pending_events() const { return pending_.size(); }

 private:
  // The queue is a binary heap of small keys, earliest (at, then order) first; each key
  // names the slot its event lives in, and slots stay where they are while an event runs
  // and schedules others. An event runs with its key still at the front, so rescheduling
  // it (what a repeating event does at every run) is one sift down from there.
  // What a run of an event gives back, as two plain words: a std::optional returned
  // through a std::function comes back through memory, in a way that stalls the load
  // reading it, at every run of every event.
  struct Next {
    uint64_t at;
    bool again;
  };
  using Run = std::function<Next(uint64_t now)>;
  struct Slot {
    Run run;
    std::shared_ptr<Handle::State> state;
  };
  struct Pending {
    uint64_t at;
    uint64_t order;
    Slot* slot;
    bool before(const Pending& o) const { return at != o.at ? at < o.at : order < o.order; }
  };
  static constexpr uint64_t kNever = ~uint64_t{0};

  void run_events_to(uint64_t cycle);
  // Runs the event of the front key and puts it back in the queue or takes it out.
  void run_front();
  Handle enqueue(uint64_t at, Run run);
  Slot* take_slot(Run run, std::shared_ptr<Handle::State> state);
  void free_slot(Slot* slot);
  // The heap's steps: a key put at index i (a hole) moves toward the front or the back
  // to where it belongs.
  void place(size_t i, Pending key);
  void push(Pending key);
  void remove(size_t i);
  // Where the key of a slot is (the running event's key has moved if what it scheduled
  // is due before it).
  size_t index_of(const Slot* slot) const;
  uint64_t front_due() const { return pending_.empty() ? kNever : pending_.front().at; }

  uint64_t now_ = 0;
  uint64_t target_ = 0;      // where the advance under way ends
  bool advancing_ = false;
  uint32_t sysclk_hz_ = kDefaultSysclkHz;
  uint32_t pbdiv_ = 1;
  uint64_t order_ = 0;
  // An advance to before this meets no event: the front event's cycle, or 0 while an
  // advance runs events (every advance an event makes then takes the long way).
  uint64_t next_due_ = kNever;
  std::vector<Pending> pending_;
  std::deque<Slot> slots_;  // a deque: slots stay in place as it grows
  std::vector<Slot*> free_slots_;
};

}  // namespace mxr::bench
