#include "bench/core/trace.hpp"

#include <stdexcept>

namespace mxr::bench {

Trace::Trace(const Clock& clock, const std::vector<Pin*>& pins) : start_(clock.now()) {
  for (Pin* p : pins) {
    pins_.push_back(p);
    initial_.push_back(p->level());
    subscriptions_.push_back(p->subscribe(
        [this](const Pin& pin, bool level, uint64_t cycle) { changes_.push_back({cycle, level, &pin}); }));
  }
}

bool Trace::initial(const Pin& pin) const {
  for (size_t i = 0; i < pins_.size(); ++i)
    if (pins_[i] == &pin) return initial_[i];
  throw std::invalid_argument("pin " + pin.name() + " is not traced");
}

std::vector<Trace::Edge> Trace::of(std::string_view pin) const {
  std::vector<Edge> edges;
  for (const Change& c : changes_)
    if (c.pin->name() == pin) edges.push_back({c.cycle, c.level});
  return edges;
}

}  // namespace mxr::bench
