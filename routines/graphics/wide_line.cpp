// A wide line with anti-aliased edges, pixel by pixel: a Bresenham-style walk that paints
// a run across the line at every step, each pixel shaded by its distance to the line.
#include "graphics.h"
#include "platform.hpp"

using namespace mxr;

namespace {

using Error = long long int;

constexpr Error kErrorLimit = 0x7FFFFFFF;

MXR_INLINE Error magnitude(Error e) { return e < 0 ? -e : e; }
MXR_INLINE int32_t magnitude32(int32_t v) { return v < 0 ? wrap_sub(0, v) : v; }

MXR_INLINE uint32_t byte_of(uint32_t word, int k) { return (word >> (8 * k)) & 0xFF; }
MXR_INLINE uint32_t with_byte(uint32_t word, int k, uint32_t byte) {
  return (word & ~(0xFFu << (8 * k))) | ((byte & 0xFF) << (8 * k));
}

// The line's length sqrt(dx^2 + dy^2), 1 for a single point: from an estimate at most
// 12% high (the larger delta plus half the smaller), three Newton steps reach single
// precision. 13 service calls, 1 for a single point.
MXR_INLINE FloatBits error_scale(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return IntToFloat(1);
  const uint32_t big = dx > dy ? dx : dy, small = dx > dy ? dy : dx;
  const FloatBits square = IntToFloat(Error{dx} * dx + Error{dy} * dy);
  const FloatBits twice_estimate = IntToFloat(2 * Error{big} + small);
  const FloatBits two = IntToFloat(2);
  FloatBits root = FloatDiv(twice_estimate, two);
  for (int32_t step = 0; step < 3; ++step) {
    const FloatBits quotient = FloatDiv(square, root);
    const FloatBits sum = FloatAdd(root, quotient);
    root = FloatDiv(sum, two);
  }
  return root;
}

// The colour of each pixel from its error magnitude, and the shade reports.
struct Shader {
  uint32_t fc, bc;
  FloatBits ed, wd;
  long long int* max;
  long long int* min;
  uint32_t pc = 0;  // the bytes the rule leaves alone start at 0: black, byte 3 clear
  int32_t a = 0;    // the shade last computed

  MXR_INLINE bool one_colour() const { return fc == bc; }

  // max(0, 255 ((m / ed + 1) - wd)): 8 service calls.
  MXR_INLINE int32_t shade(Error m) const {
    const FloatBits distance = FloatDiv(IntToFloat(m), ed);
    const FloatBits one = IntToFloat(1);
    const FloatBits beyond = FloatSub(FloatAdd(distance, one), wd);
    const FloatBits full = IntToFloat(255);
    const long long int level = FloatToInt(FloatMul(full, beyond));
    return level < 0 ? 0 : static_cast<int32_t>(level);
  }

  // The core is dark; the edge fades toward the channels of fc at full strength.
  MXR_INLINE uint32_t colour(Error m) {
    if (one_colour()) return pc = bc;
    a = shade(m);
    const uint32_t level = static_cast<uint32_t>(a);
    // The shade is a signed word: a conversion whose low word has its top bit set gives a
    // negative one, which is below 256, so byte 1 takes the low 8 bits of a + 4 then.
    const int32_t lifted = wrap_add(a, 4);
    if (byte_of(fc, 0) == 255) pc = with_byte(pc, 0, level);
    if (byte_of(fc, 1) == 255)
      pc = with_byte(pc, 1, lifted < 256 ? static_cast<uint32_t>(lifted) : 255);
    if (byte_of(fc, 2) == 255) pc = with_byte(pc, 2, level);
    return pc;
  }

  // Folds the last shade into max and min and echoes it on the console as a line.
  MXR_INLINE void report() const {
    const long long int shade = a;
    if (shade < *min) store_signed(min, a);
    if (shade > *max) store_signed(max, a);
    char ca[14];
    FormatInteger(ca, a, 10);
    // A shade's text has at most 11 characters, so the end and its three bytes fit.
    uint32_t end = 0;
    while (end < 11 && ca[end] != 0) ++end;
    ca[end] = 10;
    ca[end + 1] = 13;
    ca[end + 2] = 0;
    PrintText(ca);
  }

  // A run across the line goes on while its error is below ed * wd (3 service calls). It
  // also ends where its error would leave the 32-bit range, which only a width far
  // beyond any display reaches.
  MXR_INLINE bool within_width(Error e2) const {
    if (e2 > kErrorLimit) return false;
    const FloatBits error = IntToFloat(e2);
    const FloatBits limit = FloatMul(ed, wd);
    return FloatCompare(error, limit) == -1;
  }
};

}  // namespace

// Writes max and min (the range of the shades reported, from 0 and 1000), returns 0.
extern "C" long long int WideBlackLine(long long int* xx0, long long int* yy0, long long int* xx1,
                                       long long int* yy1, long long int* wwd, long long int* ffc,
                                       long long int* bbc, long long int* max, long long int* min) {
  store_signed(max, 0);
  store_signed(min, 1000);
  const uint32_t fc = low_unsigned(ffc), bc = low_unsigned(bbc);
  int32_t x0 = low_signed(xx0), y0 = low_signed(yy0);
  const int32_t x1 = low_signed(xx1), y1 = low_signed(yy1);
  const FloatBits width = IntToFloat(*wwd);

  const int32_t dx = magnitude32(wrap_sub(x1, x0)), sx = x0 < x1 ? 1 : -1;
  const int32_t dy = magnitude32(wrap_sub(y1, y0)), sy = y0 < y1 ? 1 : -1;
  int32_t err = wrap_sub(dx, dy);

  const FloatBits one = IntToFloat(1);
  const FloatBits sum = FloatAdd(width, one);
  const FloatBits two = IntToFloat(2);
  const FloatBits wd = FloatDiv(sum, two);
  Shader s{fc, bc, error_scale(dx, dy), wd, max, min};

  for (;;) {
    PlotPixel(x0, y0, s.colour(magnitude(Error{err} - dx + dy)));
    const int32_t e = err;  // the error of this main pixel
    int32_t x2 = x0;
    if (wrap_add(e, e) >= wrap_sub(0, dx)) {  // x step, with its run toward sy
      Error e2 = Error{e} + dy;
      for (int32_t y2 = y0; s.within_width(e2) && (y1 != y2 || dx > dy); e2 += dx) {
        y2 = wrap_add(y2, sy);
        PlotPixel(x0, y2, s.colour(magnitude(e2)));
      }
      if (x0 == x1) break;
      err = wrap_sub(err, dy);
      x0 = wrap_add(x0, sx);
    }
    if (wrap_add(e, e) <= dy) {  // y step, with its run toward sx
      for (Error e2 = Error{dx} - e; s.within_width(e2) && (x1 != x2 || dx < dy); e2 += dy) {
        x2 = wrap_add(x2, sx);
        if (!s.one_colour()) s.report();
        PlotPixel(x2, y0, s.colour(magnitude(e2)));
      }
      if (y0 == y1) break;
      err = wrap_add(err, dx);
      y0 = wrap_add(y0, sy);
    }
  }
  return 0;
}
