// A PS/2 keyboard or mouse sending to the host on open-drain clock and data lines (each
// with its pull-up, so an idle line is high). A packet is one or more bytes, each an 11-bit
// frame: a start bit 0, eight data bits least significant first, odd parity (or a wrong
// one on request) and a stop bit 1. The device clocks every bit itself at a set rate (10
// to 16.7 kHz): it changes data in the middle of the clock's high phase, then pulls the
// clock low for half a period and lets it go, so data is steady across every falling edge
// and the whole low phase. Bytes of a packet follow one another after a set gap.
//
// The first frame starts a set delay after the device is wired. A device with no bytes
// stays silent. It records every frame it sent.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/devices/device.hpp"

namespace mxr::bench {

class Ps2Device : public Device {
 public:
  struct Options {
    std::vector<uint8_t> bytes;  // the packet; empty for silence
    double clock_khz = 12.5;     // a device's is 10 to 16.7; faster ones try a receiver's limits
    double start_us = 1000;      // before the first frame's start bit
    double gap_us = 500;         // from a frame's last clock rising to the next start bit
    bool wrong_parity = false;   // every frame's parity bit inverted
  };
  struct Frame {
    uint8_t byte;
    bool parity;           // the parity bit sent
    uint64_t first_cycle;  // its start bit's data change
    uint64_t last_cycle;   // its stop bit's clock rising
  };

  static constexpr double kSlowestKhz = 10, kFastestKhz = 16.7;

  // Throws std::invalid_argument for a clock rate of 0 or less.
  Ps2Device(Clock& clock, Pin& clk, Pin& data, Options options);

  std::string_view kind() const override { return "ps2"; }
  const std::vector<Frame>& sent() const { return sent_; }
  // The cycle the last frame's clock went high again (the packet is over).
  uint64_t end_cycle() const { return end_; }
  // The odd parity bit of a byte.
  static bool odd_parity(uint8_t byte);
  std::vector<std::string> report() const override;
  // Each frame sent, from its start bit to its stop bit: the byte, and "parity!" after
  // it for a wrong parity bit.
  std::vector<DecodedItem> decoded() const override;

 private:
  std::optional<uint64_t> run(uint64_t now);

  struct Step {
    uint64_t cycle;
    Pin* pin;
    Drive how;
    int frame;  // the frame the step completes (its stop bit's clock rising), or -1
  };
  Pin& clk_;
  Pin& data_;
  Options options_;
  std::vector<Frame> frames_;
  std::vector<Frame> sent_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  uint64_t end_ = 0;
};

}  // namespace mxr::bench
