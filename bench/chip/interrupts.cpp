/*
 * Keeps the flag and enable words and tells the watchers after each update, whether it came from a
 * register write or from a model's call.
 */
#include "bench/chip/interrupts.hpp"

#include <string>

namespace mxr::bench {

InterruptController::InterruptController(SfrBus& bus) {
  const auto add = [&](std::string name, uint32_t address, uint32_t& storage) {
    bus.add(Register{std::move(name), address, true, [&storage] { return storage; }, [this, &storage](uint32_t v) {
                       storage = v;
                       changed();
                     }});
  };
  for (uint32_t n = 0; n < flags_.size(); ++n) {
    add("IFS" + std::to_string(n), sfr::ifs(n), flags_[n]);
    add("IEC" + std::to_string(n), sfr::iec(n), enables_[n]);
  }
  reset();
}

void InterruptController::reset() {
  flags_.fill(0);
  enables_.fill(0);
  changed();
}

// The flag is set even while the source is disabled, so enabling it later makes it pending at
// once.
void InterruptController::raise(IrqSource s) {
  flags_[s.index] |= mask(s);
  changed();
}

void InterruptController::clear(IrqSource s) {
  flags_[s.index] &= ~mask(s);
  changed();
}

void InterruptController::set_enabled(IrqSource s, bool enabled) {
  enables_[s.index] = enabled ? enables_[s.index] | mask(s) : enables_[s.index] & ~mask(s);
  changed();
}

// Runs even when no bit changed, so watchers have to check pending() themselves. A watcher must
// not call watch() here: growing the vector would invalidate this loop.
void InterruptController::changed() {
  for (auto& w : watchers_) w();
}

}  // namespace mxr::bench
