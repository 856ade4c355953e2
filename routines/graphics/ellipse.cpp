// Axis-aligned ellipses by incremental error stepping, one host call per pixel; a filled
// ellipse is concentric outlines of the same height and growing width.
#include "graphics.h"
#include "platform.hpp"

// Built without induction-variable rewriting: it keeps a 64-bit copy of the ring counter
// for the comparison with al, two more words kept across the pixel calls (24 bytes).
#pragma GCC optimize("no-ivopts")

using namespace mxr;

namespace {

using Term = long long int;

// The error terms are 64-bit and stay below 8 n^3 for semi-axes of at most n, so they
// are exact for semi-axes up to 2^20 - 1; larger ones are refused.
constexpr int32_t kMaxSemiAxis = (1 << 20) - 1;

MXR_INLINE bool within_exact_terms(int32_t semi_axis) {
  return semi_axis >= -kMaxSemiAxis && semi_axis <= kMaxSemiAxis;
}

// One outline with semi-axes a and b: the stepping walks the quarter from (-a, 0) to
// (0, b) and mirrors each point into the four quadrants; flat rings stop short of the
// tips, which the completion then draws as a vertical segment.
MXR_INLINE void ring(int32_t xm, int32_t ym, int32_t a, int32_t b, uint32_t colour) {
  const Term bb = Term{b} * b, aa = Term{a} * a;
  int32_t x = -a, y = 0;
  Term dx = (1 + 2 * Term{x}) * bb;
  Term dy = Term{x} * x;
  Term err = dx + dy;
  do {
    PlotPixel(wrap_sub(xm, x), wrap_add(ym, y), colour);
    PlotPixel(wrap_add(xm, x), wrap_add(ym, y), colour);
    PlotPixel(wrap_add(xm, x), wrap_sub(ym, y), colour);
    PlotPixel(wrap_sub(xm, x), wrap_sub(ym, y), colour);
    const Term e2 = err + err;
    if (e2 >= dx) {
      ++x;
      dx += bb + bb;
      err += dx;
    }
    if (e2 <= dy) {
      ++y;
      dy += aa + aa;
      err += dy;
    }
  } while (x <= 0);
  while (y < b) {
    ++y;
    PlotPixel(xm, wrap_add(ym, y), colour);
    PlotPixel(xm, wrap_sub(ym, y), colour);
  }
}

}  // namespace

// Without a fill (fc is -1) the one ring al, bl in c; with one, rings 0 to al - 1 in fc
// from the narrowest outward and the outer ring in c. Each ring reads the host values
// afresh. A semi-axis beyond 2^20 - 1, or an al beyond the signed 32-bit range, draws
// nothing.
extern "C" long long int Ellipse(long long int* xml, long long int* yml, long long int* al,
                                 long long int* bl, long long int* c, long long int* fc) {
  if (!fits_signed32(al) || !within_exact_terms(low_signed(al))) return 0;
  for (int32_t i = is_minus_one(fc) ? low_signed(al) : 0;
       i <= kMaxSemiAxis && static_cast<long long int>(i) <= *al; ++i) {
    const int32_t b = low_signed(bl);
    if (!within_exact_terms(b)) break;
    const bool outer = static_cast<long long int>(i) == *al;
    ring(low_signed(xml), low_signed(yml), opaque(i), b, outer ? low_unsigned(c) : low_unsigned(fc));
  }
  return 0;
}
