// A display controller that takes MIPI Display Command Set commands, with its own panel,
// and its two front ends: a 4-wire SPI link and the 8-bit parallel bus.
//
// The controller: column address set (0x2A) and page address set (0x2B) take start and
// end as two bytes each, high byte first; memory write (0x2C) starts a pixel stream at
// (start column, start page) that runs along the columns, wraps to the next page after
// the end column and to the start page after the end page. Any other command ends the
// stream and is recorded only. Pixels that fall outside the panel are dropped (counted).
// Over SPI a pixel is RGB565, two bytes, high byte first; over the parallel bus it is
// three bytes (red, green, blue) of which D7 to D2 count (18-bit colour). The panel keeps
// 24-bit colours, each channel widened by repeating its top bits.
//
// The SPI front end (kind "dcs-spi"): chip select active low frames the bytes; bytes are
// sampled in SPI mode 0 (data on the rising clock edge), most significant bit first; D/C
// is latched with a byte's last bit (low: a command). A byte cut short by chip select is
// dropped.
//
// The parallel front end (kind "dcs-bus"): D0 to D7 on RC0 to RC7, D/C on RC8 and the write
// strobe on RC9; a byte and D/C are latched on the rising edge of the strobe. Chip select
// is taken as tied low.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/devices/device.hpp"
#include "bench/host/surface.hpp"

namespace mxr::bench {

class DcsController {
 public:
  enum class PixelFormat { Rgb565, Rgb666 };
  struct Byte {
    bool command;  // D/C low
    uint8_t value;
    uint64_t cycle;  // when its last bit (SPI) or its strobe edge (bus) came
    uint64_t begin;  // when its first bit (SPI) or its strobe's falling edge (bus) came
  };

  DcsController(uint32_t width, uint32_t height, PixelFormat format);

  void take(bool command, uint8_t value, uint64_t begin, uint64_t cycle);

  // Every byte taken, in order.
  const std::vector<Byte>& bytes() const { return bytes_; }
  const Surface& panel() const { return panel_; }
  Surface& panel() { return panel_; }
  // The window as last set (start, end), and whether memory write is under way.
  uint32_t column_start() const { return columns_[0]; }
  uint32_t column_end() const { return columns_[1]; }
  uint32_t page_start() const { return pages_[0]; }
  uint32_t page_end() const { return pages_[1]; }
  bool writing() const { return state_ == State::Pixels; }
  uint64_t pixels_written() const { return pixels_; }
  uint64_t pixels_dropped() const { return dropped_; }
  // The bytes taken, the window and the pixels written, in one line.
  std::string summary() const;
  // Each byte (C2A for a command, 0A for data) and each command with what it set or wrote.
  std::vector<DecodedItem> decoded() const;

 private:
  enum class State { Idle, Columns, Pages, Pixels };
  void pixel(uint32_t colour);

  Surface panel_;
  PixelFormat format_;
  std::vector<Byte> bytes_;
  State state_ = State::Idle;
  unsigned param_ = 0;
  uint8_t params_[4] = {};
  uint32_t columns_[2] = {0, 0};
  uint32_t pages_[2] = {0, 0};
  uint32_t column_ = 0, page_ = 0;  // the write pointer
  uint8_t pixel_bytes_[3] = {};
  unsigned pixel_byte_ = 0;
  uint64_t pixels_ = 0, dropped_ = 0;
  std::vector<DecodedItem> commands_;  // the last one grows with its parameters
  uint64_t command_pixels_ = 0;
};

// The controller behind a 4-wire SPI link on four pins.
class SpiDcsDisplay : public Device {
 public:
  SpiDcsDisplay(Clock& clock, Pin& cs, Pin& dc, Pin& sck, Pin& sdo, uint32_t width, uint32_t height);
  std::string_view kind() const override { return "dcs-spi"; }
  std::vector<std::string> report() const override { return {"dcs-spi: " + controller_.summary()}; }
  std::vector<DecodedItem> decoded() const override { return controller_.decoded(); }
  DcsController& controller() { return controller_; }
  const DcsController& controller() const { return controller_; }
  const Surface* panel() const override { return &controller_.panel(); }

 private:
  void on_change(const Pin& pin, bool level, uint64_t cycle) override;

  Pin& cs_;
  Pin& dc_;
  Pin& sck_;
  Pin& sdo_;
  DcsController controller_;
  uint32_t shift_ = 0;
  unsigned bits_ = 0;
  uint64_t byte_begin_ = 0;
};

// The controller on the 8-bit parallel bus of port C (RC0 to RC9).
class BusDcsDisplay : public Device {
 public:
  // data: RC0 to RC7, dc: RC8, wr: RC9.
  BusDcsDisplay(Clock& clock, const std::vector<Pin*>& data, Pin& dc, Pin& wr, uint32_t width, uint32_t height);
  std::string_view kind() const override { return "dcs-bus"; }
  std::vector<std::string> report() const override { return {"dcs-bus: " + controller_.summary()}; }
  std::vector<DecodedItem> decoded() const override { return controller_.decoded(); }
  DcsController& controller() { return controller_; }
  const DcsController& controller() const { return controller_; }
  const Surface* panel() const override { return &controller_.panel(); }

 private:
  void on_change(const Pin& pin, bool level, uint64_t cycle) override;

  std::vector<Pin*> data_;
  Pin& dc_;
  Pin& wr_;
  DcsController controller_;
  uint64_t strobe_fell_ = 0;
};

}  // namespace mxr::bench
