// A camera with an 8-bit parallel output (wiring::camera_bus): frame sync on RA0, low for
// the whole frame; line valid on RC8, high while a line's bytes come out; a free-running
// pixel clock on RC9; the byte on RC0 to RC7.
//
// Timing, in pixel clock periods: each byte is put out, and line valid and the frame sync
// change, at a falling edge of the pixel clock (the receiver reads the byte after that
// edge or samples it on the next rising one). A real camera's outputs each settle with
// a delay of their own after that edge: `data_delay_cycles` lets the byte settle later
// than line valid, so a receiver that takes the byte from the read that first sees line
// valid high can catch the byte before. A frame is `vblank` periods with the sync high,
// `hblank` periods with it low before the first line, then each line: its bytes, one per
// period, with line valid high, followed by `hblank` periods with it low. Then the sync
// rises for the next frame. Frames repeat, counted from 0.
//
// The camera starts at the beginning of a frame's sync-high blank, or (start_in_frame)
// in the middle of the first line of frame 0, as if it had been running. A camera told
// to stall stops after that many bytes since it started: every line keeps its level.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/devices/device.hpp"
#include "bench/host/surface.hpp"

namespace mxr::bench {

class Camera : public Device {
 public:
  // The bytes of one line of one frame.
  using LineSource = std::function<std::vector<uint8_t>(uint64_t frame, unsigned line)>;
  struct Timing {
    uint64_t half_period_cycles = 20;  // of the pixel clock, in SYSCLK cycles (1 MHz at 40 MHz)
    unsigned hblank = 16;              // periods
    unsigned vblank = 64;              // periods
    unsigned lines = 2;
    unsigned bytes_per_line = 4;
    bool start_in_frame = false;
    std::optional<uint64_t> stall_after{};  // bytes
    uint64_t data_delay_cycles = 0;       // the byte after the edge, less than a half period
  };
  // data: RC0 to RC7.
  Camera(Clock& clock, Pin& sync, Pin& line_valid, Pin& pixel_clock, const std::vector<Pin*>& data,
         Timing timing, LineSource source);
  std::string_view kind() const override { return "camera"; }
  // The frame under way, the bytes sent and whether it stalled.
  std::vector<std::string> report() const override;

  // Frames begun so far (the one under way included) and bytes put out.
  uint64_t frames() const { return frame_; }
  uint64_t bytes_sent() const { return sent_; }
  bool stalled() const { return stalled_; }
  const Timing& timing() const { return timing_; }

  // Byte formats for an image: RGB565 high byte first or low byte first, and YUV 4:2:2
  // (Y0 U Y1 V for each two pixels, BT.601).
  enum class Format { Rgb565, Rgb565Low, Yuv422 };
  static std::vector<uint8_t> line_of(const Surface& image, unsigned row, Format format);
  // The built-in test pattern: colour bars across, shaded down, changing with the frame.
  static uint32_t pattern_colour(unsigned x, unsigned y, uint64_t frame);
  // Bytes in a format as the image they hold, `width` pixels (two bytes each) a row; a
  // last row cut short is black where its bytes are missing.
  static Surface image_of(std::span<const uint8_t> bytes, unsigned width, Format format);

  // The format its lines are in, when it was told (a camera of the device catalog is).
  void set_format(Format format) { format_ = format; }
  std::optional<Format> format() const { return format_; }
  const Camera* camera() const override { return this; }
  // The image a frame shows, from its lines' bytes; nothing without a format.
  std::optional<Surface> frame_image(uint64_t frame) const;
  // The last frame whose sync-low part has ended, if one has.
  std::optional<uint64_t> last_frame_shown() const { return last_shown_; }
  // Each frame's sync-low part and each line's valid time.
  std::vector<DecodedItem> decoded() const override { return decoded_; }

 private:
  std::optional<uint64_t> half_period(uint64_t now);
  void falling_edge();
  void put_byte(uint8_t byte);

  Pin& sync_;
  Pin& line_valid_;
  Pin& pixel_clock_;
  std::vector<Pin*> data_;
  Timing timing_;
  LineSource source_;
  uint64_t frame_periods_;
  uint64_t period_ = 0;  // within the frame
  uint64_t frame_ = 0;
  uint64_t sent_ = 0;
  bool clock_high_ = true;
  bool stalled_ = false;
  std::vector<uint8_t> line_;
  unsigned line_index_ = ~0u;
  std::optional<Format> format_;
  std::optional<uint64_t> last_shown_;
  uint64_t frame_began_ = 0, line_began_ = 0;
  std::vector<DecodedItem> decoded_;
};

}  // namespace mxr::bench
