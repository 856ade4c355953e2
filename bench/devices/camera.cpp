/*
 * Plays a parallel camera on the pins and converts pictures to and from its byte formats.
 * half_period() toggles the pixel clock and returns the time of its next call; on a falling edge
 * falling_edge() advances a count of clock periods through the frame, from which sync, line valid
 * and the data byte follow. Bytes come a line at a time from the source function, which
 * attach_camera() builds from an image or the test pattern with line_of(). image_of() and
 * frame_image() go the other way, to show a frame as a picture.
 */
#include "bench/devices/camera.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"
#include "bench/host/png_file.hpp"
#include "routines/platform/contract/wiring.hpp"

namespace mxr::bench {

// A frame is the vertical blanking, one horizontal blanking, then the lines, each followed by its
// own horizontal blanking, all in pixel clock periods. With 64, 16 and 120 lines of 320 bytes that
// is 64 + 16 + 120 x 336 = 40400 periods.
Camera::Camera(Clock& clock, Pin& sync, Pin& line_valid, Pin& pixel_clock, const std::vector<Pin*>& data,
               Timing timing, LineSource source)
    : Device(clock), sync_(sync), line_valid_(line_valid), pixel_clock_(pixel_clock), data_(data),
      timing_(timing), source_(std::move(source)),
      frame_periods_(uint64_t{timing.vblank} + timing.hblank +
                     uint64_t{timing.lines} * (timing.bytes_per_line + timing.hblank)) {
  // With 0 the next half period would fall on the same cycle and time would never move on.
  if (timing_.half_period_cycles == 0) timing_.half_period_cycles = 1;
  wire("vsync", sync);
  wire("href", line_valid);
  wire("pclk", pixel_clock);
  for (size_t i = 0; i < data_.size(); ++i) wire("d" + std::to_string(i), *data_[i]);
  if (timing_.start_in_frame) period_ = uint64_t{timing_.vblank} + timing_.hblank + timing_.bytes_per_line / 2;
  frame_began_ = now();
  drive(pixel_clock_, Drive::High);
  // The lines as they stood before the first falling edge.
  drive(sync_, timing_.start_in_frame ? Drive::Low : Drive::High);
  drive(line_valid_, timing_.start_in_frame ? Drive::High : Drive::Low);
  for (Pin* d : data_) drive(*d, Drive::Low);
  at(now() + timing_.half_period_cycles, [this](uint64_t t) { return half_period(t); });
}

std::optional<uint64_t> Camera::half_period(uint64_t now) {
  if (clock_high_) {
    // The stall is looked for only before a falling edge, so the clock stops high and the last
    // byte stays on the data lines; a stall_after of 0 stops it before the first byte.
    if (timing_.stall_after && sent_ >= *timing_.stall_after) {
      stalled_ = true;
      return std::nullopt;  // every line stays as it is
    }
    // Data change after the falling edge, which leaves them settled by the rising edge half a
    // period later as long as data_delay_cycles is shorter than that.
    drive(pixel_clock_, Drive::Low);
    falling_edge();
  } else {
    drive(pixel_clock_, Drive::High);
  }
  clock_high_ = !clock_high_;
  return now + timing_.half_period_cycles;
}

void Camera::falling_edge() {
  // The wrap waits for the falling edge after the last period, so the finished frame is noted as
  // ending when the next one's blanking begins.
  if (period_ == frame_periods_) {
    decoded_.push_back({"frames", frame_began_, now(), "frame " + std::to_string(frame_)});
    last_shown_ = frame_;
    period_ = 0;
    ++frame_;
  }
  const uint64_t p = period_++;
  const uint64_t first_line = uint64_t{timing_.vblank} + timing_.hblank;
  drive(sync_, p < timing_.vblank ? Drive::High : Drive::Low);
  if (p == timing_.vblank) frame_began_ = now();
  bool valid = false;
  if (p >= first_line) {
    const uint64_t stride = uint64_t{timing_.bytes_per_line} + timing_.hblank;
    const unsigned line = static_cast<unsigned>((p - first_line) / stride);
    const unsigned k = static_cast<unsigned>((p - first_line) % stride);
    if (k == 0) line_began_ = now();
    if (k + 1 == timing_.bytes_per_line)  // to the end of the last byte's period
      decoded_.push_back({"lines", line_began_, now() + 2 * timing_.half_period_cycles, "line " + std::to_string(line)});
    if (k < timing_.bytes_per_line) {
      valid = true;
      // The line number is compared too because a start in mid-frame can first come here with k
      // above 0.
      if (line != line_index_ || k == 0) {
        line_ = source_(frame_, line);
        // A line too short from the source is filled with zeros and one too long is cut, so
        // line_[k] stays in range.
        line_.resize(timing_.bytes_per_line);
        line_index_ = line;
      }
      const uint8_t byte = line_[k];
      if (timing_.data_delay_cycles == 0)
        put_byte(byte);
      else
        at(now() + timing_.data_delay_cycles, [this, byte](uint64_t) -> std::optional<uint64_t> {
          // The callback holds its own copy of the byte, since line_ may hold another line by the
          // time it runs.
          put_byte(byte);
          return std::nullopt;
        });
      ++sent_;
    }
  }
  drive(line_valid_, valid ? Drive::High : Drive::Low);
}

void Camera::put_byte(uint8_t byte) {
  for (size_t i = 0; i < data_.size(); ++i) drive(*data_[i], (byte >> i) & 1 ? Drive::High : Drive::Low);
}

std::vector<std::string> Camera::report() const {
  return {"camera: frame " + std::to_string(frame_) + " under way, " + std::to_string(sent_) + " bytes sent" +
          (stalled_ ? ", stalled" : "")};
}

std::vector<uint8_t> Camera::line_of(const Surface& image, unsigned row, Format format) {
  std::vector<uint8_t> bytes;
  const auto channels = [&](unsigned x) {
    const uint32_t c = image.pixel(static_cast<int32_t>(x), static_cast<int32_t>(row));
    return std::array<int, 3>{static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                              static_cast<int>(c & 0xFF)};
  };
  const unsigned width = image.width();
  // A pair of pixels becomes Y0 U Y1 V, with U and V taken from the pair's mean colour. An odd
  // width pairs the last column with itself, so 5 pixels give 12 bytes. White gives Y = 16 + 219 =
  // 235 and U = V = 128.
  if (format == Format::Yuv422) {
    for (unsigned x = 0; x < width; x += 2) {
      const auto a = channels(x), b = channels(std::min(x + 1, width - 1));
      const auto y = [](const std::array<int, 3>& c) { return 16 + ((66 * c[0] + 129 * c[1] + 25 * c[2] + 128) >> 8); };
      const int r = (a[0] + b[0]) / 2, g = (a[1] + b[1]) / 2, bl = (a[2] + b[2]) / 2;
      const int u = 128 + ((-38 * r - 74 * g + 112 * bl + 128) >> 8);
      const int v = 128 + ((112 * r - 94 * g - 18 * bl + 128) >> 8);
      for (int value : {y(a), u, y(b), v}) bytes.push_back(static_cast<uint8_t>(std::clamp(value, 0, 255)));
    }
    return bytes;
  }
  for (unsigned x = 0; x < width; ++x) {
    const auto c = channels(x);
    const uint32_t v = (uint32_t(c[0]) & 0xF8) << 8 | (uint32_t(c[1]) & 0xFC) << 3 | uint32_t(c[2]) >> 3;
    const uint8_t high = static_cast<uint8_t>(v >> 8), low = static_cast<uint8_t>(v);
    bytes.push_back(format == Format::Rgb565 ? high : low);
    bytes.push_back(format == Format::Rgb565 ? low : high);
  }
  return bytes;
}

// The width must not be 0. An incomplete last row counts as a row, an empty span still gives a
// picture of one row, and an odd last byte is dropped.
Surface Camera::image_of(std::span<const uint8_t> bytes, unsigned width, Format format) {
  const size_t pixels = bytes.size() / 2;
  const unsigned rows = static_cast<unsigned>((pixels + width - 1) / width);
  Surface image(width, std::max(rows, 1u));
  const auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  for (size_t i = 0; i < pixels; ++i) {
    uint32_t colour = 0;
    if (format == Format::Yuv422) {  // Y0 U Y1 V: the pair's own Y, their shared U and V
      // Pixel 5 belongs to the group at byte 8 and has its Y at byte 10; a group cut short ends
      // the decoding there.
      const size_t pair = i / 2 * 4;
      if (pair + 3 >= bytes.size()) break;
      const int y = bytes[pair + (i % 2) * 2] - 16, u = bytes[pair + 1] - 128, v = bytes[pair + 3] - 128;
      colour = clamp((298 * y + 409 * v + 128) >> 8) << 16 | clamp((298 * y - 100 * u - 208 * v + 128) >> 8) << 8 |
               clamp((298 * y + 516 * u + 128) >> 8);
    } else {
      const uint8_t first = bytes[2 * i], second = bytes[2 * i + 1];
      const uint32_t v = format == Format::Rgb565 ? uint32_t{first} << 8 | second : uint32_t{second} << 8 | first;
      const uint32_t r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
      // The top bits are repeated at the bottom so that full scale stays full: 31 becomes 248 | 7
      // = 255.
      colour = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    image.set_pixel(static_cast<int32_t>(i % width), static_cast<int32_t>(i / width), colour);
  }
  return image;
}

// The frame is asked of the source again, not kept from what was sent, so the picture matches only
// if the source gives the same bytes for the same frame and line. Without a format there is no
// picture.
std::optional<Surface> Camera::frame_image(uint64_t frame) const {
  if (!format_) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (unsigned line = 0; line < timing_.lines; ++line) {
    std::vector<uint8_t> l = source_(frame, line);
    l.resize(timing_.bytes_per_line);
    bytes.insert(bytes.end(), l.begin(), l.end());
  }
  return image_of(bytes, std::max(timing_.bytes_per_line / 2, 1u), *format_);
}

uint32_t Camera::pattern_colour(unsigned x, unsigned y, uint64_t frame) {
  // x = 45 in frame 1 gives bar 2 + 1 = 3, red and green; the colours move by one bar a frame and
  // come round after eight.
  const unsigned bar = (x / 20 + static_cast<unsigned>(frame)) & 7;  // eight bars of 20 columns
  const uint32_t level = 255 - (y & 0x7F);
  return ((bar & 1) ? level << 16 : 0) | ((bar & 2) ? level << 8 : 0) | ((bar & 4) ? level : 0);
}

// The kind `camera`.
namespace {

Device& attach_camera(Machine& b, DeviceArgs& a) {
  namespace cam = wiring::camera_bus;
  const auto image_path = a.take_optional("image");
  if (image_path && (a.take_optional("width") || a.take_optional("height"))) refuse("an image has its own size");
  const unsigned width = a.whole_in("width", 160, 1, 4096);
  const unsigned height = a.whole_in("height", 120, 1, 4096);
  const std::string format_name = a.take_optional("format").value_or("rgb565");
  Camera::Format format;
  if (format_name == "rgb565") format = Camera::Format::Rgb565;
  else if (format_name == "rgb565le") format = Camera::Format::Rgb565Low;
  else if (format_name == "yuv422") format = Camera::Format::Yuv422;
  else refuse("format is rgb565, rgb565le or yuv422, not '" + format_name + "'");
  const auto pclk = a.take_optional("pclk");
  Camera::Timing t;
  t.hblank = a.whole_in("hblank", t.hblank, 0, 1u << 20);
  t.vblank = a.whole_in("vblank", t.vblank, 1, 1u << 24);
  const auto lines = a.take_optional("lines");
  const std::string start = a.take_optional("start").value_or("blank");
  if (start != "blank" && start != "frame") refuse("start is blank or frame, not '" + start + "'");
  t.start_in_frame = start == "frame";
  if (const auto stall = a.take_optional("stall")) {
    const double n = parse_number(*stall);
    if (n != std::floor(n) || n < 0) refuse("stall is a whole number of bytes, not '" + *stall + "'");
    t.stall_after = static_cast<uint64_t>(n);
  }
  a.finish();

  Surface image = image_path ? read_png(*image_path) : Surface(width, height);
  const bool pattern = !image_path;
  const double line_count = lines ? parse_number(*lines) : image.height();
  if (line_count != std::floor(line_count) || line_count < 1 || line_count > 4096)
    refuse("lines is a whole number from 1 to 4096");
  t.lines = static_cast<unsigned>(line_count);
  // Measured on a real row, as yuv422 fills an odd width up to a whole pair.
  t.bytes_per_line = static_cast<unsigned>(Camera::line_of(image, 0, format).size());
  const double hz = pclk ? parse_frequency(*pclk) : 1e6;
  // At a SYSCLK of 40 MHz a 1 MHz pixel clock gives 20 cycles; 3 MHz gives 6.67, rounded to 7, so
  // the clock on the pin is about 2.86 MHz.
  t.half_period_cycles = static_cast<uint64_t>(std::llround(b.clock().sysclk_hz() / (2 * hz)));
  if (t.half_period_cycles == 0) refuse("the pixel clock is faster than half of SYSCLK");

  auto source = [image, format, pattern](uint64_t frame, unsigned line) {
    if (!pattern) return Camera::line_of(image, line % image.height(), format);
    Surface row(image.width(), 1);
    for (unsigned x = 0; x < image.width(); ++x)
      row.set_pixel(static_cast<int32_t>(x), 0, Camera::pattern_colour(x, line, frame));
    return Camera::line_of(row, 0, format);
  };
  Pin& sync = port_pin(b, cam::kSyncPort, cam::kSyncBit);
  Pin& valid = port_pin(b, cam::kBusPort, cam::kLineValidBit);
  Pin& clock = port_pin(b, cam::kBusPort, cam::kPixelClockBit);
  const auto data = port_pins(b, cam::kBusPort, cam::kDataBits);
  // The pins are made inputs before the camera is built, because its constructor drives them
  // straight away.
  for (Pin* p : data) b.host().make_input(*p);
  for (Pin* p : {&sync, &valid, &clock}) b.host().make_input(*p);
  Camera& camera = b.add_device<Camera>(b.clock(), sync, valid, clock, data, t, std::move(source));
  camera.set_format(format);
  return camera;
}

}  // namespace

namespace kinds {
extern const DeviceKind camera{
    "camera",
    "[image=FILE.png|width=N,height=N][,format=rgb565|rgb565le|yuv422][,pclk=FREQ][,hblank=N][,vblank=N]"
    "[,lines=N][,start=blank|frame][,stall=N]",
    "camera:pclk=500kHz,format=rgb565",
    "a camera on RA0 (frame sync), RC8 (line valid), RC9 (pixel clock), RC0-RC7 (44-pin): an image or a "
    "test pattern (160 x 120 unless given), pixel clock 1MHz unless given, hblank and vblank in pixel clock "
    "periods (16, 64), lines of the image per frame; start=frame starts in the middle of a frame; "
    "stall=N stops after N bytes",
    attach_camera};
}  // namespace kinds

}  // namespace mxr::bench
