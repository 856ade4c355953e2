// Triangles: the runs the host is asked to fill, the outline calls, and the display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "tests/graphics/drawing.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::DrawCall;
using ::testing::ElementsAreArray;

using Vertices = std::array<Pixel, 3>;

class Triangles : public OnEngine {
 protected:
  std::vector<DrawCall> draw(const Vertices& v, int64_t c, int64_t fc) {
    b().host().surface().log().clear();
    const auto args = host_ints(b(), {v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, c, fc});
    EXPECT_EQ(b().call("triangle", args).value, 0u);
    return b().host().surface().log();
  }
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
const std::vector<std::array<int32_t, 3>> kGeneralRuns{{0, 0, 0}, {0, 1, 2}, {0, 2, 4},
                                                       {0, 3, 6}, {1, 4, 8}, {1, 5, 7},
                                                       {1, 6, 5}, {1, 7, 4}, {2, 8, 2}};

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

TEST_P(Triangles, TheFillIsTheSameForEveryVertexOrderAndTheOutlineFollowsTheGivenOne) {
  for (Vertices v :
       {kGeneral, Vertices{{{0, 0}, {6, 0}, {3, 3}}}, Vertices{{{0, 4}, {4, 4}, {0, 0}}},
        Vertices{{{5, 2}, {1, 2}, {9, 2}}}}) {
    std::sort(v.begin(), v.end());
    const std::vector<DrawCall> reference = draw(v, 1, 1);
    do {
      std::vector<DrawCall> log = draw(v, 9, 1);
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
  const int64_t high = int64_t{5} << 32;
  const auto args = host_ints(b(), {high + 0, high + 0, -high + 8, high + 4, high + 2, 8, 3, 3});
  b().call("triangle", args);
  EXPECT_THAT(b().host().surface().log(), ElementsAreArray(runs(kGeneralRuns, 3)));
}

TEST_P(Triangles, RowsAtTheEndsOfTheRangeEndTheFill) {
  // Flat tops and bottoms on the first and last rows of the 32-bit range: each row once.
  EXPECT_EQ(draw({{{0, INT_MIN}, {4, INT_MIN}, {0, INT_MIN + 2}}}, 1, 1).size(), 3u);
  EXPECT_EQ(draw({{{0, INT_MAX - 2}, {4, INT_MAX}, {0, INT_MAX}}}, 1, 1).size(), 3u);
  EXPECT_EQ(draw({{{0, INT_MAX - 2}, {4, INT_MAX - 1}, {0, INT_MAX}}}, 1, 1).size(), 3u);
}

TEST_P(Triangles, TheDisplayShowsTheFillUnderTheOutline) {
  draw(kGeneral, 0xFF0000, 0x00FF00);
  auto& s = b().host().surface();
  for (const Pixel p : {Pixel{0, 0}, Pixel{8, 4}, Pixel{2, 8}, Pixel{4, 2}, Pixel{1, 4}})
    EXPECT_EQ(s.pixel(p.x, p.y), 0xFF0000u) << p;
  for (const Pixel p : {Pixel{2, 3}, Pixel{4, 5}, Pixel{3, 6}})
    EXPECT_EQ(s.pixel(p.x, p.y), 0x00FF00u) << p;
  EXPECT_EQ(s.pixel(7, 6), 0u);
}

TEST_P(Triangles, TheFillRoutineIsLookedUpThroughSlot18BeforeEveryRun) {
  // The first routine redirects slot 18 to another host variable holding a second one.
  std::vector<int> served;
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
  draw(kGeneral, 4, 4);
  EXPECT_THAT(served, ElementsAreArray({1, 2, 2, 2, 2, 2, 2, 2, 2}));
}

TEST_P(Triangles, BatchesFillEachTriangleInItsColourAndCountsAsOneSignedValue) {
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
  for (int64_t count : {int64_t{0}, int64_t{-1}, int64_t{INT64_MIN}, -(int64_t{1} << 32) + 3})
    EXPECT_TRUE(batch(count).empty()) << count;

  std::vector<DrawCall> expected = runs(kGeneralRuns, 0x11);
  for (const DrawCall& c : runs({{10, 10, 10}, {10, 11, 11}, {10, 12, 12}}, 0x22))
    expected.push_back(c);
  expected.push_back(fill_call(3, 3, 3, 3, 0xFFFFFFFF));  // no test for -1, and no outline
  EXPECT_THAT(batch(3), ElementsAreArray(expected));
  EXPECT_THAT(batch(1), ElementsAreArray(runs(kGeneralRuns, 0x11)));
}

MXR_ON_EVERY_ENGINE(Triangles);

}  // namespace
}  // namespace mxr::test
