#include "word_receiver.hpp"

#include <string>

#include "bench.hpp"
#include "contract/wiring.hpp"

namespace mxr::bench {

WordReceiver::WordReceiver(Clock& clock, std::vector<Pin*> lines) : Device(clock), lines_(std::move(lines)) {
  for (size_t i = 0; i < lines_.size(); ++i) wire("d" + std::to_string(i), *lines_[i]);
  states_.push_back(State{clock.now(), word()});
}

uint16_t WordReceiver::word() const {
  uint16_t w = 0;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i]->level()) w |= static_cast<uint16_t>(1u << i);
  return w;
}

void WordReceiver::on_change(const Pin&, bool, uint64_t cycle) {
  if (states_.back().cycle == cycle)
    states_.back().word = word();
  else
    states_.push_back(State{cycle, word()});
}

std::vector<Pin*> word_bus_pins(Bench& bench) {
  std::vector<Pin*> pins(16);
  for (const auto& lane : wiring::word_bus::kLanes)
    for (unsigned i = 0; i < lane.width; ++i)
      pins[lane.word_bit + i] = &bench.pin("R" + std::string(1, lane.port) + std::to_string(lane.port_bit + i));
  return pins;
}

}  // namespace mxr::bench
