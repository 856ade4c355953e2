/*
 * Turns the text settings of display and camera devices into wired device models. Each attach
 * function takes its settings from DeviceArgs, calls finish() once the last one is taken, then
 * sets pin directions and idle levels through the host and adds the device to the machine. Values
 * refused here end in std::invalid_argument through bad(), before the function makes a pin an
 * input or output itself. The device is added last, when its pins are already in their starting
 * state.
 */
#include "bench/setup/display_kinds.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "bench/engines/machine.hpp"
#include "bench/devices/camera.hpp"
#include "routines/platform/contract/wiring.hpp"
#include "bench/devices/dcs_display.hpp"
#include "bench/host/png_file.hpp"
#include "bench/devices/word_receiver.hpp"

namespace mxr::bench {

namespace {

[[noreturn]] void bad(const std::string& message) { throw std::invalid_argument(message); }

std::string port_pin(char port, unsigned bit) { return "R" + std::string(1, port) + std::to_string(bit); }

// Takes key out of the settings; an absent one gives fallback, which is not checked against the
// range. With low 1 and high 4096, "160" passes while "0", "2.5" and "5000" are refused. A NaN
// would be refused too, as it never equals its own floor.
unsigned whole(DeviceArgs& a, const std::string& key, unsigned fallback, unsigned low, unsigned high) {
  const auto text = a.take_optional(key);
  if (!text) return fallback;
  const double v = parse_number(*text);
  if (v != std::floor(v) || v < low || v > high)
    bad(key + " is a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + *text + "'");
  // The range check has to come first: converting a double that unsigned cannot hold is undefined.
  return static_cast<unsigned>(v);
}

// A panel of width x height, the host's resolution unless given.
std::pair<uint32_t, uint32_t> panel_size(Machine& b, DeviceArgs& a) {
  const uint32_t w = whole(a, "width", b.host().hres(), 1, 4096);
  const uint32_t h = whole(a, "height", b.host().vres(), 1, 4096);
  return {w, h};
}

// Element i is bit i of the port, so the bus has to occupy bits 0 to count - 1.
std::vector<Pin*> bus_pins(Machine& b, char port, unsigned count) {
  std::vector<Pin*> pins;
  for (unsigned i = 0; i < count; ++i) pins.push_back(&b.pin(port_pin(port, i)));
  return pins;
}

}  // namespace

double parse_frequency(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, and all that follows must be exactly the
  // unit: "8MHz" gives 8 x 1e6, but "8 MHz" is refused because the space counts as part of the
  // unit. A scale of 0 marks an unknown unit.
  const std::string unit(end);
  const double scale = unit == "Hz" ? 1 : unit == "kHz" ? 1e3 : unit == "MHz" ? 1e6 : 0;
  if (end == text.c_str() || scale == 0 || !std::isfinite(v) || v <= 0)
    bad("'" + text + "' is no frequency (a number and Hz, kHz or MHz)");
  return v * scale;
}

uint32_t spi_brg_for(const Clock& clock, double hz) {
  // Rounding up keeps SCK at or below hz. With PBCLK 40 MHz and hz 8 MHz, 40 / 16 = 2.5 becomes 3,
  // so BRG is 2 and SCK 6.67 MHz; BRG 1 would give 10 MHz. An hz of half PBCLK or more ends at 0,
  // the fastest setting.
  const double brg = std::ceil(clock.pbclk_hz() / (2 * hz)) - 1;
  if (brg > 0x1FFF) {
    char text[128];
    std::snprintf(text, sizeof text, "SCK cannot be as slow as %g Hz: the slowest at PBCLK %g MHz is %g Hz", hz,
                  clock.pbclk_hz() / 1e6, clock.pbclk_hz() / (2.0 * 0x2000));
    bad(text);
  }
  return brg < 0 ? 0 : static_cast<uint32_t>(brg);
}

Device& attach_dcs_spi(Machine& b, DeviceArgs& a) {
  Pin& cs = a.pin(b, "cs");
  Pin& dc = a.pin(b, "dc");
  const auto [w, h] = panel_size(b, a);
  const auto sck = a.take_optional("sck");
  a.finish();
  // Without an sck setting BRG is 1, which makes SCK a quarter of PBCLK.
  const uint32_t brg = sck ? spi_brg_for(b.clock(), parse_frequency(*sck)) : 1;
  if (&cs == &dc) bad("cs and dc are one pin");
  b.host().open_spi(brg);
  Spi& spi = b.chip().spi1();
  // cs and dc become plain outputs below, so neither may share a pin with the SPI port.
  if (&cs == &spi.sck() || &cs == spi.sdo() || &dc == &spi.sck() || &dc == spi.sdo())
    bad("cs and dc must not be SPI1's SCK (RB14) or SDO (RB13)");
  b.host().make_output(cs, true);  // deselected
  b.host().make_output(dc, true);
  return b.add_device<SpiDcsDisplay>(b.clock(), cs, dc, spi.sck(), *spi.sdo(), w, h);
}

Device& attach_dcs_bus(Machine& b, DeviceArgs& a) {
  namespace bus = wiring::parallel_bus;
  const auto [w, h] = panel_size(b, a);
  a.finish();
  const auto data = bus_pins(b, bus::kPort, bus::kDataBits);
  Pin& dc = b.pin(port_pin(bus::kPort, bus::kDcBit));
  Pin& wr = b.pin(port_pin(bus::kPort, bus::kWrBit));
  // The levels are set before the display exists, so it cannot take these first changes for a
  // write on the bus.
  for (Pin* p : data) b.host().make_output(*p, false);
  b.host().make_output(dc, false);
  b.host().make_output(wr, true);  // the strobe idles high
  return b.add_device<BusDcsDisplay>(b.clock(), data, dc, wr, w, h);
}

Device& attach_word(Machine& b, DeviceArgs& a) {
  a.finish();
  const auto lines = word_bus_pins(b.chip());
  for (Pin* p : lines) b.host().make_output(*p, false);
  return b.add_device<WordReceiver>(b.clock(), lines);
}

Device& attach_camera(Machine& b, DeviceArgs& a) {
  namespace cam = wiring::camera_bus;
  const auto image_path = a.take_optional("image");
  // Without an image the && stops early and leaves width and height in the settings for the two
  // lines below. With one, those lines yield their defaults, which then go unused.
  if (image_path && (a.take_optional("width") || a.take_optional("height"))) bad("an image has its own size");
  const unsigned width = whole(a, "width", 160, 1, 4096);
  const unsigned height = whole(a, "height", 120, 1, 4096);
  const std::string format_name = a.take_optional("format").value_or("rgb565");
  Camera::Format format;
  if (format_name == "rgb565") format = Camera::Format::Rgb565;
  else if (format_name == "rgb565le") format = Camera::Format::Rgb565Low;
  else if (format_name == "yuv422") format = Camera::Format::Yuv422;
  else bad("format is rgb565, rgb565le or yuv422, not '" + format_name + "'");
  const auto pclk = a.take_optional("pclk");
  Camera::Timing t;
  t.hblank = whole(a, "hblank", t.hblank, 0, 1u << 20);
  t.vblank = whole(a, "vblank", t.vblank, 1, 1u << 24);
  const auto lines = a.take_optional("lines");
  const std::string start = a.take_optional("start").value_or("blank");
  if (start != "blank" && start != "frame") bad("start is blank or frame, not '" + start + "'");
  t.start_in_frame = start == "frame";
  if (const auto stall = a.take_optional("stall")) {
    const double n = parse_number(*stall);
    if (n != std::floor(n) || n < 0) bad("stall is a whole number of bytes, not '" + *stall + "'");
    t.stall_after = static_cast<uint64_t>(n);
  }
  a.finish();

  // Without an image this blank surface serves only for its size; the source below paints the
  // lines.
  Surface image = image_path ? read_png(*image_path) : Surface(width, height);
  const bool pattern = !image_path;
  // May differ from the image's height. An image of 120 lines sent with lines=240 appears twice in
  // each frame.
  const double line_count = lines ? parse_number(*lines) : image.height();
  if (line_count != std::floor(line_count) || line_count < 1 || line_count > 4096)
    bad("lines is a whole number from 1 to 4096");
  t.lines = static_cast<unsigned>(line_count);
  t.bytes_per_line = static_cast<unsigned>(Camera::line_of(image, 0, format).size());
  const double hz = pclk ? parse_frequency(*pclk) : 1e6;
  // Rounded to whole cycles, so the clock can differ from the one asked for: SYSCLK 40 MHz and
  // pclk 12 MHz give 1.67, rounded to 2, which is a 10 MHz clock.
  t.half_period_cycles = static_cast<uint64_t>(std::llround(b.clock().sysclk_hz() / (2 * hz)));
  if (t.half_period_cycles == 0) bad("the pixel clock is faster than half of SYSCLK");

  auto source = [image, format, pattern](uint64_t frame, unsigned line) {
    if (!pattern) return Camera::line_of(image, line % image.height(), format);
    Surface row(image.width(), 1);
    for (unsigned x = 0; x < image.width(); ++x)
      row.set_pixel(static_cast<int32_t>(x), 0, Camera::pattern_colour(x, line, frame));
    return Camera::line_of(row, 0, format);
  };
  Pin& sync = b.pin(port_pin(cam::kSyncPort, cam::kSyncBit));
  Pin& valid = b.pin(port_pin(cam::kBusPort, cam::kLineValidBit));
  Pin& clock = b.pin(port_pin(cam::kBusPort, cam::kPixelClockBit));
  const auto data = bus_pins(b, cam::kBusPort, cam::kDataBits);
  for (Pin* p : data) b.host().make_input(*p);
  for (Pin* p : {&sync, &valid, &clock}) b.host().make_input(*p);
  Camera& camera = b.add_device<Camera>(b.clock(), sync, valid, clock, data, t, std::move(source));
  camera.set_format(format);
  return camera;
}

}  // namespace mxr::bench
