// What the graphics suites read back: host integers to pass, and the drawing calls and
// pixels the host saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "bench/bench.hpp"

namespace mxr::bench {

inline std::ostream& operator<<(std::ostream& os, const DrawCall& c) {
  return os << (c.kind == DrawCall::Kind::Fill ? "fill" : "line") << "(" << c.x1 << ", " << c.y1
            << ", " << c.x2 << ", " << c.y2 << ", w" << c.width << ", 0x" << std::hex << c.colour
            << std::dec << ")";
}

}  // namespace mxr::bench

namespace mxr::test {

struct Pixel {
  int32_t x, y;
  auto operator<=>(const Pixel&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

// A host integer for each value, in order.
inline std::vector<bench::HostValue> host_ints(bench::Bench& b,
                                               std::initializer_list<int64_t> values) {
  std::vector<bench::HostValue> v;
  for (int64_t x : values) v.push_back(b.new_int(x));
  return v;
}

inline bench::DrawCall fill_call(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  return {bench::DrawCall::Kind::Fill, x1, y1, x2, y2, 0, colour};
}
inline bench::DrawCall line_call(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  return {bench::DrawCall::Kind::Line, x1, y1, x2, y2, 1, colour};
}
// A pixel painted by a one-pixel fill, with its colour.
struct Plot {
  Pixel at;
  uint32_t colour;
  bool operator==(const Plot&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Plot& p) {
  return os << p.at << " 0x" << std::hex << p.colour << std::dec;
}

// The log's calls as one-pixel fills, in order; fails the test on any other call.
inline std::vector<Plot> plots(const std::vector<bench::DrawCall>& log) {
  std::vector<Plot> out;
  for (const auto& c : log) {
    EXPECT_TRUE(c.kind == bench::DrawCall::Kind::Fill && c.x1 == c.x2 && c.y1 == c.y2)
        << "not a one-pixel fill: " << c;
    out.push_back({{c.x1, c.y1}, c.colour});
  }
  return out;
}

inline std::vector<Pixel> pixels_of(const std::vector<Plot>& plotted) {
  std::vector<Pixel> out;
  for (const auto& p : plotted) out.push_back(p.at);
  return out;
}

}  // namespace mxr::test
