// The host's drawing surface: a framebuffer of HRes x VRes 24-bit pixels, the fill and
// line routines the host hands out, and a log of every drawing call in order.
#pragma once

#include <cstdint>
#include <vector>

namespace mxr::bench {

struct DrawCall {
  enum class Kind { Fill, Line } kind;
  int32_t x1, y1, x2, y2;
  int32_t width;  // lines only
  uint32_t colour;
  bool operator==(const DrawCall&) const = default;
};

class Surface {
 public:
  Surface(uint32_t width, uint32_t height);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  void resize(uint32_t width, uint32_t height);

  // Fills the rectangle between two corners, inclusive, in either order; clipped.
  void fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
  // A line between the end points inclusive (Bresenham); wider lines as squares per point.
  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, uint32_t colour);

  uint32_t pixel(int32_t x, int32_t y) const;
  void set_pixel(int32_t x, int32_t y, uint32_t colour);
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  void clear(uint32_t colour = 0);

  std::vector<DrawCall>& log() { return log_; }

 private:
  uint32_t width_, height_;
  std::vector<uint32_t> pixels_;
  std::vector<DrawCall> log_;
};

}  // namespace mxr::bench
