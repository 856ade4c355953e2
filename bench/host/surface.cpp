#include "bench/host/surface.hpp"

#include <algorithm>
#include <climits>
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
  // Bresenham's pixels in closed form: along the major axis, step k of D lands on the
  // minor offset (2kd + D) / 2D, d being the minor extent (a tie moves away from the
  // start). Only the steps whose major coordinate can touch the framebuffer are drawn,
  // so far off-screen end points cost nothing.
  const int64_t w = std::max(width, 1);
  const int64_t dx = std::llabs(int64_t{x2} - x1), dy = std::llabs(int64_t{y2} - y1);
  const int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  const bool x_major = dx >= dy;
  const int64_t major_extent = x_major ? dx : dy, minor_extent = x_major ? dy : dx;
  const int64_t start = x_major ? x1 : y1, step = x_major ? sx : sy;
  const int64_t size = x_major ? width_ : height_;
  // Steps whose major coordinate start + step * k lies within [-w, size - 1 + w].
  const int64_t near = step > 0 ? -w - start : start - (size - 1 + w);
  const int64_t far = step > 0 ? size - 1 + w - start : start + w;
  const int64_t first = std::max<int64_t>(near, 0), last = std::min(far, major_extent);
  for (int64_t k = first; k <= last; ++k) {
    const __int128 offset =
        major_extent == 0 ? 0
                          : (__int128{2} * k * minor_extent + major_extent) / (2 * major_extent);
    const int64_t along = start + step * k;
    const int64_t across = (x_major ? y1 : x1) + (x_major ? sy : sx) * static_cast<int64_t>(offset);
    const int64_t x = x_major ? along : across, y = x_major ? across : along;
    if (w == 1) {
      if (x >= 0 && y >= 0 && x < width_ && y < height_)
        set_pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
    } else {
      const int64_t left = x - w / 2, top = y - w / 2;
      fill(static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)),
           static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)),
           static_cast<int32_t>(std::clamp<int64_t>(left + w - 1, INT32_MIN, INT32_MAX)),
           static_cast<int32_t>(std::clamp<int64_t>(top + w - 1, INT32_MIN, INT32_MAX)), colour);
    }
  }
}

}  // namespace mxr::bench
