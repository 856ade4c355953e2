// Ellipse: the pixels the host is asked to plot, their order and colours, and the display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "tests/graphics/drawing.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class EllipseTest : public OnEngine {
 protected:
  std::vector<Plot> draw(int64_t xm, int64_t ym, int64_t al, int64_t bl, int64_t c, int64_t fc) {
    b().host().surface().log().clear();
    EXPECT_EQ(b().call("Ellipse", host_ints(b(), {xm, ym, al, bl, c, fc})).value, 0u);
    return plots(b().host().surface().log());
  }
  // Each stepping point (x, y), x from -a, mirrored in the order the ring plots them.
  static std::vector<Pixel> mirrored(Pixel centre, const std::vector<Pixel>& steps) {
    std::vector<Pixel> out;
    for (const Pixel s : steps) {
      out.push_back({centre.x - s.x, centre.y + s.y});
      out.push_back({centre.x + s.x, centre.y + s.y});
      out.push_back({centre.x + s.x, centre.y - s.y});
      out.push_back({centre.x - s.x, centre.y - s.y});
    }
    return out;
  }
};

TEST_P(EllipseTest, ARadius3CircleIsItsFiveSteppingPointsMirrored) {
  const std::vector<Plot> p = draw(50, 40, 3, 3, 0x123456, -1);
  EXPECT_THAT(pixels_of(p),
              ElementsAreArray(mirrored({50, 40}, {{-3, 0}, {-3, 1}, {-2, 2}, {-1, 3}, {0, 3}})));
  for (const Plot& q : p) EXPECT_EQ(q.colour, 0x123456u);
}

TEST_P(EllipseTest, AFlatEllipseEndsWithTheTipCompletion) {
  std::vector<Pixel> steps;
  for (int32_t y = 0; y <= 7; ++y) steps.push_back({-1, y});
  steps.push_back({0, 8});
  std::vector<Pixel> expected = mirrored({20, 30}, steps);
  for (int32_t y : {9, 10}) {
    expected.push_back({20, 30 + y});
    expected.push_back({20, 30 - y});
  }
  EXPECT_THAT(pixels_of(draw(20, 30, 1, 10, 7, -1)), ElementsAreArray(expected));
}

TEST_P(EllipseTest, DegenerateAxesGiveSegments) {
  // al = 0: the one ring is the outer one, so the fill colour never shows.
  for (int64_t fc : {int64_t{-1}, int64_t{0x00FF00}}) {
    std::set<Pixel> painted;
    for (const Plot& q : draw(10, 20, 0, 4, 0xFF, fc)) {
      EXPECT_EQ(q.colour, 0xFFu);
      painted.insert(q.at);
    }
    std::set<Pixel> segment;
    for (int32_t y = 16; y <= 24; ++y) segment.insert({10, y});
    EXPECT_EQ(painted, segment) << fc;
  }
  // bl = 0: a horizontal segment; filled, the outer ring covers it last in c.
  const std::vector<Plot> flat = draw(10, 20, 3, 0, 0xFF, 0x00FF00);
  EXPECT_EQ(flat.back().colour, 0xFFu);
  auto& s = b().host().surface();
  for (int32_t x = 5; x <= 15; ++x) EXPECT_EQ(s.pixel(x, 20), x >= 7 && x <= 13 ? 0xFFu : 0u) << x;
  for (const Plot& q : flat) EXPECT_EQ(q.at.y, 20);
}

TEST_P(EllipseTest, ColoursFollowTheRings) {
  // Without a fill the one ring takes c, -1 included; with one, the inner rings take fc.
  for (const Plot& q : draw(30, 30, 4, 3, -1, -1)) EXPECT_EQ(q.colour, 0xFFFFFFFFu);
  const auto colour_changes = [](const std::vector<Plot>& plotted) {
    std::vector<uint32_t> colours;
    for (const Plot& q : plotted)
      if (colours.empty() || colours.back() != q.colour) colours.push_back(q.colour);
    return colours;
  };
  EXPECT_THAT(colour_changes(draw(30, 30, 4, 3, 0xAA, 0xBB)), ElementsAreArray({0xBBu, 0xAAu}));
  // Only a whole -1 means no fill: a low word of ones with a zero high word fills.
  EXPECT_THAT(colour_changes(draw(30, 30, 4, 3, 0xAA, 0xFFFFFFFF)),
              ElementsAreArray({0xFFFFFFFFu, 0xAAu}));
  EXPECT_THAT(draw(30, 30, -1, 3, 0xAA, 0xBB), IsEmpty());  // al negative with a fill
}

TEST_P(EllipseTest, AOneColourFillIsSolid) {
  draw(60, 50, 12, 7, 0x00FF00, 0x00FF00);
  auto& s = b().host().surface();
  std::map<int32_t, std::set<int32_t>> rows;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 120; ++x)
      if (s.pixel(x, y) != 0) {
        EXPECT_EQ(s.pixel(x, y), 0x00FF00u);
        rows[y].insert(x);
      }
  ASSERT_EQ(rows.size(), 15u);  // rows 43 to 57
  for (const auto& [y, xs] : rows) {
    EXPECT_EQ(*xs.rbegin() - *xs.begin() + 1, static_cast<int32_t>(xs.size()))
        << "gap in row " << y;
    EXPECT_EQ(*xs.begin() + *xs.rbegin(), 120) << "row " << y << " is not centred";
  }
  EXPECT_EQ(rows[50].size(), 25u);
}

TEST_P(EllipseTest, EachRingReadsTheHostValuesAfresh) {
  // A fill routine that moves the centre once the first pixel is painted: ring 0 stays
  // where it started, rings 1 and 2 follow the new centre.
  const auto args = host_ints(b(), {10, 20, 2, 3, 0xAA, 0xBB});
  bool moved = false;
  b().host().set_fill_routine(
      b().host().add_service("MovingFill", 5, [&](const bench::CallArgs& a) {
        b().host().surface().log().push_back(
            fill_call(a.int32(0), a.int32(1), a.int32(2), a.int32(3), a.word(4)));
        if (!moved) b().set_int(args[0], 100);
        moved = true;
        return uint64_t{0};
      }));
  b().call("Ellipse", args);
  const std::vector<Plot> p = plots(b().host().surface().log());
  size_t ring0 = 0;
  while (ring0 < p.size() && p[ring0].at.x == 10) ++ring0;
  EXPECT_EQ(ring0, 4u + 2 * 3);  // ring 0: one step of four pixels, then its tips
  for (size_t k = ring0; k < p.size(); ++k) EXPECT_NEAR(p[k].at.x, 100, 2) << p[k];
  EXPECT_EQ(p.back().colour, 0xAAu);
}

// Every pixel within 0.75 pixels of the ideal ellipse, and each ring a chain of neighbours:
// what a wrapped error term would break.
void expect_on_the_ellipse(const std::vector<Plot>& plotted, Pixel centre, double a, double b) {
  ASSERT_FALSE(plotted.empty());
  for (size_t i = 0; i < plotted.size(); ++i) {
    const double x = plotted[i].at.x - centre.x, y = plotted[i].at.y - centre.y;
    const double f = x * x / (a * a) + y * y / (b * b) - 1;
    const double gradient = 2 * std::hypot(x / (a * a), y / (b * b));
    ASSERT_LE(std::abs(f) / gradient, 0.75) << "pixel " << i << " " << plotted[i].at;
    if (i >= 4 && i % 4 == 0) {
      const Pixel p = plotted[i].at, q = plotted[i - 4].at;
      ASSERT_LE(std::max(std::abs(p.x - q.x), std::abs(p.y - q.y)), 1) << "step " << i / 4;
    }
  }
}

TEST_P(EllipseTest, LargeSemiAxesUseExactErrorTerms) {
  // 717 is the largest circle whose terms fit 32 bits; the others need 64.
  for (const auto& [a, bl] : {std::pair{717, 717}, std::pair{2000, 1500}, std::pair{300, 5000}}) {
    expect_on_the_ellipse(draw(0, 0, a, bl, 1, -1), {0, 0}, a, bl);
  }
}

TEST_P(EllipseTest, AxesBeyondTheExactRangeDrawNothing) {
  EXPECT_THAT(draw(0, 0, 1 << 20, 5, 1, -1), IsEmpty());
  EXPECT_THAT(draw(0, 0, 5, -(1 << 20), 1, -1), IsEmpty());
  EXPECT_THAT(draw(0, 0, (int64_t{1} << 32) + 3, 5, 1, -1), IsEmpty());  // al beyond 32 bits
  EXPECT_THAT(draw(0, 0, 3, (int64_t{1} << 32) + 3, 1, -1),              // bl: the low word
              ElementsAreArray(draw(0, 0, 3, 3, 1, -1)));
  // A negative al is within the range: without a fill its one ring is stepped from
  // x = 3, which ends the stepping at once, and its tips are drawn.
  EXPECT_THAT(pixels_of(draw(0, 0, -3, 2, 1, -1)),
              ElementsAreArray(std::vector<Pixel>{
                  {-3, 0}, {3, 0}, {3, 0}, {-3, 0}, {0, 1}, {0, -1}, {0, 2}, {0, -2}}));
}

MXR_ON_EVERY_ENGINE(EllipseTest);

}  // namespace
}  // namespace mxr::test
