/*
 * Models a display controller that takes command and data bytes and draws the pixels they carry on
 * a panel in memory. SpiDcsDisplay and BusDcsDisplay assemble bytes from pin changes, and both
 * pass them to DcsController::take, which keeps the address window and the write position and logs
 * bytes and commands for the decoded view. The attach functions at the end prepare the host's pins
 * first and then add the display to the machine.
 */
#include "bench/devices/dcs_display.hpp"

#include <cmath>
#include <cstdio>

#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"
#include "routines/platform/contract/dcs.hpp"
#include "routines/platform/contract/wiring.hpp"

namespace mxr::bench {

namespace {

// A channel of `bits` bits widened to 8 by repeating its top bits.
uint32_t widen(uint32_t v, unsigned bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }

}  // namespace

DcsController::DcsController(uint32_t width, uint32_t height, PixelFormat format)
    : panel_(width, height), format_(format) {}

// begin and cycle are the times at which the byte started and was complete. A command byte selects
// the state; the data bytes after it are handled according to that state.
void DcsController::take(bool command, uint8_t value, uint64_t begin, uint64_t cycle) {
  bytes_.push_back(Byte{command, value, cycle, begin});
  if (command) {
    char text[16];
    std::snprintf(text, sizeof text, "command %02X", value);
    commands_.push_back({"commands", begin, cycle,
                         value == dcs::kColumnAddressSet ? "columns"
                         : value == dcs::kPageAddressSet ? "pages"
                         : value == dcs::kMemoryWrite    ? "write"
                                                         : text});
    // Any command drops an unfinished parameter list or pixel, so the bytes after it start from a
    // clean count.
    command_pixels_ = 0;
    param_ = 0;
    pixel_byte_ = 0;
    if (value == dcs::kColumnAddressSet) {
      state_ = State::Columns;
    } else if (value == dcs::kPageAddressSet) {
      state_ = State::Pages;
    } else if (value == dcs::kMemoryWrite) {
      state_ = State::Pixels;
      // Each memory write starts at the window's first column and page. Setting a new window does
      // not move the write position by itself.
      column_ = columns_[0];
      page_ = pages_[0];
    } else {
      // Data after any other command is still logged, but has no effect on the window or the
      // panel.
      state_ = State::Idle;
    }
    return;
  }
  // Data stretches the logged command up to its latest byte; data before the first command has no
  // entry to stretch.
  if (!commands_.empty()) commands_.back().end = cycle;
  switch (state_) {
    case State::Idle: return;
    case State::Columns:
    case State::Pages: {
      if (param_ >= 4) return;  // extra parameters are ignored
      params_[param_++] = value;
      // The range changes only with the fourth byte, high bytes first: 00 00 01 3F gives 0-319.
      // With fewer bytes the old range stays in force.
      if (param_ == 4) {
        uint32_t* range = state_ == State::Columns ? columns_ : pages_;
        range[0] = uint32_t{params_[0]} << 8 | params_[1];
        range[1] = uint32_t{params_[2]} << 8 | params_[3];
        commands_.back().text = (state_ == State::Columns ? "columns " : "pages ") + std::to_string(range[0]) +
                                "-" + std::to_string(range[1]);
      }
      return;
    }
    case State::Pixels: {
      // pixel() sets the index back to 0 after two or three bytes, depending on the format, which
      // keeps it within a single pixel.
      pixel_bytes_[pixel_byte_++] = value;
      if (format_ == PixelFormat::Rgb565 && pixel_byte_ == 2) {
        // The bytes F8 00 make v = F800: red is 31, widened to 31 << 3 | 31 >> 2 = 255, and green
        // and blue are 0, so the colour is FF0000.
        const uint32_t v = uint32_t{pixel_bytes_[0]} << 8 | pixel_bytes_[1];
        pixel(widen(v >> 11, 5) << 16 | widen((v >> 5) & 0x3F, 6) << 8 | widen(v & 0x1F, 5));
      } else if (format_ == PixelFormat::Rgb666 && pixel_byte_ == 3) {
        // The low two bits of each byte are discarded: FC becomes 63, which widens to 255.
        const auto channel = [](uint8_t b) { return widen(b >> 2, 6); };  // D7 to D2
        pixel(channel(pixel_bytes_[0]) << 16 | channel(pixel_bytes_[1]) << 8 | channel(pixel_bytes_[2]));
      }
      return;
    }
  }
}

// The bytes come first and the commands after them, so the list as a whole is not in time order. A
// command byte has a C before its value, as in "C2C"; a data byte is the bare hex value.
std::vector<DecodedItem> DcsController::decoded() const {
  std::vector<DecodedItem> items;
  char text[8];
  for (const Byte& b : bytes_) {
    std::snprintf(text, sizeof text, "%s%02X", b.command ? "C" : "", b.value);
    items.push_back({"bytes", b.begin, b.cycle, text});
  }
  items.insert(items.end(), commands_.begin(), commands_.end());
  return items;
}

std::string DcsController::summary() const {
  char text[160];
  std::snprintf(text, sizeof text, "%zu bytes taken, window columns %u-%u, pages %u-%u, %llu pixel%s written",
                bytes_.size(), columns_[0], columns_[1], pages_[0], pages_[1],
                static_cast<unsigned long long>(pixels_), pixels_ == 1 ? "" : "s");
  return text;
}

// Writes one pixel and moves on, along the columns first and then to the next page. With columns
// 0-1 and pages 0-1 the order is (0,0), (1,0), (0,1), (1,1), and then (0,0) again.
void DcsController::pixel(uint32_t colour) {
  pixel_byte_ = 0;
  commands_.back().text = "write " + std::to_string(++command_pixels_) + " px";
  // The window may reach beyond the panel. Pixels out there are counted as dropped, yet the
  // position still advances, so the ones that follow land where they belong.
  if (column_ < panel_.width() && page_ < panel_.height()) {
    panel_.set_pixel(static_cast<int32_t>(column_), static_cast<int32_t>(page_), colour);
    ++pixels_;
  } else {
    ++dropped_;
  }
  if (column_ >= columns_[1]) {
    column_ = columns_[0];
    page_ = page_ >= pages_[1] ? pages_[0] : page_ + 1;
  } else {
    ++column_;
  }
}

SpiDcsDisplay::SpiDcsDisplay(Clock& clock, Pin& cs, Pin& dc, Pin& sck, Pin& sdo, uint32_t width,
                             uint32_t height)
    : Device(clock), cs_(cs), dc_(dc), sck_(sck), sdo_(sdo),
      controller_(width, height, DcsController::PixelFormat::Rgb565) {
  wire("cs", cs);
  wire("dc", dc);
  wire("clk", sck);
  wire("mosi", sdo);
}

// Samples SDO at each rising edge of SCK while chip select is low, most significant bit first.
void SpiDcsDisplay::on_change(const Pin& pin, bool level, uint64_t cycle) {
  if (&pin == &cs_) {
    bits_ = 0;  // a new frame, or a partial byte dropped
    shift_ = 0;
    return;
  }
  if (&pin != &sck_ || !level || cs_.level()) return;
  shift_ = (shift_ << 1) | (sdo_.level() ? 1u : 0u);
  if (bits_ == 0) byte_begin_ = cycle;
  if (++bits_ == 8) {
    // D/C is read only here, at the eighth rising edge; low means a command.
    controller_.take(!dc_.level(), static_cast<uint8_t>(shift_), byte_begin_, cycle);
    bits_ = 0;
    shift_ = 0;
  }
}

BusDcsDisplay::BusDcsDisplay(Clock& clock, const std::vector<Pin*>& data, Pin& dc, Pin& wr, uint32_t width,
                             uint32_t height)
    : Device(clock), data_(data), dc_(dc), wr_(wr),
      controller_(width, height, DcsController::PixelFormat::Rgb666) {
  for (size_t i = 0; i < data_.size(); ++i) wire("d" + std::to_string(i), *data_[i]);
  wire("dc", dc);
  wire("wr", wr);
}

// A byte is taken at the rising edge of the write strobe, from the levels the data pins and D/C
// have then; changes of those pins alone do nothing. The falling edge only marks when the byte
// began.
void BusDcsDisplay::on_change(const Pin& pin, bool level, uint64_t cycle) {
  if (&pin != &wr_) return;
  if (!level) {
    strobe_fell_ = cycle;
    return;
  }
  uint32_t byte = 0;
  for (size_t i = 0; i < data_.size(); ++i)
    if (data_[i]->level()) byte |= 1u << i;
  controller_.take(!dc_.level(), static_cast<uint8_t>(byte), strobe_fell_, cycle);
}

// The kinds `dcs-spi` and `dcs-bus`.
namespace {

// A panel of width x height, the host's resolution unless given.
std::pair<uint32_t, uint32_t> panel_size(Machine& b, DeviceArgs& a) {
  const uint32_t w = a.whole_in("width", b.host().hres(), 1, 4096);
  const uint32_t h = a.whole_in("height", b.host().vres(), 1, 4096);
  return {w, h};
}

// The SPI1BRG value whose SCK = PBCLK / (2 x (BRG + 1)) is the fastest at or below hz.
uint32_t spi_brg_for(const Clock& clock, double hz) {
  // Rounding the divider up keeps SCK at or below hz: for 15 MHz at a PBCLK of 40 MHz, 40 / 30 =
  // 1.33 rounds up to 2, so BRG is 1 and SCK is 10 MHz.
  const double brg = std::ceil(clock.pbclk_hz() / (2 * hz)) - 1;
  if (brg > 0x1FFF) {
    char text[128];
    std::snprintf(text, sizeof text, "SCK cannot be as slow as %g Hz: the slowest at PBCLK %g MHz is %g Hz", hz,
                  clock.pbclk_hz() / 1e6, clock.pbclk_hz() / (2.0 * 0x2000));
    refuse(text);
  }
  return brg < 0 ? 0 : static_cast<uint32_t>(brg);
}

Device& attach_dcs_spi(Machine& b, DeviceArgs& a) {
  Pin& cs = a.pin(b, "cs");
  Pin& dc = a.pin(b, "dc");
  const auto [w, h] = panel_size(b, a);
  const auto sck = a.take_optional("sck");
  a.finish();
  // The default of 1 gives PBCLK / (2 x 2), the PBCLK / 4 of the help text.
  const uint32_t brg = sck ? spi_brg_for(b.clock(), parse_frequency(*sck)) : 1;
  if (&cs == &dc) refuse("cs and dc are one pin");
  b.host().open_spi(brg);
  Spi& spi = b.chip().spi1();
  // Tested before cs and dc are made outputs, so that a refused spec does not turn SPI1's own pins
  // into plain ones.
  if (&cs == &spi.sck() || &cs == spi.sdo() || &dc == &spi.sck() || &dc == spi.sdo())
    refuse("cs and dc must not be SPI1's SCK (RB14) or SDO (RB13)");
  b.host().make_output(cs, true);  // deselected
  b.host().make_output(dc, true);
  return b.add_device<SpiDcsDisplay>(b.clock(), cs, dc, spi.sck(), *spi.sdo(), w, h);
}

Device& attach_dcs_bus(Machine& b, DeviceArgs& a) {
  namespace bus = wiring::parallel_bus;
  const auto [w, h] = panel_size(b, a);
  a.finish();
  // The order of these pins is the bit order: on_change reads pin i as bit i of the byte.
  const auto data = port_pins(b, bus::kPort, bus::kDataBits);
  Pin& dc = port_pin(b, bus::kPort, bus::kDcBit);
  Pin& wr = port_pin(b, bus::kPort, bus::kWrBit);
  for (Pin* p : data) b.host().make_output(*p, false);
  b.host().make_output(dc, false);
  // Set before the display is added, so raising the strobe here is not taken as a byte.
  b.host().make_output(wr, true);  // the strobe idles high
  return b.add_device<BusDcsDisplay>(b.clock(), data, dc, wr, w, h);
}

}  // namespace

namespace kinds {
// A const object at namespace scope is local to its file by default; extern makes this one visible
// to others.
extern const DeviceKind dcs_spi{
    "dcs-spi", "cs=PIN,dc=PIN[,width=N,height=N][,sck=FREQ]", "dcs-spi:cs=RB7,dc=RB8",
    "a display controller on SPI1 (SCK RB14, SDO RB13) with chip select and D/C on the given pins and a "
    "panel of the host's resolution unless given; the host runs SPI1 at SCK = FREQ or the fastest below it "
    "(PBCLK / 4 unless given); --png saves the panel",
    attach_dcs_spi};
extern const DeviceKind dcs_bus{
    "dcs-bus", "[width=N,height=N]", "dcs-bus:width=320,height=240",
    "a display controller on the 8-bit bus (44-pin: RC0-RC7 data, RC8 D/C, RC9 write strobe) with a "
    "panel of the host's resolution unless given; --png saves the panel",
    attach_dcs_bus};
}  // namespace kinds

}  // namespace mxr::bench
