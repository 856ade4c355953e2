// A wide line with anti-aliased edges, pixel by pixel: a Bresenham-style walk that paints
// a run across the line at every step, each pixel shaded by its distance to the line.
#include "graphics.h"
#include "platform.hpp"

// Built without induction-variable rewriting and loop-invariant motion: what they derive
// and hoist would live across the host calls of every pixel, each value in a saved
// register or a stack slot (96 bytes of the routine). The allocation switches after them
// (variables kept apart, expressions not moved to their uses, registers renamed, no
// jump threading, no sinking or hoisting of code) leave 12 fewer stack loads and stores
// around those calls: 48 bytes more, each of them measured in this set.
#pragma GCC optimize("no-ivopts", "no-move-loop-invariants", "no-schedule-insns2", \
                     "no-tree-coalesce-vars", "rename-registers", "no-tree-ter", \
                     "no-thread-jumps", "no-tree-sink", "no-code-hoisting")

using namespace mxr;

namespace {

using Error = long long int;

// Whether an error is above 0x7FFFFFFF: its high word is positive, or 0 under a low word
// whose top bit is set. An error starts from 32-bit values and a run stops once its
// error passes 0x7FFFFFFF, so it stays below 2^34 in size and the sum cannot overflow.
MXR_INLINE bool beyond_32_bits(Error e) {
  const uint64_t bits = static_cast<uint64_t>(e);
  return static_cast<int32_t>(bits >> 32) + static_cast<int32_t>(static_cast<uint32_t>(bits) >> 31) > 0;
}

// Whether x < y as 64-bit signed values, its word comparisons joined without branches.
MXR_INLINE bool before(HostInt x, HostInt y) {
  return (x.hi < y.hi) | ((x.hi == y.hi) & (x.lo < y.lo));
}

MXR_INLINE Error magnitude(Error e) { return e < 0 ? -e : e; }
MXR_INLINE int32_t magnitude32(int32_t v) { return v < 0 ? wrap_sub(0, v) : v; }

// The bytes 0 to 2 of a colour that are 255, as a mask of those bytes: the bytes of the
// complement that are 0, found for all four at once (byte 3 is made nonzero first). A
// byte's low 7 bits plus 0x7F carry into its top bit unless they are all 0.
MXR_INLINE uint32_t full_channels_of(uint32_t colour) {
  const uint32_t t = ~colour | 0xFF000000u;
  const uint32_t zero_tops = ~(((t & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | t | 0x7F7F7F7Fu);
  const uint32_t ones = zero_tops >> 7;  // 1 in the low bit of each full byte
  return (ones << 8) - ones;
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
  bool one_colour;         // fc equals bc: every pixel is bc, nothing is shaded
  uint32_t bc;
  uint32_t full_channels;  // the bytes of pc the colour rule sets: those of fc that are 255
  FloatBits ed, wd;
  long long int* max;
  long long int* min;
  uint32_t pc = 0;  // the bytes the rule leaves alone start at 0: black, byte 3 clear
  int32_t a = 0;    // the shade last computed

  // max(0, 255 ((m / ed + 1) - wd)): 8 service calls.
  MXR_INLINE int32_t shade(Error m) const {
    const FloatBits distance = FloatDiv(IntToFloat(m), ed);
    const FloatBits one = IntToFloat(1);
    const FloatBits beyond = FloatSub(FloatAdd(distance, one), wd);
    const FloatBits full = IntToFloat(255);
    const long long int level = FloatToInt(FloatMul(full, beyond));
    return level < 0 ? 0 : static_cast<int32_t>(level);
  }

  // The core is dark; the edge fades toward the channels of fc at full strength: bytes 0
  // and 2 of pc take the shade, byte 1 the shade plus 4 capped at 255, each where that
  // byte of fc is 255. The other bytes keep their value.
  MXR_INLINE uint32_t colour(Error m) {
    if (one_colour) return pc = bc;
    a = shade(m);
    const uint32_t level = static_cast<uint32_t>(a) & 0xFF;
    // The shade is a signed word: a conversion whose low word has its top bit set gives a
    // negative one, which is below 256, so byte 1 takes the low 8 bits of a + 4 then.
    const int32_t lifted = wrap_add(a, 4);
    const uint32_t byte1 = lifted < 256 ? static_cast<uint32_t>(lifted) & 0xFF : 255;
    const uint32_t shaded = level | byte1 << 8 | level << 16;
    return pc = (pc & ~full_channels) | (shaded & full_channels);
  }

  // Folds the last shade into max and min and echoes it on the console as a line.
  MXR_INLINE void report() const {
    // Each bound's two words are compared without a branch between them, so that its
    // address is loaded once.
    const HostInt shade{static_cast<uint32_t>(a), a >> 31};
    if (before(shade, load_int(min))) store_signed(min, a);
    if (before(load_int(max), shade)) store_signed(max, a);
    char ca[14];
    FormatInteger(ca, a, 10);
    // A shade's text has at most 11 characters, so the end and its three bytes fit.
    char* end = ca;
    while (end != ca + 11 && *end != 0) ++end;
    end[0] = 10;
    end[1] = 13;
    end[2] = 0;
    PrintText(ca);
  }

  // A run across the line goes on while its error is below ed * wd (3 service calls). It
  // also ends where its error would leave the 32-bit range, which only a width far
  // beyond any display reaches.
  MXR_INLINE bool within_width(Error e2) const {
    if (beyond_32_bits(e2)) return false;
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
  const uint32_t full_channels = full_channels_of(fc);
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
  Shader s{fc == bc, bc, full_channels, error_scale(dx, dy), wd, max, min};

  // Each step paints two runs: the main pixel and, on an x step, its column toward sy;
  // then, on a y step, a row toward sx from the main pixel. Both are one loop, so the
  // shading and the width test are written once.
  int32_t e = 0;  // the error of this step's main pixel
  int32_t x_main = x0;
  bool x_step = false;
  for (bool column = true;; column = !column) {
    if (column) {
      e = err;
      x_main = x0;
      x_step = wrap_add(e, e) >= wrap_sub(0, dx);
    } else if (wrap_add(e, e) > dy) {
      continue;  // no y step: no row
    }
    // The column starts at the main pixel, whose error is e - dx + dy, and each pixel of
    // it has dx more; the row's first pixel, beside the main one, has dx - e and each
    // next one dy more.
    int32_t px = column ? x0 : x_main, py = y0;
    Error e2 = column ? Error{e} - dx + dy : Error{dx} - e;
    const int32_t growth = column ? dx : dy;
    const bool past_end = column ? dx > dy : dx < dy;  // the run may pass the end's row or column
    for (bool main_pixel = column;; main_pixel = false) {
      if (!main_pixel) {
        const int32_t at = column ? py : px, end = column ? y1 : x1;
        if (!(s.within_width(e2) && (at != end || past_end))) break;
        if (column) {
          py = wrap_add(py, sy);
        } else {
          px = wrap_add(px, sx);
          if (!s.one_colour) s.report();
        }
      }
      PlotPixel(px, py, s.colour(magnitude(e2)));
      e2 += growth;
      if (column && !x_step) break;
    }
    if (column) {
      if (x_step) {
        if (x0 == x1) break;
        err = wrap_sub(err, dy);
        x0 = wrap_add(x0, sx);
      }
    } else {
      if (y0 == y1) break;
      err = wrap_add(err, dx);
      y0 = wrap_add(y0, sy);
    }
  }
  return 0;
}
