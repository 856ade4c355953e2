/*
 * Ties a device to its pins and the clock: each distinct pin gets one driver and at most one
 * subscription, which feeds on_change(), and scheduled work leaves its handle here for the
 * destructor to cancel.
 */
#include "bench/devices/device.hpp"

#include <stdexcept>

namespace mxr::bench {

Device::~Device() {
  for (auto& work : scheduled_) work.cancel();
  for (auto& w : wirings_) w.pin->drive(w.driver, Drive::Off);  // a removed device lets go
}

void Device::connect(std::string role, Pin& pin, bool hears) {
  // Every role is recorded, even for a pin already wired, so wires_ may be longer than wirings_.
  wires_.push_back(Wire{std::move(role), &pin});
  const auto listen = [this, &pin] {
    return pin.subscribe([this](const Pin& p, bool level, uint64_t cycle) { on_change(p, level, cycle); });
  };
  for (auto& w : wirings_) {
    if (w.pin != &pin) continue;
    // One pin in two roles: driven once, and heard once if either role hears it.
    if (hears && !w.heard) {
      w.subscription = listen();
      w.heard = true;
    }
    return;
  }
  wirings_.push_back(Wiring{&pin, pin.add_driver(std::string(kind())), hears ? listen() : Pin::Subscription{}, hears});
}

void Device::on_change(const Pin&, bool, uint64_t) {}

void Device::not_wired(const Pin& pin) const {
  throw std::logic_error(std::string(kind()) + " drives " + pin.name() + ", which it is not wired to");
}

Clock::Handle Device::keep(Clock::Handle handle) {
  // Drops handles no longer pending, so the list stays short.
  std::erase_if(scheduled_, [](const Clock::Handle& h) { return !h.pending(); });
  scheduled_.push_back(handle);
  return handle;
}

}  // namespace mxr::bench
