// A receive-only SPI device on a clock and a data pin that the chip drives. Its mode sets
// the clock's idle level (CPOL) and the edge it samples data on (CPHA): mode 0 idles low
// and samples on rising edges, mode 1 idles low and samples on falling edges, mode 2 idles
// high and samples on falling edges, mode 3 idles high and samples on rising edges. It
// records every bit it sampled and assembles bytes of eight bits in the order it is set
// to (most or least significant bit first). It has no chip select: every sampling edge
// counts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/devices/device.hpp"

namespace mxr::bench {

class SpiReceiver : public Device {
 public:
  struct Options {
    unsigned mode = 0;  // 0 to 3
    bool msb_first = true;
  };

  // Throws std::invalid_argument for a mode above 3.
  SpiReceiver(Clock& clock, Pin& clk, Pin& data, Options options);

  std::string_view kind() const override { return "spi"; }
  // The clock's idle level in a mode: high in modes 2 and 3.
  static bool idle_level(unsigned mode) { return mode >= 2; }
  const std::vector<bool>& bits() const { return bits_; }
  // Complete bytes only.
  std::vector<uint8_t> bytes() const;
  std::vector<std::string> report() const override;
  // Each bit, from its sampling edge to the clock's next edge, and each byte.
  std::vector<DecodedItem> decoded() const override { return decoded_; }

 private:
  void on_change(const Pin& pin, bool level, uint64_t cycle) override;
  uint8_t byte_at(size_t first_bit) const;  // the byte of the eight bits from there

  Pin& clk_;
  Pin& data_;
  Options options_;
  std::vector<bool> bits_;
  std::optional<uint64_t> sampled_at_;  // of the last bit, until the clock's next edge
  uint64_t byte_begin_ = 0;
  std::vector<DecodedItem> decoded_;
};

}  // namespace mxr::bench
