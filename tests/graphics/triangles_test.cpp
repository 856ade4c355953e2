// Triangles: the runs the host is asked to fill, the outline calls, and the display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/engines/emulated.hpp"
#include "tests/graphics/drawing.hpp"
#include "tests/graphics/triangle_model.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::DrawCall;
using ::testing::ElementsAreArray;

// Calls the triangle and triangles routines on an engine and compares the drawing calls the host
// logged, in order, with expected ones. Expected runs come either from rows worked out by hand,
// which runs turns into fill calls, or from divided_runs, which models the arithmetic row by row.
// The log holds fills and outline lines alike, and the outline is left out when both colours are
// equal. Tests that look at the fill alone therefore pass one colour twice.
class Triangles : public OnEngine {
 protected:
  // Clears the log first and returns a copy of it, so a result holds this call's drawing only and
  // stays valid after a later draw. The vertices go in unsorted, as x, y pairs, then the outline
  // colour c and the fill colour fc, both as whole 64-bit values.
  std::vector<DrawCall> draw(const Vertices& v, int64_t c, int64_t fc) {
    b().host().surface().log().clear();
    const auto args = host_ints(b(), {v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, c, fc});
    EXPECT_EQ(b().call("triangle", args).value, 0u);
    return b().host().surface().log();
  }
  // A row is {left x, y, right x} with both ends included, so {0, 3, 6} fills seven pixels of row
  // 3.
  static std::vector<DrawCall> runs(const std::vector<std::array<int32_t, 3>>& rows,
                                    uint32_t colour) {
    std::vector<DrawCall> out;
    for (const auto& [a, y, bx] : rows) out.push_back(fill_call(a, y, bx, y, colour));
    return out;
  }
};

// Rows 0 to 3 between the edges from (0,0); rows 4 to 8 between the edge from (8,4) and
// the long edge, whose ends truncate toward zero (-6/4 is -1, -18/4 is -4).
const Vertices kGeneral{{{0, 0}, {8, 4}, {2, 8}}};
// The long edge moves 2 columns over 8 rows, so its end is 2 * row / 8: 0 up to row 3, 1 from row
// 4 (8/8) to row 7 (14/8), and 2 at row 8.
const std::vector<std::array<int32_t, 3>> kGeneralRuns{{0, 0, 0}, {0, 1, 2}, {0, 2, 4},
                                                       {0, 3, 6}, {1, 4, 8}, {1, 5, 7},
                                                       {1, 6, 5}, {1, 7, 4}, {2, 8, 2}};

// The fill is skipped only for an fc of -1, and the outline only when c equals fc, both compared
// as whole 64-bit values. So c = -1 with fc = 7 still draws an outline, in 0xFFFFFFFF, while c =
// fc = -1 draws nothing. The fill comes before the outline.
TEST_P(Triangles, FillAndOutlineFollowTheTwoColours) {
  const std::vector<DrawCall> fills = runs(kGeneralRuns, 7);
  const auto outline = [](uint32_t colour) {
    return std::vector<DrawCall>{line_call(0, 0, 8, 4, colour), line_call(8, 4, 2, 8, colour),
                                 line_call(2, 8, 0, 0, colour)};
  };
  const auto concat = [](std::vector<DrawCall> a, const std::vector<DrawCall>& tail) {
    a.insert(a.end(), tail.begin(), tail.end());
    return a;
  };
  const int64_t high7 = (int64_t{1} << 32) + 7;  // low word 7, but another value
  struct Case {
    int64_t c, fc;
    std::vector<DrawCall> expected;
  };
  const std::vector<Case> cases{
      {-1, -1, {}},
      {5, -1, outline(5)},
      {7, 7, fills},
      {-1, 7, concat(fills, outline(0xFFFFFFFF))},
      {high7, 7, concat(fills, outline(7))},
      {5, 0xFFFFFFFF, concat(runs(kGeneralRuns, 0xFFFFFFFF), outline(5))},  // only -1 is no fill
  };
  for (const auto& k : cases)
    EXPECT_THAT(draw(kGeneral, k.c, k.fc), ElementsAreArray(k.expected)) << k.c << " " << k.fc;
}

// The shapes have three distinct vertices, so six orders are tried for each.
TEST_P(Triangles, TheFillIsTheSameForEveryVertexOrderAndTheOutlineFollowsTheGivenOne) {
  for (Vertices v :
       {kGeneral, Vertices{{{0, 0}, {6, 0}, {3, 3}}}, Vertices{{{0, 4}, {4, 4}, {0, 0}}},
        Vertices{{{5, 2}, {1, 2}, {9, 2}}}}) {
    // next_permutation visits every order only when it starts from the sorted one; Pixel's default
    // comparison sorts by x, then y.
    std::sort(v.begin(), v.end());
    const std::vector<DrawCall> reference = draw(v, 1, 1);
    do {
      std::vector<DrawCall> log = draw(v, 9, 1);
      // Must stop the test on a mismatch: the two checks below step back three calls from the end,
      // which is out of bounds in a shorter log.
      ASSERT_EQ(log.size(), reference.size() + 3);
      EXPECT_THAT(std::vector<DrawCall>(log.begin(), log.end() - 3), ElementsAreArray(reference));
      EXPECT_THAT(std::vector<DrawCall>(log.end() - 3, log.end()),
                  ElementsAreArray({line_call(v[0].x, v[0].y, v[1].x, v[1].y, 9),
                                    line_call(v[1].x, v[1].y, v[2].x, v[2].y, 9),
                                    line_call(v[2].x, v[2].y, v[0].x, v[0].y, 9)}));
    } while (std::next_permutation(v.begin(), v.end()));
  }
}

TEST_P(Triangles, SpecialShapesGetOneRunPerRow) {
  struct Case {
    const char* shape;
    Vertices v;
    std::vector<std::array<int32_t, 3>> rows;
  };
  const std::vector<Case> cases{
      {"general", kGeneral, kGeneralRuns},
      {"flat top", {{{0, 0}, {6, 0}, {3, 3}}}, {{0, 0, 6}, {1, 1, 5}, {2, 2, 4}, {3, 3, 3}}},
      {"flat bottom",
       {{{0, 0}, {4, 4}, {0, 4}}},
       {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 4, 4}}},
      {"one row", {{{5, 2}, {1, 2}, {9, 2}}}, {{1, 2, 9}}},
      {"one point", {{{3, 3}, {3, 3}, {3, 3}}}, {{3, 3, 3}}},
      // The left edge moves 2 columns over 5 rows: -2/5 and -4/5 truncate to 0, so the
      // run keeps the start column for two more rows (floor would leave it at once).
      {"thin leftward",
       {{{10, 0}, {8, 5}, {10, 5}}},
       {{10, 0, 10}, {10, 1, 10}, {10, 2, 10}, {9, 3, 10}, {9, 4, 10}, {8, 5, 10}}},
  };
  for (const auto& k : cases)
    EXPECT_THAT(draw(k.v, 2, 2), ElementsAreArray(runs(k.rows, 2))) << k.shape;
}

TEST_P(Triangles, OnlyTheLowWordsOfTheCoordinatesCount) {
  // Adding a multiple of 2^32 leaves the low word alone: -high + 8 is a negative number whose low
  // word is still 8. The colours stay plain, since their high words do count.
  const int64_t high = int64_t{5} << 32;
  const auto args = host_ints(b(), {high + 0, high + 0, -high + 8, high + 4, high + 2, 8, 3, 3});
  b().call("triangle", args);
  EXPECT_THAT(b().host().surface().log(), ElementsAreArray(runs(kGeneralRuns, 3)));
}

TEST_P(Triangles, RowsAtTheEndsOfTheRangeEndTheFill) {
  // Flat tops and bottoms on the first and last rows of the 32-bit range: each row once.
  EXPECT_EQ(draw({{{0, INT_MIN}, {4, INT_MIN}, {0, INT_MIN + 2}}}, 1, 1).size(), 3u);
  // Here the upper section itself ends on INT_MAX, and in the next case the lower one does. A
  // signed 32-bit row compared with y <= INT_MAX could never end such a loop, so the count of
  // three checks that it stops.
  EXPECT_EQ(draw({{{0, INT_MAX - 2}, {4, INT_MAX}, {0, INT_MAX}}}, 1, 1).size(), 3u);
  EXPECT_EQ(draw({{{0, INT_MAX - 2}, {4, INT_MAX - 1}, {0, INT_MAX}}}, 1, 1).size(), 3u);
}

TEST_P(Triangles, TheDisplayShowsTheFillUnderTheOutline) {
  draw(kGeneral, 0xFF0000, 0x00FF00);
  auto& s = b().host().surface();
  // The three corners and a point on each of two edges, (4, 2) halfway along the first and (1, 4)
  // halfway along the last. The fill covers them too, so they show c only because the lines are
  // drawn later.
  for (const Pixel p : {Pixel{0, 0}, Pixel{8, 4}, Pixel{2, 8}, Pixel{4, 2}, Pixel{1, 4}})
    EXPECT_EQ(s.pixel(p.x, p.y), 0xFF0000u) << p;
  for (const Pixel p : {Pixel{2, 3}, Pixel{4, 5}, Pixel{3, 6}})
    EXPECT_EQ(s.pixel(p.x, p.y), 0x00FF00u) << p;
  // Row 6 is filled from 1 to 5, so column 7 lies outside the triangle.
  EXPECT_EQ(s.pixel(7, 6), 0u);
}

TEST_P(Triangles, TheFillRoutineIsLookedUpThroughSlot18BeforeEveryRun) {
  // The first routine redirects slot 18 to another host variable holding a second one.
  std::vector<int> served;
  // The returned lambda outlives this call, so it must copy which; served belongs to the test and
  // can be held by reference.
  const auto serve = [&](int which) {
    return [&, which](const bench::CallArgs&) {
      served.push_back(which);
      return uint64_t{0};
    };
  };
  const uint32_t second = b().host().add_service("SecondFill", 5, serve(2));
  const uint32_t variable = bench::layout::kHostVarsEnd - 4;  // a spare host variable
  b().memory().write32(variable, second);
  const uint32_t first = b().host().add_service("FirstFill", 5, [&](const bench::CallArgs& a) {
    b().memory().write32(host::slot_address(host::Slot::DrawRectangleHook), variable);
    return serve(1)(a);
  });
  b().host().set_fill_routine(first);
  // Equal colours leave only the nine runs. The first is served by routine 1, which changes the
  // slot during its own call, and the other eight must already reach routine 2.
  draw(kGeneral, 4, 4);
  EXPECT_THAT(served, ElementsAreArray({1, 2, 2, 2, 2, 2, 2, 2, 2}));
}

TEST_P(Triangles, BatchesFillEachTriangleInItsColourAndCountsAsOneSignedValue) {
  // The arrays follow the count as x0, y0, x1, y1, x2, y2 and colour, and triangle k takes element
  // k of each. Element 1 gives (10, 10), (12, 12), (10, 12) in 0x22.
  const auto batch = [&](int64_t count) {
    b().host().surface().log().clear();
    const std::vector<bench::HostValue> args{
        b().new_int(count),       b().new_ints({0, 10, 3}),
        b().new_ints({0, 10, 3}), b().new_ints({8, 12, 3}),
        b().new_ints({4, 12, 3}), b().new_ints({2, 10, 3}),
        b().new_ints({8, 12, 3}), b().new_ints({0x11, 0x22, int64_t{-1}})};
    EXPECT_EQ(b().call("triangles", args).value, 0u);
    return b().host().surface().log();
  };
  // The last count has 3 as its low word but is negative as a whole, so a test of the low word
  // alone would draw all three triangles.
  for (int64_t count : {int64_t{0}, int64_t{-1}, int64_t{INT64_MIN}, -(int64_t{1} << 32) + 3})
    EXPECT_TRUE(batch(count).empty()) << count;

  std::vector<DrawCall> expected = runs(kGeneralRuns, 0x11);
  for (const DrawCall& c : runs({{10, 10, 10}, {10, 11, 11}, {10, 12, 12}}, 0x22))
    expected.push_back(c);
  expected.push_back(fill_call(3, 3, 3, 3, 0xFFFFFFFF));  // no test for -1, and no outline
  EXPECT_THAT(batch(3), ElementsAreArray(expected));
  EXPECT_THAT(batch(1), ElementsAreArray(runs(kGeneralRuns, 0x11)));
}

struct Shape {
  std::string what;
  Vertices v;
};

// Shapes whose numerators reach the ends of the 32-bit range, wrap within a few rows or
// cross zero, beside steep, flat and thin ones and random ones; every section is shorter
// than 2^31 rows, which a fill can finish.
std::vector<Shape> dividing_shapes() {
  constexpr int32_t kMax = INT_MAX, kMin = INT_MIN;
  // Worked example for the long edge that wraps: its numerator grows by 2^31 - 1 a row, giving 0,
  // 2147483647, then -2 after the wrap, then 2147483645. Divided by the height 9, the ends are 0,
  // 238609294, 0 and 238609293.
  std::vector<Shape> shapes{
      {"rows at the start of the range", {{{0, kMin}, {50, kMin + 3}, {-7, kMin + 6}}}},
      {"rows at the end of the range", {{{5, kMax - 6}, {-40, kMax - 2}, {9, kMax}}}},
      {"flat top on the first row", {{{-3, kMin}, {30, kMin}, {4, kMin + 9}}}},
      {"flat bottom on the last row", {{{7, kMax - 9}, {-30, kMax}, {40, kMax}}}},
      {"long edge wraps every other row", {{{0, 0}, {-1000, 5}, {kMax, 9}}}},
      {"both edges wrap, leftward", {{{0, 0}, {kMin + 5, 3}, {-0x60000000, 11}}}},
      {"dx of -2^31 on the long edge", {{{0, 0}, {3, 4}, {kMin, 7}}}},
      {"dx of -2^31 from the right end", {{{kMax, 0}, {-1, 5}, {kMax - 9, 9}}}},
      {"dx of 2^31 - 1 over one row", {{{0, 10}, {kMax, 11}, {5, 14}}}},
      {"x span of the whole range", {{{kMin, -20}, {0, -3}, {kMax, 20}}}},
      {"numerator crosses zero after a wrap", {{{0x40000000, 0}, {0, 30}, {-0x40000000, 33}}}},
      {"steep", {{{10, 0}, {13, 700}, {9, 1000}}}},
      {"steep leftward", {{{10, 0}, {7, 900}, {11, 1000}}}},
      {"flat", {{{0, 0}, {100000, 1}, {-100000, 2}}}},
      {"flat top", {{{0, 0}, {6, 0}, {3, 3}}}},
      {"flat bottom", {{{0, 0}, {4, 4}, {0, 4}}}},
      {"one row", {{{5, 2}, {1, 2}, {9, 2}}}},
      {"one point", {{{3, 3}, {3, 3}, {3, 3}}}},
      {"vertical edges", {{{4, 0}, {4, 9}, {8, 20}}}},
      {"long thin leftward", {{{500, 0}, {499, 300}, {497, 600}}}},
      {"long thin rightward", {{{0, -300}, {1, 0}, {3, 300}}}},
      {"remainders on every row", {{{0, 0}, {-7, 3}, {13, 17}}}},
  };
  // Random shapes: rows within 40 of a base anywhere in the range, x anywhere (so the
  // numerators wrap) or within 3000 of a base.
  std::mt19937 rng(20);
  // Turns a full 32-bit random word into a signed one, so any coordinate can come up. The fixed
  // seed gives the same shapes on every call, and so to every test that uses them.
  const auto any = [&] { return static_cast<int32_t>(rng()); };
  for (int k = 0; k < 300; ++k) {
    // Leaves room for the offset of up to 40 added below, which would otherwise overflow past
    // INT_MAX.
    const int32_t y = std::min(any(), kMax - 40);
    const int32_t x = any();
    const bool wide = k % 3 == 0;
    Vertices v;
    for (auto& p : v) {
      p.y = y + static_cast<int32_t>(rng() % 41);
      // Halving x keeps the base within 2^30 of zero, so an offset from -3000 to 3000 cannot
      // overflow.
      p.x = wide ? any() : static_cast<int32_t>(x / 2 + static_cast<int32_t>(rng() % 6001) - 3000);
    }
    shapes.push_back({"random " + std::to_string(k), v});
  }
  return shapes;
}

TEST_P(Triangles, EveryRunIsTheDividedEndOfItsRow) {
  for (const Shape& s : dividing_shapes())
    EXPECT_THAT(draw(s.v, 6, 6), ElementsAreArray(divided_runs(s.v, 6)))
        << s.what << ": " << s.v[0] << " " << s.v[1] << " " << s.v[2];
}

// The fill keeps across each run's host call only what O32 lets it keep: a host that
// changes every caller-saved register, HI/LO and the argument area after each call (the
// emulated engine's hostile host) gets the same runs.
TEST_P(Triangles, TheRunsHoldUnderAHostThatChangesWhatACalleeMay) {
  // The cast gives null on any other engine, where the option does not exist and the test is
  // skipped.
  auto* emulated = dynamic_cast<bench::EmulatedEngine*>(&b().engine());
  if (emulated == nullptr) GTEST_SKIP() << "the hostile host is the emulated engine's";
  emulated->options().abi_stress = true;
  for (const Shape& s : dividing_shapes())
    EXPECT_THAT(draw(s.v, 6, 6), ElementsAreArray(divided_runs(s.v, 6)))
        << s.what << ": " << s.v[0] << " " << s.v[1] << " " << s.v[2];
}

TEST_P(Triangles, ABatchGivesEachTriangleTheDividedRuns) {
  const std::vector<Shape> shapes = dividing_shapes();
  std::vector<std::vector<int64_t>> arrays(7);
  std::vector<DrawCall> expected;
  // Spreads the vertices over the parallel arrays triangles takes: vertex i fills arrays 2i (x)
  // and 2i + 1 (y), and array 6 holds the colours. Using the index k as colour lets a failing run
  // name its triangle.
  for (size_t k = 0; k < shapes.size(); ++k) {
    for (size_t i = 0; i < 3; ++i) {
      arrays[2 * i].push_back(shapes[k].v[i].x);
      arrays[2 * i + 1].push_back(shapes[k].v[i].y);
    }
    arrays[6].push_back(static_cast<int64_t>(k));
    for (const DrawCall& c : divided_runs(shapes[k].v, static_cast<uint32_t>(k)))
      expected.push_back(c);
  }
  std::vector<bench::HostValue> args{b().new_int(static_cast<int64_t>(shapes.size()))};
  for (const auto& a : arrays) args.push_back(b().new_ints(a));
  b().call("triangles", args);
  const std::vector<DrawCall>& log = b().host().surface().log();
  // The sizes must agree before the loop indexes both lists. Comparing one by one then stops at
  // the first wrong run instead of printing the whole batch.
  ASSERT_EQ(log.size(), expected.size());
  for (size_t i = 0; i < log.size(); ++i)
    ASSERT_EQ(log[i], expected[i]) << "run " << i << " of colour (triangle) " << expected[i].colour;
}

MXR_ON_EVERY_ENGINE(Triangles);

}  // namespace
}  // namespace mxr::test
