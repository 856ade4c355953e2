// Cubic Bezier curves evaluated at 500 accumulated parameter steps through the host's
// float services, plotting each pixel that differs from the last one plotted.
#include "graphics.h"
#include "platform.hpp"

// Built without the second scheduling pass and without following jumps in common
// subexpressions: scheduled, the axis loop's loads move ahead of its calls and leave
// four call delay slots empty (28 and 12 bytes of the routines).
#pragma GCC optimize("no-schedule-insns2", "no-cse-follow-jumps")

using namespace mxr;

namespace {

constexpr uint32_t kOne = 0x3F800000;    // 1.0
constexpr uint32_t kThree = 0x40400000;  // 3.0
constexpr uint32_t kStep = 0x3B03126F;   // 0.002
constexpr int32_t kSteps = 500;

enum Axis { X, Y };

// Control points converted once from host integers, x then y.
struct IntegerPoints {
  FloatBits c[2][4];
  MXR_INLINE FloatBits at(int32_t axis, int k) const { return c[axis][k]; }
};

// Control points read from the host floats at each use.
struct FloatPoints {
  const float* c[2][4];
  MXR_INLINE FloatBits at(int32_t axis, int k) const { return float_bits(c[axis][k]); }
};

// The Bernstein weights of one parameter value.
struct Weights {
  FloatBits w0, w1, w2, w3;
};

// The weights in this exact order and grouping: 12 service calls, 3.0 made twice.
MXR_INLINE Weights weights_at(FloatBits t) {
  const FloatBits u = FloatSub(FloatFromBits(kOne), t);
  const FloatBits t2 = FloatMul(t, t);
  const FloatBits u2 = FloatMul(u, u);
  const FloatBits t3 = FloatMul(t2, t);
  const FloatBits u3 = FloatMul(u2, u);
  const FloatBits k = FloatMul(FloatFromBits(kThree), t);
  const FloatBits m = FloatMul(FloatFromBits(kThree), t2);
  const FloatBits b1 = FloatMul(k, u2);
  const FloatBits b2 = FloatMul(m, u);
  return {u3, b1, b2, t3};
}

// ((w0 P0 + w1 P1) + w2 P2) + w3 P3 along one axis, weight first: 7 service calls.
template <class Points>
MXR_INLINE FloatBits blend(const Weights& w, const Points& p, int32_t axis) {
  FloatBits s = FloatMul(w.w0, p.at(axis, 0));
  s = FloatAdd(s, FloatMul(w.w1, p.at(axis, 1)));
  s = FloatAdd(s, FloatMul(w.w2, p.at(axis, 2)));
  return FloatAdd(s, FloatMul(w.w3, p.at(axis, 3)));
}

// 30 float-service calls per step. The parameter is accumulated, so the last step is at
// t = 0.9979942 and the end point is plotted only if an earlier step lands on it.
template <class Points>
MXR_INLINE void draw_curve(const Points& p, const long long int* colour) {
  int32_t xtlast = -1, ytlast = -1;  // no pixel yet
  FloatBits t = 0;                   // 0.0
  for (int32_t i = 0; i < kSteps; ++i) {
    const Weights w = weights_at(t);
    FloatBits at[2];  // one loop over the axes: the blend is written once
    for (int32_t axis = X; axis <= Y; ++axis) at[axis] = blend(w, p, axis);
    const int32_t xti = static_cast<int32_t>(FloatToInt(at[X]));
    const int32_t yti = static_cast<int32_t>(FloatToInt(at[Y]));
    if (xti != xtlast || yti != ytlast) {
      PlotPixel(xti, yti, low_unsigned(colour));
      xtlast = xti;
      ytlast = yti;
    }
    t = FloatAdd(t, FloatFromBits(kStep));
  }
}

}  // namespace

extern "C" long long int bezier(long long int* xx0, long long int* yy0, long long int* xx1,
                                long long int* yy1, long long int* xx2, long long int* yy2,
                                long long int* xx3, long long int* yy3, long long int* colour) {
  long long int* const given[2][4] = {{xx0, xx1, xx2, xx3}, {yy0, yy1, yy2, yy3}};
  IntegerPoints p;
  for (int32_t axis = X; axis <= Y; ++axis)
    for (int k = 0; k < 4; ++k) p.c[axis][k] = IntToFloat(*given[axis][k]);
  draw_curve(p, colour);
  return 0;
}

extern "C" long long int fbezier(float* x0, float* y0, float* x1, float* y1, float* x2, float* y2,
                                 float* x3, float* y3, long long int* colour) {
  draw_curve(FloatPoints{{{x0, x1, x2, x3}, {y0, y1, y2, y3}}}, colour);
  return 0;
}
