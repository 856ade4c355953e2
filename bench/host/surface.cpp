#include "surface.hpp"

#include <algorithm>
#include <cstdlib>

namespace mxr::bench {

Surface::Surface(uint32_t width, uint32_t height) { resize(width, height); }

void Surface::resize(uint32_t width, uint32_t height) {
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, 0);
}

void Surface::clear(uint32_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

uint32_t Surface::pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= static_cast<int32_t>(width_) || y >= static_cast<int32_t>(height_))
    return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Surface::set_pixel(int32_t x, int32_t y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= static_cast<int32_t>(width_) || y >= static_cast<int32_t>(height_))
    return;
  pixels_[static_cast<size_t>(y) * width_ + x] = colour & 0xFFFFFF;
}

void Surface::fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  const int64_t left = std::max<int64_t>(std::min(x1, x2), 0);
  const int64_t right = std::min<int64_t>(std::max(x1, x2), int64_t{width_} - 1);
  const int64_t top = std::max<int64_t>(std::min(y1, y2), 0);
  const int64_t bottom = std::min<int64_t>(std::max(y1, y2), int64_t{height_} - 1);
  for (int64_t y = top; y <= bottom; ++y)
    for (int64_t x = left; x <= right; ++x)
      pixels_[static_cast<size_t>(y) * width_ + x] = colour & 0xFFFFFF;
}

void Surface::line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, uint32_t colour) {
  const int64_t dx = std::llabs(int64_t{x2} - x1), dy = -std::llabs(int64_t{y2} - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = x1, y = y1;
  const int32_t w = std::max(width, 1);
  // The walk moves monotonically toward the end point, so a line that misses the
  // framebuffer, or the rest of one that has left it, needs no walking.
  const auto beyond = [w](int64_t v, int step, uint32_t size) {
    return step > 0 ? v - w >= int64_t{size} : v + w < 0;
  };
  if (beyond(x1, sx, width_) || beyond(x2, -sx, width_) || beyond(y1, sy, height_) ||
      beyond(y2, -sy, height_))
    return;
  for (;;) {
    if (beyond(x, sx, width_) || beyond(y, sy, height_)) break;
    if (w == 1)
      set_pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
    else
      fill(static_cast<int32_t>(x - w / 2), static_cast<int32_t>(y - w / 2),
           static_cast<int32_t>(x - w / 2 + w - 1), static_cast<int32_t>(y - w / 2 + w - 1),
           colour);
    if (x == x2 && y == y2) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace mxr::bench
