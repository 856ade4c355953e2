// Ellipse with semi-axes of either sign, centres at the ends of the 32-bit range and
// colours whose high words are set, each call checked pixel by pixel, in order, against
// a model of the ring stepping (error terms exact, pixel coordinates wrapping at 32 bits).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/graphics/drawing.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::DrawCall;

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// One ring's pixels in plotting order: the stepping, then the tip completion.
void model_ring(int32_t xm, int32_t ym, int64_t a, int64_t b, uint32_t col, std::vector<DrawCall>& out) {
  const auto plot = [&](int64_t px, int64_t py) { out.push_back(fill_call(wrap(px), wrap(py), wrap(px), wrap(py), col)); };
  int64_t x = -a, y = 0;
  int64_t dx = (1 + 2 * x) * b * b, dy = x * x, err = dx + dy;
  do {
    plot(xm - x, ym + y);
    plot(xm + x, ym + y);
    plot(xm + x, ym - y);
    plot(xm - x, ym - y);
    const int64_t e2 = 2 * err;
    if (e2 >= dx) {
      x += 1;
      dx += 2 * b * b;
      err += dx;
    }
    if (e2 <= dy) {
      y += 1;
      dy += 2 * a * a;
      err += dy;
    }
  } while (x <= 0);
  while (y < b) {
    y += 1;
    plot(xm, ym + y);
    plot(xm, ym - y);
  }
}

std::vector<DrawCall> model_ellipse(int64_t xml, int64_t yml, int64_t al, int64_t bl, int64_t c, int64_t fc) {
  std::vector<DrawCall> out;
  // The ring counter is 32-bit and compared with the whole al: one outside the 32-bit
  // range is a call that draws nothing.
  if (al != wrap(al)) return out;
  const int32_t a = wrap(al), b = wrap(bl);
  for (int64_t i = fc == -1 ? a : 0; i <= a; ++i)
    model_ring(wrap(xml), wrap(yml), i, b, static_cast<uint32_t>(i == a ? c : fc), out);
  return out;
}

class EllipseEdges : public OnEngine {};

TEST_P(EllipseEdges, RingsOfAnySignAndPlaceMatchTheModel) {
  struct Case {
    int64_t xml, yml, al, bl, c, fc;
  };
  std::vector<Case> cases{
      {10, 10, -3, 2, 5, -1},                // a negative semi-axis, no fill: one ring
      {10, 10, 3, -2, 5, -1},                // negative height
      {10, 10, -4, -4, 5, -1},
      {10, 10, -2, 3, 5, 6},                 // negative al with a fill: nothing
      {10, 10, 0, 0, 5, 6},                  // one pixel, four times
      {10, 10, 0, -3, 5, 6},
      {INT_MAX, INT_MIN, 4, 3, 5, 6},        // pixels wrap across the range's ends
      {INT_MIN, INT_MAX, 3, 5, 5, -1},
      {(int64_t{7} << 32) | 20, (int64_t{-1} << 32) | 9, 3, (int64_t{9} << 32) | 2, 1, 2},  // low words
      {0, 0, (int64_t{1} << 32) | 3, 2, 1, 2},  // al past the 32-bit range: nothing
      {0, 0, 3, 3, (int64_t{1} << 32) | 7, 0xFFFFFFFF},  // only a full -1 means no fill
      {0, 0, 2, 2, -1, (int64_t{1} << 32) - 1},
      {0, 0, 1, 40, 3, 4},                   // flat: long tips
      {0, 0, 40, 1, 3, 4},
      {5, 5, 717, 1, 3, -1},                 // the largest axes 32-bit stepping keeps exact
      {5, 5, 900, 2, 3, -1},                 // past them: exact terms
  };
  std::mt19937 rng(22);
  for (int k = 0; k < 30; ++k)
    cases.push_back({static_cast<int32_t>(rng()), static_cast<int32_t>(rng()), static_cast<int>(rng() % 25) - 4,
                     static_cast<int>(rng() % 25) - 4, static_cast<int32_t>(rng()),
                     rng() % 2 ? int64_t{-1} : static_cast<int64_t>(rng())});
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.xml) + "," + std::to_string(c.yml) + " " + std::to_string(c.al) +
                              "x" + std::to_string(c.bl) + " c " + std::to_string(c.c) + " fc " + std::to_string(c.fc);
    b().host().surface().log().clear();
    const bench::CallRecord r =
        b().call("Ellipse", {Value::integer(c.xml), Value::integer(c.yml), Value::integer(c.al), Value::integer(c.bl),
                             Value::integer(c.c), Value::integer(c.fc)});
    ASSERT_FALSE(r.fault.has_value()) << where << ": " << r.fault->report();
    EXPECT_EQ(b().host().surface().log(), model_ellipse(c.xml, c.yml, c.al, c.bl, c.c, c.fc)) << where;
  }
}

MXR_ON_EVERY_ENGINE(EllipseEdges);

}  // namespace
}  // namespace mxr::test
