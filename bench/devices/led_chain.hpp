// A chain of single-wire addressable LEDs on one pin the chip drives (idle low). Every bit
// is a high pulse then a low gap; the chain tells a 1 from a 0 by the pulse's high time,
// reads 24 bits per LED (the first LED keeps the first 24 bits, and so on down the chain;
// bits beyond the chain are passed out of its end and lost) and shows the new colours when
// the line has stayed low longer than the reset time (the latch).
//
// Timing windows are settable; the defaults are WS2812B's (v1): T0H 0.40, T1H 0.80, T0L
// 0.85, T1L 0.45 us, each within 150 ns, and a latch after more than 50 us low. A high time
// above the threshold (600 ns by default, between the two high windows) is a 1. Every
// pulse whose high or low time lies outside the window of the bit it was read as is
// recorded with its measured widths; the low gap before a latch is not checked.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/devices/device.hpp"

namespace mxr::bench {

class LedChain : public Device {
 public:
  struct Window {
    double min_ns, max_ns;
    bool holds(double ns) const { return ns >= min_ns && ns <= max_ns; }
  };
  struct Timing {
    Window t0h{250, 550}, t0l{700, 1000}, t1h{650, 950}, t1l{300, 600};
    double one_above_ns = 600;  // a high time above this is a 1
    double latch_us = 50;       // a low longer than this latches
  };
  struct Violation {
    size_t bit;  // counted from the last latch
    bool one;    // read as
    double high_ns, low_ns;
    std::string what() const;
  };

  LedChain(Clock& clock, Pin& din, size_t leds, Timing timing);
  LedChain(Clock& clock, Pin& din, size_t leds) : LedChain(clock, din, leds, Timing()) {}

  std::string_view kind() const override { return "leds"; }
  // The colours shown after each latch, one 24-bit value per LED, in chain order.
  const std::vector<std::vector<uint32_t>>& latched() const { return latched_; }
  const LedChain* led_chain() const override { return this; }
  // Every bit read since the last latch, in order (for tests).
  const std::vector<bool>& pending_bits() const { return bits_; }
  const std::vector<Violation>& violations() const { return violations_; }
  // How long the line must stay low after a train for the chain to latch it.
  double latch_us() const { return timing_.latch_us; }
  uint64_t settle_cycles() const override;
  std::vector<std::string> report() const override;
  // Each bit, each LED's colour as it latched (#RRGGBB) and each latch, with their times.
  std::vector<DecodedItem> decoded() const override { return decoded_; }
  // A latched 24-bit value as the colour the LED shows, 0xRRGGBB: the chain takes its
  // bits green first, then red, then blue, each channel most significant bit first.
  static uint32_t rgb(uint32_t value) {
    return (value & 0x00FF00) << 8 | (value & 0xFF0000) >> 8 | (value & 0xFF);
  }

 private:
  void on_change(const Pin& pin, bool level, uint64_t cycle) override;
  void end_bit(uint64_t low_end);
  void latch();
  double ns(uint64_t cycles) const { return cycles * 1e9 / clock_hz_; }

  Pin& din_;
  size_t leds_;
  Timing timing_;
  double clock_hz_;
  std::vector<bool> bits_;
  std::vector<std::pair<uint64_t, uint64_t>> bit_spans_;  // of bits_: rise to the bit's end
  std::vector<DecodedItem> decoded_;
  std::vector<std::vector<uint32_t>> latched_;
  std::vector<Violation> violations_;
  bool in_bit_ = false;  // a pulse has risen and its bit is not finished
  uint64_t rise_ = 0, fall_ = 0;
  Clock::Handle latch_;  // the latch a low that lasts long enough makes
};

}  // namespace mxr::bench
