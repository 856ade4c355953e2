/*
 * Records the value of a parallel bus as its pins change. Construction wires each pin and stores
 * the starting word; on_change then rereads all the lines and updates the history, which report
 * prints after the current word. attach_word builds the device on the pins that word_bus_pins
 * looks up.
 */
#include "bench/devices/word_receiver.hpp"

#include <cstdio>
#include <string>

#include "bench/chip/chip.hpp"
#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"
#include "routines/platform/contract/wiring.hpp"

namespace mxr::bench {

WordReceiver::WordReceiver(Clock& clock, std::vector<Pin*> lines) : Device(clock), lines_(std::move(lines)) {
  for (size_t i = 0; i < lines_.size(); ++i) wire("d" + std::to_string(i), *lines_[i]);
  // Seeds the history, so on_change can call back() on it and report can skip entry 0.
  states_.push_back(State{clock.now(), word()});
}

uint16_t WordReceiver::word() const {
  uint16_t w = 0;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i]->level()) w |= static_cast<uint16_t>(1u << i);
  return w;
}

std::vector<std::string> WordReceiver::report() const {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", word());
  std::string line = "word: " + std::string(text) + ", states since attached:";
  if (states_.size() == 1) line += " none";
  for (size_t i = 1; i < states_.size(); ++i) {
    std::snprintf(text, sizeof text, " 0x%04X", states_[i].word);
    line += text;
  }
  return {line};
}

// Changes sharing a cycle overwrite one entry: three pins changing at cycle 500 leave one state,
// holding the word after the third.
void WordReceiver::on_change(const Pin&, bool, uint64_t cycle) {
  if (states_.back().cycle == cycle)
    states_.back().word = word();
  else
    states_.push_back(State{cycle, word()});
}

// The lanes must cover all 16 bits, since an uncovered one stays null and the callers dereference
// every entry.
std::vector<Pin*> word_bus_pins(Chip& chip) {
  std::vector<Pin*> pins(16);
  for (const auto& lane : wiring::word_bus::kLanes)
    for (unsigned i = 0; i < lane.width; ++i)
      pins[lane.word_bit + i] = &chip.pin("R" + std::string(1, lane.port) + std::to_string(lane.port_bit + i));
  return pins;
}

// The kind `word`.
namespace {

// Pins become outputs before the receiver exists, so its history starts after that setup.
Device& attach_word(Machine& b, DeviceArgs& a) {
  a.finish();
  const auto lines = word_bus_pins(b.chip());
  for (Pin* p : lines) b.host().make_output(*p, false);
  return b.add_device<WordReceiver>(b.clock(), lines);
}

}  // namespace

namespace kinds {
extern const DeviceKind word{"word", "", "word:",
                             "records the 16-bit word on RC0-RC9, RA2, RA3, RA7-RA10 (44-pin) after every change",
                             attach_word};
}  // namespace kinds

}  // namespace mxr::bench
