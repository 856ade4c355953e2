/*
 * Keeps a line's listeners, drivers and pulls, and tells the listeners when the resulting level
 * changes. A pull change goes through settle(), which calls notify() on a new level, or just sets
 * resettle_ while a round is running so that notify() looks again. Listener slots and driver
 * indexes stay valid because entries are added at the end and not erased.
 */
#include "bench/core/pin.hpp"

#include <utility>

namespace mxr::bench {

Pin::Subscription::Subscription(Subscription&& o) noexcept
    : pin_(std::exchange(o.pin_, nullptr)), slot_(o.slot_) {}

Pin::Subscription& Pin::Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    if (pin_ != nullptr) pin_->unsubscribe(slot_);
    pin_ = std::exchange(o.pin_, nullptr);
    slot_ = o.slot_;
  }
  return *this;
}

Pin::Subscription::~Subscription() {
  // The pointer does not own the pin, so the pin has to outlive its subscriptions.
  if (pin_ != nullptr) pin_->unsubscribe(slot_);
}

Pin::Subscription Pin::subscribe(Listener listener) {
  listeners_.push_back(listener ? std::make_unique<Listener>(std::move(listener)) : nullptr);
  return Subscription(this, listeners_.size() - 1);
}

Pin::Driver Pin::add_driver(std::string who) {
  drivers_.push_back(Driving{std::move(who), Drive::Off});
  return Driver{drivers_.size() - 1};
}

std::vector<std::string> Pin::driven_by() const {
  std::vector<std::string> who;
  for (const auto& d : drivers_)
    if (d.how != Drive::Off) who.push_back(d.who);
  return who;
}

bool Pin::contended() const { return lows_ != 0 && highs_ != 0; }

bool Pin::floating() const {
  return lows_ == 0 && highs_ == 0 && chip_pull_ == Pull::None && external_pull_ == Pull::None;
}

void Pin::set_chip_pull(Pull p) {
  if (chip_pull_ == p) return;
  chip_pull_ = p;
  settle();
}

void Pin::set_external_pull(Pull p) {
  if (external_pull_ == p) return;
  external_pull_ = p;
  settle();
}

void Pin::notify() {
  notifying_ = true;
  struct Reset {  // also when a listener throws
    bool& flag;
    ~Reset() { flag = false; }
  } reset{notifying_};
  do {
    resettle_ = false;
    // A round starts only when the settled level differs from level_, so flipping gives the new
    // one. Changes that cancel out within a round bring no further round.
    level_ = !level_;
    const bool level = level_;
    const uint64_t now = clock_.now();
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (const Listener* listener = listeners_[i].get()) (*listener)(*this, level, now);
  } while (resettle_ && settled_level() != level_);
}

}  // namespace mxr::bench
