// bezier and fbezier with control points far outside any display: huge, wrapping in the
// low word of the host's conversion, NaN and infinite, integers with high words set.
// Each call is checked pixel by pixel against a model of the 500 steps in single
// precision, in the order and grouping the routines use, with the host's conversion
// (half away from zero, saturating at the 64-bit ends, NaN as 0).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/graphics/drawing.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::DrawCall;

int32_t host_float_to_int_low(float v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(static_cast<double>(v));  // half away from zero
  int64_t whole;
  if (r >= 9.2233720368547758e18)
    whole = std::numeric_limits<int64_t>::max();
  else if (r <= -9.2233720368547758e18)
    whole = std::numeric_limits<int64_t>::min();
  else
    whole = static_cast<int64_t>(r);
  return static_cast<int32_t>(static_cast<uint32_t>(whole));
}

std::vector<DrawCall> model_curve(const float (&x)[4], const float (&y)[4], uint32_t colour) {
  std::vector<DrawCall> out;
  int32_t xlast = -1, ylast = -1;
  float t = 0.0f;
  for (int i = 0; i < 500; ++i) {
    const float u = 1.0f - t;
    const float t2 = t * t, u2 = u * u, t3 = t2 * t, u3 = u2 * u;
    const float k = 3.0f * t, m = 3.0f * t2, b1 = k * u2, b2 = m * u;
    const float xt = ((u3 * x[0] + b1 * x[1]) + b2 * x[2]) + t3 * x[3];
    const float yt = ((u3 * y[0] + b1 * y[1]) + b2 * y[2]) + t3 * y[3];
    const int32_t xi = host_float_to_int_low(xt), yi = host_float_to_int_low(yt);
    if (xi != xlast || yi != ylast) {
      out.push_back(fill_call(xi, yi, xi, yi, colour));
      xlast = xi;
      ylast = yi;
    }
    t = t + 0.002f;
  }
  return out;
}

class BezierEdges : public OnEngine {};

TEST_P(BezierEdges, IntegerCurvesFarOutsideTheDisplayMatchTheModel) {
  const int64_t big = int64_t{1} << 40;
  std::vector<std::vector<int64_t>> cases{
      {-1, -1, -1, -1, -1, -1, -1, -1},  // every point on the "no pixel yet" pixel
      {3000000000, -3000000000, 0, 0, 0, 0, 0, 0},  // conversions past the low word
      {big, -big, big + 1, 5, -big, 7, 0, big},
      {INT64_MAX, INT64_MIN, 0, 0, INT64_MIN, INT64_MAX, 1, 1},
      {(int64_t{1} << 32) | 5, 5, 10, 20, 30, 40, 50, 60},  // converted whole, not the low word
  };
  std::mt19937_64 rng(23);
  for (int k = 0; k < 10; ++k) {
    std::vector<int64_t> c;
    for (int j = 0; j < 8; ++j) c.push_back(static_cast<int64_t>(rng() >> (rng() % 64)) * (rng() % 2 ? 1 : -1));
    cases.push_back(c);
  }
  for (const auto& c : cases) {
    const float x[4] = {static_cast<float>(c[0]), static_cast<float>(c[2]), static_cast<float>(c[4]),
                        static_cast<float>(c[6])};
    const float y[4] = {static_cast<float>(c[1]), static_cast<float>(c[3]), static_cast<float>(c[5]),
                        static_cast<float>(c[7])};
    b().host().surface().log().clear();
    const std::vector<Value> args{Value::integer(c[0]), Value::integer(c[1]), Value::integer(c[2]), Value::integer(c[3]),
            Value::integer(c[4]), Value::integer(c[5]), Value::integer(c[6]), Value::integer(c[7]),
            Value::integer((int64_t{3} << 32) | 9)};
    const bench::CallRecord r = b().call("bezier", args);
    ASSERT_FALSE(r.fault.has_value()) << r.fault->report();
    EXPECT_EQ(b().host().surface().log(), model_curve(x, y, 9)) << testing::PrintToString(c);
  }
}

TEST_P(BezierEdges, FloatCurvesWithHugeAndNonFiniteValuesMatchTheModel) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::vector<float>> cases{
      {nan, 0, 1, 1, 2, 2, 3, 3},      {inf, 0, 1, 1, 2, 2, 3, 3},     {0, 0, inf, -inf, 0, 0, 0, 0},
      {3e9f, -3e9f, 0, 0, 0, 0, 0, 0}, {1e30f, -1e30f, 1e30f, 1e30f, 0, 0, -1e30f, 1e30f},
      {-0.5f, 0.5f, 1.5f, -1.5f, 2.5f, 2.49f, 3.5f, -3.5f},  // halves: away from zero
      {1e-40f, -1e-40f, 0, 0, 0, 0, 0, 0},                   // subnormals
      {-1, -1, -1, -1, -1, -1, -1, -1},
  };
  std::mt19937 rng(24);
  for (int k = 0; k < 10; ++k) {
    std::vector<float> c;
    for (int j = 0; j < 8; ++j) {
      uint32_t bits = static_cast<uint32_t>(rng());
      float f;
      std::memcpy(&f, &bits, 4);
      c.push_back(f);  // any pattern: NaNs, infinities and subnormals among them
    }
    cases.push_back(c);
  }
  for (const auto& c : cases) {
    const float x[4] = {c[0], c[2], c[4], c[6]}, y[4] = {c[1], c[3], c[5], c[7]};
    b().host().surface().log().clear();
    std::vector<Value> args;
    for (float f : c) args.push_back(Value::real(f));
    args.push_back(Value::integer(-2));
    const bench::CallRecord r = b().call("fbezier", args);
    ASSERT_FALSE(r.fault.has_value()) << r.fault->report();
    EXPECT_EQ(b().host().surface().log(), model_curve(x, y, 0xFFFFFFFE)) << testing::PrintToString(c);
  }
}

MXR_ON_EVERY_ENGINE(BezierEdges);

}  // namespace
}  // namespace mxr::test
