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
  if (pin_ != nullptr) pin_->unsubscribe(slot_);
}

Pin::Subscription Pin::subscribe(Listener listener) {
  listeners_.push_back(std::make_unique<Listener>(std::move(listener)));
  return Subscription(this, listeners_.size() - 1);
}

Pin::Driver Pin::add_driver(std::string who) {
  drivers_.push_back(Driving{std::move(who), Drive::Off});
  return Driver{drivers_.size() - 1};
}

void Pin::drive(Driver d, Drive how) {
  if (drivers_[d.index].how == how) return;
  drivers_[d.index].how = how;
  settle();
}

std::vector<std::string> Pin::driven_by() const {
  std::vector<std::string> who;
  for (const auto& d : drivers_)
    if (d.how != Drive::Off) who.push_back(d.who);
  return who;
}

bool Pin::contended() const {
  bool low = false, high = false;
  for (const auto& d : drivers_) {
    low |= d.how == Drive::Low;
    high |= d.how == Drive::High;
  }
  return low && high;
}

bool Pin::floating() const {
  for (const auto& d : drivers_)
    if (d.how != Drive::Off) return false;
  return chip_pull_ == Pull::None && external_pull_ == Pull::None;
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

void Pin::settle() {
  if (notifying_) {  // a listener changed the line: tell everyone once this round is over
    resettle_ = true;
    return;
  }
  do {
    resettle_ = false;
    bool low = false, high = false;
    for (const auto& d : drivers_) {
      low |= d.how == Drive::Low;
      high |= d.how == Drive::High;
    }
    const bool level = low ? false
                       : high ? true
                              : chip_pull_ == Pull::Up || external_pull_ == Pull::Up;
    if (level == level_) return;
    level_ = level;
    notifying_ = true;
    struct Reset {  // also when a listener throws
      bool& flag;
      ~Reset() { flag = false; }
    } reset{notifying_};
    const uint64_t now = clock_.now();
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (const Listener* listener = listeners_[i].get(); listener != nullptr && *listener)
        (*listener)(*this, level, now);
  } while (resettle_);
}

}  // namespace mxr::bench
