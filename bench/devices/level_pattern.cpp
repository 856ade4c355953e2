#include "bench/devices/level_pattern.hpp"

#include <stdexcept>

namespace mxr::bench {

LevelPattern::LevelPattern(Clock& clock, Pin& pin, std::vector<Step> steps)
    : Device(clock), pin_(pin), steps_(std::move(steps)), start_(clock.now()) {
  for (size_t i = 1; i < steps_.size(); ++i)
    if (steps_[i].cycle < steps_[i - 1].cycle)
      throw std::invalid_argument("pattern steps must be in time order");
  wire("out", pin_);
  if (auto next = run(start_)) at(*next, [this](uint64_t now) { return run(now); });  // steps at 0 at once
}

std::optional<uint64_t> LevelPattern::run(uint64_t now) {
  while (next_ < steps_.size() && start_ + steps_[next_].cycle <= now) drive(pin_, steps_[next_++].how);
  if (next_ == steps_.size()) return std::nullopt;
  return start_ + steps_[next_].cycle;
}

}  // namespace mxr::bench
