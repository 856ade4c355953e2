/*
 * Records the level changes of a set of pins through a subscription to each, and answers what
 * level a pin began at and which changes a named pin had.
 */
#include "bench/core/trace.hpp"

#include <stdexcept>
#include <string>

namespace mxr::bench {

Trace::Trace(const Clock& clock, const std::vector<Pin*>& pins) : start_(clock.now()) {
  if (pins.size() > kMaxPins)
    throw std::invalid_argument("a trace follows at most " + std::to_string(kMaxPins) + " pins, not " +
                                std::to_string(pins.size()));
  for (Pin* p : pins) {
    const size_t index = pins_.size();
    pins_.push_back(p);
    initial_.push_back(p->level());
    // The callback keeps this and the pin's place in pins_, so the trace must stay at one address
    // and pins_ must keep its order.
    subscriptions_.push_back(p->subscribe([this, index](const Pin&, bool level, uint64_t cycle) {
      records_.push_back(pack(cycle, index, level));
    }));
  }
}

bool Trace::initial(const Pin& pin) const {
  for (size_t i = 0; i < pins_.size(); ++i)
    if (pins_[i] == &pin) return initial_[i];
  throw std::invalid_argument("pin " + pin.name() + " is not traced");
}

std::vector<Trace::Edge> Trace::of(std::string_view pin) const {
  std::vector<Edge> edges;
  for (const Change& c : changes())
    if (c.pin->name() == pin) edges.push_back({c.cycle, c.level});
  return edges;
}

}  // namespace mxr::bench
