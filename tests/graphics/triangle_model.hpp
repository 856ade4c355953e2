// A model of the triangle fill written from its description, for the suites that check
// the routines' runs against it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/graphics/drawing.hpp"

namespace mxr::test {

using Vertices = std::array<Pixel, 3>;

// The runs of a fill as row-by-row division defines them: the vertices sorted by row with
// three compare-exchange steps, then per row each end is its edge's start x plus the
// accumulated numerator divided by the edge's height, every sum and product wrapped at
// 32 bits and every quotient truncated toward zero. Rows are counted in 64 bits, so a
// fill that ends on the last row of the 32-bit range ends here too.
inline std::vector<bench::DrawCall> divided_runs(Vertices v, uint32_t colour) {
  const auto wrap = [](int64_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n)); };
  const auto sub = [&](int32_t a, int32_t b) { return wrap(int64_t{a} - b); };
  for (const auto& [i, j] : {std::pair{0, 1}, {1, 2}, {0, 1}})
    if (v[j].y < v[i].y) std::swap(v[i], v[j]);
  const auto [x0, y0] = v[0];
  const auto [x1, y1] = v[1];
  const auto [x2, y2] = v[2];
  std::vector<bench::DrawCall> out;
  const auto row = [&](int32_t a, int32_t b, int64_t y) {
    if (b < a) std::swap(a, b);
    out.push_back(fill_call(a, static_cast<int32_t>(y), b, static_cast<int32_t>(y), colour));
  };
  if (y0 == y2) {
    row(std::min({x0, x1, x2}), std::max({x0, x1, x2}), y0);
    return out;
  }
  const int32_t dx01 = sub(x1, x0), dy01 = sub(y1, y0), dx02 = sub(x2, x0), dy02 = sub(y2, y0);
  const int32_t dx12 = sub(x2, x1), dy12 = sub(y2, y1);
  const int64_t last = y1 == y2 ? y1 : int64_t{y1} - 1;
  int32_t sa = 0, sb = 0;
  int64_t y = y0;
  for (; y <= last; ++y) {
    row(wrap(int64_t{x0} + sa / dy01), wrap(int64_t{x0} + sb / dy02), y);
    sa = wrap(int64_t{sa} + dx01);
    sb = wrap(int64_t{sb} + dx02);
  }
  sa = wrap(int64_t{dx12} * (y - y1));
  sb = wrap(int64_t{dx02} * (y - y0));
  for (; y <= y2; ++y) {
    row(wrap(int64_t{x1} + sa / dy12), wrap(int64_t{x0} + sb / dy02), y);
    sa = wrap(int64_t{sa} + dx12);
    sb = wrap(int64_t{sb} + dx02);
  }
  return out;
}

}  // namespace mxr::test
