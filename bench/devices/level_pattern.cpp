/*
 * Plays a list of timed drives on one pin. The constructor checks the order, wires the pin and
 * applies the steps already due; run() then applies each later step and returns the cycle of the
 * next, until none is left.
 */
#include "bench/devices/level_pattern.hpp"

#include <stdexcept>

#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"

namespace mxr::bench {

LevelPattern::LevelPattern(Clock& clock, Pin& pin, std::vector<Step> steps)
    : Device(clock), pin_(pin), steps_(std::move(steps)), start_(clock.now()) {
  // run() stops at the first step that is not yet due, so an earlier time placed behind a later
  // one would be applied late.
  for (size_t i = 1; i < steps_.size(); ++i)
    if (steps_[i].cycle < steps_[i - 1].cycle)
      throw std::invalid_argument("pattern steps must be in time order");
  wire("out", pin_);
  if (auto next = run(start_)) at(*next, [this](uint64_t now) { return run(now); });  // steps at 0 at once
}

// A single call applies every step that is due, so steps with equal times take effect together and
// the last one wins.
std::optional<uint64_t> LevelPattern::run(uint64_t now) {
  while (next_ < steps_.size() && start_ + steps_[next_].cycle <= now) drive(pin_, steps_[next_++].how);
  if (next_ == steps_.size()) return std::nullopt;
  return start_ + steps_[next_].cycle;
}

// The kind `pattern`.
namespace {

Device& attach_pattern(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  std::vector<LevelPattern::Step> steps;
  for (const std::string& item : a.take_items()) {
    const size_t at = item.find('@');
    if (at == std::string::npos) refuse("a step is LEVEL@TIME, not '" + item + "'");
    steps.push_back({parse_time(b.clock(), item.substr(at + 1)), parse_drive(item.substr(0, at))});
  }
  a.finish();
  if (steps.empty()) refuse("a pattern needs at least one step LEVEL@TIME");
  // Comes before the device is built, because the constructor drives a step at time 0 immediately.
  b.host().make_input(pin);
  return b.add_device<LevelPattern>(b.clock(), pin, std::move(steps));
}

}  // namespace

namespace kinds {
extern const DeviceKind pattern{
    "pattern", "pin=PIN,LEVEL@TIME,...", "pattern:pin=RB7,0@0us,1@100us,z@1ms",
    "drives a pin to each LEVEL (0, 1, or z to let go) at its TIME after the device is attached "
    "(the host makes the pin a digital input)",
    attach_pattern};
}  // namespace kinds

}  // namespace mxr::bench
