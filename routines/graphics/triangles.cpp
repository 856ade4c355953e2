// Filled triangles as one horizontal run per row, and their outlines.
#include "graphics.h"
#include "platform.hpp"

// Built without induction-variable rewriting and loop-invariant motion: what they derive
// and hoist would live across each run's host call in saved registers or stack slots.
#pragma GCC optimize("no-ivopts", "no-move-loop-invariants")

using namespace mxr;

namespace {

struct Vertex {
  int32_t x, y;
};

// Puts the later vertex first when it lies on a strictly smaller row, so vertices on one
// row keep their given order.
MXR_INLINE void order_by_row(Vertex& earlier, Vertex& later) {
  const bool swap = later.y < earlier.y;  // selected, not branched: two moves each
  const Vertex e = earlier, l = later;
  earlier = {swap ? l.x : e.x, swap ? l.y : e.y};
  later = {swap ? e.x : l.x, swap ? e.y : l.y};
}

MXR_INLINE int32_t least(int32_t a, int32_t b) { return b < a ? b : a; }
MXR_INLINE int32_t greatest(int32_t a, int32_t b) { return b > a ? b : a; }

// One run per row from the top vertex's row to the bottom one's, in row order, between
// the long edge v0-v2 and a short edge: v0-v1 for the upper section, v1-v2 from row y1
// on (from the first row when the top is flat; never when the bottom is flat, where the
// upper section ends on y2). The run loop stops on its last row rather than past it, so
// rows at the ends of the 32-bit range end it too.
MXR_INLINE void fill_triangle(Vertex v0, Vertex v1, Vertex v2, uint32_t colour) {
  order_by_row(v0, v1);
  order_by_row(v1, v2);
  order_by_row(v0, v1);
  if (v0.y == v2.y) {
    FillRectangle(least(least(v0.x, v1.x), v2.x), v0.y, greatest(greatest(v0.x, v1.x), v2.x), v0.y,
                  colour);
    return;
  }
  // The short edge of the first row runs to v1 from v0, or to v2 from v1 when the top is
  // flat; its section ends on y1 - 1, or on y2 when it reaches v2.
  const bool flat_top = v1.y == v0.y;
  const Vertex to = flat_top ? v2 : v1;
  const int32_t from = flat_top ? v1.x : v0.x;
  FillRuns({v0.x, wrap_sub(v2.x, v0.x), wrap_sub(v2.y, v0.y)},
           {from, wrap_sub(to.x, from), wrap_sub(to.y, v0.y)}, colour, v0.y,
           to.y == v2.y ? v2.y : wrap_sub(to.y, 1), v2.y);
}

}  // namespace

// Fills in fc unless fc is -1, then outlines in c along the vertices as given, unless c
// is fc (both compared whole).
extern "C" long long int triangle(long long int* xx0, long long int* yy0, long long int* xx1,
                                  long long int* yy1, long long int* xx2, long long int* yy2,
                                  long long int* c, long long int* fc) {
  if (!is_minus_one(fc)) {
    fill_triangle({low_signed(xx0), low_signed(yy0)}, {low_signed(xx1), low_signed(yy1)},
                  {low_signed(xx2), low_signed(yy2)}, low_unsigned(fc));
  }
  // The outline's addresses are read again from the argument slots, so that the
  // registers that survive host calls are all the fill's.
  kept_in_memory(xx0, yy0, xx1, yy1, xx2, yy2, c, fc);
  if (!same_value(c, fc)) {
    const uint32_t colour = low_unsigned(c);
    long long int* const v[] = {xx0, yy0, xx1, yy1, xx2, yy2};  // read once for the three lines
    DrawLine(low_signed(v[0]), low_signed(v[1]), low_signed(v[2]), low_signed(v[3]), 1, colour);
    DrawLine(low_signed(v[2]), low_signed(v[3]), low_signed(v[4]), low_signed(v[5]), 1, colour);
    DrawLine(low_signed(v[4]), low_signed(v[5]), low_signed(v[0]), low_signed(v[1]), 1, colour);
  }
  return 0;
}

// Fills triangle k of the seven parallel arrays in col[k], for k below the count.
extern "C" long long int triangles(long long int* numberoftriangles, long long int* xx0,
                                   long long int* yy0, long long int* xx1, long long int* yy1,
                                   long long int* xx2, long long int* yy2, long long int* col) {
  // The arrays' addresses are read from the argument slots for each triangle, so that
  // the registers that survive host calls are all the fill's.
  for (int32_t nt = 0;; ++nt) {
    kept_in_memory(numberoftriangles, xx0, yy0, xx1, yy1, xx2, yy2, col);
    if (!less_than(nt, numberoftriangles)) break;
    fill_triangle({low_signed(xx0 + nt), low_signed(yy0 + nt)},
                  {low_signed(xx1 + nt), low_signed(yy1 + nt)},
                  {low_signed(xx2 + nt), low_signed(yy2 + nt)}, low_unsigned(col + nt));
  }
  return 0;
}
