// The wide anti-aliased line: pixels and their colours, the shade reports in max, min
// and on the console, and the error scale handed to the float services.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/graphics/drawing.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using ::testing::ElementsAreArray;

struct Drawn {
  std::vector<Plot> plots;
  int64_t result, max, min;
  std::string console;
};

class WideLine : public OnEngine {
 protected:
  Drawn draw(Pixel from, Pixel to, int64_t width, int64_t fc, int64_t bc, int64_t max = 77,
             int64_t min = -77) {
    const auto args = host_ints(b(), {from.x, from.y, to.x, to.y, width, fc, bc, max, min});
    b().host().surface().log().clear();
    b().host().calls().clear();
    b().host().console().clear();
    const int64_t r = b().call("WideBlackLine", args).signed_value();
    return {plots(b().host().surface().log()), r, b().int_at(args[7]), b().int_at(args[8]),
            b().host().console()};
  }
  // The first operand of the first FloatMul: with one colour there are no shades, so it
  // is the run test's ed * wd.
  float error_scale() {
    for (const auto& c : b().host().calls())
      if (c.name == "FloatMul") return std::bit_cast<float>(c.args[0]);
    return 0;
  }
};

TEST_P(WideLine, ASinglePointPaintsOnePixel) {
  const Drawn d = draw({5, 6}, {5, 6}, 1, 0xFFFFFF, 0);
  // Shade 0 (within wd - 1 = 0 of the line): bytes 0 and 2 get 0, byte 1 gets 4.
  EXPECT_THAT(d.plots, ElementsAreArray({Plot{{5, 6}, 0x000400}}));
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.max, 0);
  EXPECT_EQ(d.min, 1000);
  EXPECT_EQ(d.console, "");
  EXPECT_EQ(draw({5, 6}, {5, 6}, 1, 3, 3).plots.size(), 1u);
  EXPECT_EQ(error_scale(), 1.0f);
}

TEST_P(WideLine, ShadesAndRunTestsCallTheFloatServicesInTheStatedOrder) {
  draw({5, 6}, {5, 6}, 3, 0xFFFFFF, 0);
  const auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  using Call = std::pair<std::string, std::vector<uint32_t>>;
  const std::vector<Call> expected{
      // wd = (3 + 1) / 2; ed = 1 for a single point.
      {"IntToFloat", {3, 0}},
      {"IntToFloat", {1, 0}},
      {"FloatAdd", {f(3), f(1)}},
      {"IntToFloat", {2, 0}},
      {"FloatDiv", {f(4), f(2)}},
      {"IntToFloat", {1, 0}},
      // The main pixel's shade for m = 0: 255 x ((0 / ed + 1) - wd) = -255, so 0.
      {"IntToFloat", {0, 0}},
      {"FloatDiv", {f(0), f(1)}},
      {"IntToFloat", {1, 0}},
      {"FloatAdd", {f(0), f(1)}},
      {"FloatSub", {f(1), f(2)}},
      {"IntToFloat", {255, 0}},
      {"FloatMul", {f(255), f(-1)}},
      {"FloatToInt", {f(-255)}},
      {"FillRectangle", {5, 6, 5, 6, 0x000400}},
      // The x-step run test: e2 = 0 against ed x wd.
      {"IntToFloat", {0, 0}},
      {"FloatMul", {f(1), f(2)}},
      {"FloatCompare", {f(0), f(2)}}};
  std::vector<Call> actual;
  for (const auto& c : b().host().calls()) actual.push_back({c.name, c.args});
  EXPECT_THAT(actual, ElementsAreArray(expected));
}

TEST_P(WideLine, OneColourPaintsEveryPixelInItAndReportsNothing) {
  const Drawn d = draw({10, 10}, {30, 17}, 4, 0x00FF00, 0x00FF00, 12345, -5);
  ASSERT_GT(d.plots.size(), 21u * 3);
  for (const Plot& p : d.plots) EXPECT_EQ(p.colour, 0x00FF00u) << p;
  EXPECT_EQ(d.console, "");
  EXPECT_EQ(d.max, 0);
  EXPECT_EQ(d.min, 1000);
  for (const auto& c : b().host().calls()) ASSERT_NE(c.name, "FloatToInt") << "no shade computed";
}

TEST_P(WideLine, TheErrorScaleIsTheLinesLength) {
  const std::vector<std::pair<Pixel, float>> cases{{{3, 4}, 5},
                                                   {{-12, 5}, 13},
                                                   {{40, 0}, 40},
                                                   {{0, -7}, 7},
                                                   {{1, 1}, std::sqrt(2.0f)},
                                                   {{100, 37}, std::sqrt(100.0f * 100 + 37 * 37)}};
  for (const auto& [delta, length] : cases) {
    draw({50, 50}, {50 + delta.x, 50 + delta.y}, 2, 1, 1);
    EXPECT_NEAR(error_scale(), length, length * 1.2e-7f) << delta;
  }
}

TEST_P(WideLine, AHorizontalLineRunsTowardSmallerRowsAndReportsNothing) {
  const Drawn d = draw({10, 20}, {20, 20}, 5, 0xFFFFFF, 0);
  std::vector<Pixel> expected;
  for (int32_t x = 10; x <= 20; ++x)
    for (int32_t y : {20, 19, 18}) expected.push_back({x, y});  // main pixel, then its run
  EXPECT_THAT(pixels_of(d.plots), ElementsAreArray(expected));
  EXPECT_EQ(d.console, "");
  EXPECT_EQ(d.max, 0);
  EXPECT_EQ(d.min, 1000);
}

// The shade of a pixel painted with fc = 0xFFFFFF: byte 0 holds it (for shades to 255).
int32_t shade_of(const Plot& p) { return static_cast<int32_t>(p.colour & 0xFF); }

TEST_P(WideLine, AVerticalLineRunsTowardSmallerColumnsAndReportsTheLastShadeFirst) {
  const Drawn d = draw({40, 10}, {40, 14}, 4, 0xFFFFFF, 0);
  // Five rows, each the main pixel and a run to its left.
  std::vector<std::string> reports;
  std::string expected_console;
  int64_t max = 0, min = 1000;
  for (size_t i = 0; i < d.plots.size(); ++i) {
    EXPECT_LE(d.plots[i].at.x, 40);
    if (d.plots[i].at.x == 40) continue;                // a main pixel: no report
    const int32_t reported = shade_of(d.plots[i - 1]);  // the shade before this pixel's
    expected_console += std::to_string(reported) + "\n\r";
    max = std::max<int64_t>(max, reported);
    min = std::min<int64_t>(min, reported);
  }
  EXPECT_EQ(d.plots.front().at, (Pixel{40, 10}));
  EXPECT_EQ(d.plots.back().at.y, 14);
  EXPECT_NE(expected_console, "");
  EXPECT_EQ(d.console, expected_console);
  EXPECT_EQ(d.max, max);
  EXPECT_EQ(d.min, min);

  // Each report is printed before the pixel it precedes is painted.
  const auto& calls = b().host().calls();
  for (size_t i = 0; i + 1 < calls.size(); ++i)
    if (calls[i].name == "PrintText") {
      size_t next = i + 1;
      while (next < calls.size() && calls[next].name != "FillRectangle") ++next;
      ASSERT_LT(next, calls.size());
      EXPECT_NE(static_cast<int32_t>(calls[next].args[0]), 40) << "a run pixel follows";
    }
}

TEST_P(WideLine, ALongLineReportsEveryRunPixelOfItsYSteps) {
  const Drawn d = draw({5, 0}, {5, 700}, 4, 0xFFFFFF, 0);
  size_t run_pixels = 0, lines = 0;
  for (const Plot& p : d.plots) run_pixels += p.at.x != 5;
  for (const char c : d.console) lines += c == '\n';
  EXPECT_EQ(run_pixels, 701u * 2);
  EXPECT_EQ(lines, run_pixels);
}

TEST_P(WideLine, TheColourRuleSetsOnlyTheBytesAtFullStrengthInFc) {
  struct Case {
    uint32_t fc, set;  // the bytes the rule sets; the others stay 0 from the start
  };
  const std::vector<Case> cases{{0xFFFFFF, 0xFFFFFF}, {0x0000FF, 0x0000FF},   {0x00FF00, 0x00FF00},
                                {0xFF0000, 0xFF0000}, {0xFFFF00FF, 0xFF00FF}, {0x123456, 0}};
  for (const auto& k : cases) {
    const Drawn d = draw({10, 10}, {25, 19}, 3, k.fc, 0x000001);
    ASSERT_FALSE(d.plots.empty());
    bool shaded = false;
    for (const Plot& p : d.plots) {
      ASSERT_EQ(p.colour & ~k.set, 0u) << std::hex << k.fc << " " << p;
      const uint32_t b0 = p.colour & 0xFF, b1 = (p.colour >> 8) & 0xFF, b2 = p.colour >> 16;
      if (k.set == 0xFFFFFF) {
        EXPECT_EQ(b0, b2) << p;
        EXPECT_EQ(b1, std::min(b0 + 4, 255u)) << p;
      }
      shaded |= (p.colour & 0xFF00FF) != 0;
    }
    if (k.set & 0xFF) {
      EXPECT_TRUE(shaded) << std::hex << k.fc << ": some edge pixel is shaded";
    }
    EXPECT_FALSE(d.console.empty()) << std::hex << k.fc << ": shades are reported";
  }
}

TEST_P(WideLine, ShadesAbove255KeepTheirLowBitsAndCapByte1) {
  // Width 0 gives wd = 0.5: a main pixel between two rows of the line has a shade past 255.
  const Drawn d = draw({0, 0}, {9, 4}, 0, 0xFFFFFF, 0);
  bool above = false;
  for (const Plot& p : d.plots) {
    const uint32_t b0 = p.colour & 0xFF, b1 = (p.colour >> 8) & 0xFF;
    if (b1 == 255 && b0 < 251) above = true;  // byte 1 capped while byte 0 wrapped
    EXPECT_EQ(b0, p.colour >> 16);
  }
  EXPECT_TRUE(above);
}

TEST_P(WideLine, ALineOfBothStepsPaintsInWalkOrder) {
  // (0,0)-(2,1), width 1: ed = sqrt(5), so a run goes on while its error is below 2.236,
  // and a pixel's shade is 255 m / ed: 0, 114 or 228 for m = 0, 1, 2. The second main
  // pixel takes both steps; its y-step run starts from the column it had before the x
  // step and reports the shade of the pixel painted just before.
  const Drawn d = draw({0, 0}, {2, 1}, 1, 0xFFFFFF, 0);
  const uint32_t m0 = 0x000400, m1 = 0x727672, m2 = 0xE4E8E4;
  EXPECT_THAT(d.plots, ElementsAreArray({Plot{{0, 0}, m0}, Plot{{0, 1}, m2}, Plot{{1, 0}, m1},
                                         Plot{{1, 1}, m1}, Plot{{2, 0}, m2}, Plot{{2, 1}, m0},
                                         Plot{{2, 2}, m2}}));
  EXPECT_EQ(d.console, "114\n\r");
  EXPECT_EQ(d.max, 114);
  EXPECT_EQ(d.min, 114);
  // The setup's service calls come before the first pixel: 5 for the half width, 13 for
  // the error scale, then the first pixel's shade (8).
  const auto& calls = b().host().calls();
  size_t first_fill = 0;
  while (first_fill < calls.size() && calls[first_fill].name != "FillRectangle") ++first_fill;
  EXPECT_EQ(first_fill, 5u + 13 + 8);
}

TEST_P(WideLine, TheWidthIsConvertedWhole) {
  draw({5, 6}, {5, 6}, -(int64_t{1} << 32) + 3, 0xFFFFFF, 0);  // low word 3, high word -1
  const auto& calls = b().host().calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].name, "IntToFloat");
  EXPECT_THAT(calls[0].args, ElementsAreArray({3u, 0xFFFFFFFFu}));
}

TEST_P(WideLine, AShadeWhoseLowWordIsNegativeLiftsByte1ByFour) {
  // Width -2^30 gives wd = -2^29, so the single pixel's shade is 255 (1 + 2^29), the
  // 64-bit 0x1FE0000000: positive, its low word 0xE0000000 a negative 32-bit shade.
  // Bytes 0 and 2 take its low 8 bits (0) and byte 1 those of the shade plus 4, which
  // is below 256.
  const Drawn d = draw({5, 6}, {5, 6}, -(int64_t{1} << 30), 0xFFFFFF, 0);
  EXPECT_THAT(d.plots, ElementsAreArray({Plot{{5, 6}, 0x000400}}));
}

// The line as its description draws it, worked out here step by step in single
// precision (the host's float services are IEEE single, FloatToInt rounds half away
// from zero) with the error scale the line's length: the pixels and colours in walk
// order, the console text and max and min.
Drawn described_line(Pixel from, Pixel to, int64_t width, uint32_t fc, uint32_t bc) {
  Drawn d{{}, 0, 0, 1000, ""};
  int64_t x0 = from.x, y0 = from.y;
  const int64_t x1 = to.x, y1 = to.y;
  const int64_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int64_t dy = std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int64_t err = dx - dy;
  const float wd = (static_cast<float>(width) + 1.0f) / 2.0f;
  const float ed = dx == 0 && dy == 0 ? 1.0f : static_cast<float>(std::sqrt(double(dx * dx + dy * dy)));
  const float limit = ed * wd;
  uint32_t pc = 0;
  int32_t a = 0;
  const auto paint = [&](int64_t x, int64_t y, int64_t m) {
    if (fc == bc) {
      pc = bc;
    } else {
      const float beyond = (static_cast<float>(m) / ed + 1.0f) - wd;
      const long long level = std::llround(255.0f * beyond);
      a = level < 0 ? 0 : static_cast<int32_t>(level);
      const uint32_t shade[3] = {uint32_t(a) & 0xFF, a + 4 < 256 ? uint32_t(a + 4) : 255u,
                                 uint32_t(a) & 0xFF};
      for (int byte = 0; byte < 3; ++byte)
        if ((fc >> 8 * byte & 0xFF) == 0xFF)
          pc = (pc & ~(0xFFu << 8 * byte)) | shade[byte] << 8 * byte;
    }
    d.plots.push_back({{int32_t(x), int32_t(y)}, pc});
  };
  for (;;) {
    paint(x0, y0, std::abs(err - dx + dy));
    const int64_t e2 = err, x2_start = x0;
    if (2 * e2 >= -dx) {  // x step: a run toward sy
      int64_t y2 = y0;
      for (int64_t e = e2 + dy; static_cast<float>(e) < limit && (y1 != y2 || dx > dy); e += dx) {
        y2 += sy;
        paint(x0, y2, std::abs(e));
      }
      if (x0 == x1) break;
      err -= dy;
      x0 += sx;
    }
    if (2 * e2 <= dy) {  // y step: a run toward sx, each pixel after a report
      int64_t x2 = x2_start;
      for (int64_t e = dx - e2; static_cast<float>(e) < limit && (x1 != x2 || dx < dy); e += dy) {
        x2 += sx;
        if (fc != bc) {
          d.max = std::max<int64_t>(d.max, a);
          d.min = std::min<int64_t>(d.min, a);
          d.console += std::to_string(a) + "\n\r";
        }
        paint(x2, y0, std::abs(e));
      }
      if (y0 == y1) break;
      err += dx;
      y0 += sy;
    }
  }
  return d;
}

// Lines in every octant, of many slopes, lengths and widths, each drawn as described:
// one pixel, one colour byte or one shade report out of place fails.
TEST_P(WideLine, LinesOfManySlopesWidthsAndLengthsAreDrawnAsDescribed) {
  const Pixel directions[] = {{1, 0}, {7, 1}, {4, 1}, {5, 2}, {3, 2}, {1, 1}, {2, 3},
                              {2, 5}, {1, 4}, {1, 7}, {0, 1}, {11, 6}, {6, 11}};
  const int64_t widths[] = {0, 1, 2, 3, 5, 8};
  const Pixel start{40, 30};
  int lines = 0;
  for (const Pixel dir : directions)
    for (const int length : {1, 3, 6})
      for (const int64_t width : widths) {
        // Each line mirrored into the next quadrant: with x-major and y-major directions
        // all eight octants are met.
        const int turn = lines++ % 4;
        const int32_t sx = turn & 1 ? -1 : 1, sy = turn & 2 ? -1 : 1;
        const Pixel to{start.x + sx * dir.x * length, start.y + sy * dir.y * length};
        const uint32_t fc = lines % 5 == 0 ? 0x00FF00 : 0xFFFFFF;
        const Drawn want = described_line(start, to, width, fc, 0);
        const Drawn got = draw(start, to, width, fc, 0);
        const auto line = ::testing::Message() << start << " to " << to << ", width " << width;
        ASSERT_EQ(got.plots, want.plots) << line;
        ASSERT_EQ(got.console, want.console) << line;
        ASSERT_EQ(got.max, want.max) << line;
        ASSERT_EQ(got.min, want.min) << line;
      }
}

MXR_ON_EVERY_ENGINE(WideLine);

}  // namespace
}  // namespace mxr::test
