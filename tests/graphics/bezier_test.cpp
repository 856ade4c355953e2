// Bezier curves: the float-service calls of each step, the pixels plotted, the result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "tests/graphics/drawing.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::ServiceCall;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr int kSteps = 500;
constexpr size_t kCallsPerStep = 30;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

struct Curve {
  float x[4], y[4];
};

class Bezier : public OnEngine {
 protected:
  // The control points as bezier (host integers) or fbezier (host floats) takes them,
  // then the colour.
  std::vector<bench::HostValue> args_for(const std::string& routine, const Curve& c,
                                         int64_t colour) {
    std::vector<bench::HostValue> args;
    for (int k = 0; k < 4; ++k) {
      for (const float v : {c.x[k], c.y[k]})
        args.push_back(routine == "bezier" ? b().new_int(static_cast<int64_t>(v))
                                           : b().new_float(v));
    }
    args.push_back(b().new_int(colour));
    return args;
  }
  std::vector<Plot> draw(const std::string& routine, const std::vector<bench::HostValue>& args) {
    b().host().surface().log().clear();
    b().host().calls().clear();
    EXPECT_EQ(b().call(routine, args).value, 0u) << routine;
    return plots(b().host().surface().log());
  }
  std::vector<Plot> draw(const std::string& routine, const Curve& c, int64_t colour = 0x0000FF) {
    return draw(routine, args_for(routine, c, colour));
  }
  // The float-service calls, without the drawing calls.
  std::vector<ServiceCall> float_calls() {
    std::vector<ServiceCall> out;
    for (const auto& c : b().host().calls())
      if (c.name != "FillRectangle") out.push_back(c);
    return out;
  }
};

const Curve kArch{{10, 40, 80, 110}, {100, 20, 20, 100}};

TEST_P(Bezier, EachStepMakesThirtyFloatCallsInTheStatedOrder) {
  for (const char* routine : {"bezier", "fbezier"}) {
    draw(routine, kArch);
    const std::vector<ServiceCall> calls = float_calls();
    const size_t setup = std::string(routine) == "bezier" ? 8 : 0;
    ASSERT_EQ(calls.size(), setup + kSteps * kCallsPerStep) << routine;

    // The first step, at t = 0 (u = 1): weights 1, 0, 0, 0.
    const uint32_t t = 0, one = bits(1), three = bits(3), zero = bits(0);
    const auto axis = [&](const float* p) {
      return std::vector<std::pair<std::string, std::vector<uint32_t>>>{
          {"FloatMul", {one, bits(p[0])}},  {"FloatMul", {zero, bits(p[1])}},
          {"FloatAdd", {bits(p[0]), zero}}, {"FloatMul", {zero, bits(p[2])}},
          {"FloatAdd", {bits(p[0]), zero}}, {"FloatMul", {zero, bits(p[3])}},
          {"FloatAdd", {bits(p[0]), zero}}};
    };
    std::vector<std::pair<std::string, std::vector<uint32_t>>> expected{
        {"FloatFromBits", {0x3F800000}}, {"FloatSub", {one, t}},    {"FloatMul", {t, t}},
        {"FloatMul", {one, one}},        {"FloatMul", {zero, t}},   {"FloatMul", {one, one}},
        {"FloatFromBits", {0x40400000}}, {"FloatMul", {three, t}},  {"FloatFromBits", {0x40400000}},
        {"FloatMul", {three, zero}},     {"FloatMul", {zero, one}}, {"FloatMul", {zero, one}}};
    for (const auto& c : axis(kArch.x)) expected.push_back(c);
    for (const auto& c : axis(kArch.y)) expected.push_back(c);
    expected.push_back({"FloatToInt", {bits(10)}});
    expected.push_back({"FloatToInt", {bits(100)}});
    expected.push_back({"FloatFromBits", {0x3B03126F}});
    expected.push_back({"FloatAdd", {t, 0x3B03126F}});
    for (size_t i = 0; i < kCallsPerStep; ++i) {
      EXPECT_EQ(calls[setup + i].name, expected[i].first) << routine << " call " << i;
      EXPECT_EQ(calls[setup + i].args, expected[i].second) << routine << " call " << i;
    }
    // Every step has the same shape, and t is accumulated: 0.9979942 at the last step.
    for (size_t i = 0; i < kSteps * kCallsPerStep; ++i)
      ASSERT_EQ(calls[setup + i].name, expected[i % kCallsPerStep].first) << routine << " " << i;
    const ServiceCall& last_t = calls[setup + kSteps * kCallsPerStep - 1];
    EXPECT_NEAR(double{std::bit_cast<float>(last_t.args[0])}, 0.9979942, 5e-8) << routine;
  }
}

TEST_P(Bezier, BezierConvertsEachWholeIntegerOnceXsFirst) {
  const std::vector<int64_t> values{1, -2, int64_t{3} << 32, 4, 5, 6, 7, -(int64_t{1} << 40)};
  std::vector<bench::HostValue> args;  // xx0, yy0, ... as the routine takes them
  for (int k = 0; k < 4; ++k) {
    args.push_back(b().new_int(values[k]));
    args.push_back(b().new_int(values[4 + k]));
  }
  args.push_back(b().new_int(1));
  b().call("bezier", args);
  const auto& calls = b().host().calls();
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(calls[k].name, "IntToFloat");
    const uint64_t v = static_cast<uint64_t>(values[k]);
    EXPECT_EQ(calls[k].args,
              (std::vector<uint32_t>{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}));
  }
  for (size_t i = 8; i < calls.size(); ++i) ASSERT_NE(calls[i].name, "IntToFloat") << i;
}

TEST_P(Bezier, TheCurveStartsOnP0AndSkipsRepeatedPixels) {
  for (const char* routine : {"bezier", "fbezier"}) {
    const std::vector<Plot> p = draw(routine, kArch, 0x00FF00);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front().at, (Pixel{10, 100})) << routine;
    for (size_t i = 1; i < p.size(); ++i) ASSERT_NE(p[i].at, p[i - 1].at) << routine << " " << i;
    for (const Plot& q : p) EXPECT_EQ(q.colour, 0x00FF00u);
    EXPECT_EQ(b().host().surface().pixel(60, 40), 0x00FF00u) << "the apex at t = 0.5";
  }
  // Integer control points give the same curve either way.
  EXPECT_THAT(draw("fbezier", kArch), ElementsAreArray(draw("bezier", kArch)));
  // All four points on one pixel: one call; on (-1, -1), the "no pixel yet" mark: none.
  EXPECT_THAT(pixels_of(draw("bezier", {{5, 5, 5, 5}, {7, 7, 7, 7}})),
              ElementsAreArray({Pixel{5, 7}}));
  EXPECT_THAT(draw("bezier", {{-1, -1, -1, -1}, {-1, -1, -1, -1}}), IsEmpty());
}

TEST_P(Bezier, ALoopRevisitsItsStartAndAFastEndLeavesP3Unplotted) {
  const std::vector<Pixel> loop = pixels_of(draw("bezier", {{0, 30, -30, 0}, {0, 30, 30, 0}}));
  EXPECT_EQ(loop.front(), (Pixel{0, 0}));
  EXPECT_EQ(loop.back(), (Pixel{0, 0}));
  EXPECT_GT(loop.size(), 2u);

  // x = 300 t^3 at the last step is 298.2: the end point's pixel is never reached.
  const std::vector<Pixel> fast = pixels_of(draw("bezier", {{0, 0, 0, 300}, {5, 5, 5, 5}}));
  EXPECT_EQ(fast.back(), (Pixel{298, 5}));
  EXPECT_EQ(b().host().surface().pixel(300, 5), 0u);
}

TEST_P(Bezier, FbezierReadsItsPointsAtEachUseAndBezierOnce) {
  // P0 = (10.5, 2.5) is plotted as the host rounds it: half away from zero.
  EXPECT_EQ(draw("fbezier", {{10.5f, 40, 80, 110}, {2.5f, 20, 20, 100}}).front().at,
            (Pixel{11, 3}));

  // A fill routine that moves P3 and changes the colour once the first pixel is painted:
  // fbezier follows the host variable from then on, bezier keeps the value it converted;
  // both take the colour afresh for each pixel.
  for (const std::string routine : {"fbezier", "bezier"}) {
    const std::vector<Plot> still = draw(routine, kArch);
    const std::vector<bench::HostValue> args = args_for(routine, kArch, 0x0000FF);
    const uint32_t x3 = args[6].address;
    bool moved = false;
    const uint32_t fill = b().host().add_service("MovingFill", 5, [&](const bench::CallArgs& a) {
      b().host().surface().log().push_back(
          fill_call(a.int32(0), a.int32(1), a.int32(2), a.int32(3), a.word(4)));
      if (!moved) {
        b().memory().write32(x3, routine == "bezier" ? 200 : bits(200));
        b().set_int(args[8], 0x00FF00);
      }
      moved = true;
      return uint64_t{0};
    });
    b().host().set_fill_routine(fill);
    const std::vector<Plot> after = draw(routine, args);
    ASSERT_GT(after.size(), 1u);
    EXPECT_EQ(after.front().colour, 0x0000FFu) << routine;
    for (size_t i = 1; i < after.size(); ++i)
      ASSERT_EQ(after[i].colour, 0x00FF00u) << routine << " pixel " << i;
    if (routine == "bezier")
      EXPECT_THAT(pixels_of(after), ElementsAreArray(pixels_of(still)));
    else
      EXPECT_GT(after.back().at.x, 150) << "the end moved toward x = 200";
    b().host().set_fill_routine(bench::Host::trampoline(bench::Host::kFillRectangle));
  }
}

MXR_ON_EVERY_ENGINE(Bezier);

}  // namespace
}  // namespace mxr::test
