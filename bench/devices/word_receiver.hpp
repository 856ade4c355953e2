// The receiving end of a 16-bit parallel word on port C and port A (wiring::word_bus:
// bits 9:0 on RC9 to RC0, 11:10 on RA3:RA2, 15:12 on RA10 to RA7), as a logic analyser
// on those sixteen pins sees it: the word after each moment at which any of them
// changed, in order. Changes at one cycle (one register write) make one state; a word
// put out in several writes shows its intermediate states.
#pragma once

#include <string>
#include <vector>

#include "bench/devices/device.hpp"

namespace mxr::bench {

class Chip;

class WordReceiver : public Device {
 public:
  struct State {
    uint64_t cycle;
    uint16_t word;
    bool operator==(const State&) const = default;
  };

  // `lines[i]` carries word bit i.
  WordReceiver(Clock& clock, std::vector<Pin*> lines);
  std::string_view kind() const override { return "word"; }
  // The word now and each state since the device was wired.
  std::vector<std::string> report() const override;

  // The word the pins show now.
  uint16_t word() const;
  // Every state since the device was wired (the first is the word then, at that cycle).
  const std::vector<State>& states() const { return states_; }

 private:
  void on_change(const Pin& pin, bool level, uint64_t cycle) override;

  std::vector<Pin*> lines_;
  std::vector<State> states_;
};

// The word bus's sixteen pins of a chip, in word bit order.
std::vector<Pin*> word_bus_pins(Chip& chip);

}  // namespace mxr::bench
