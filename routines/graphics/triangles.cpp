// Filled triangles as one horizontal run per row, and their outlines.
#include "graphics.h"
#include "platform.hpp"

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
  const EdgeWalk long_edge{v0.x, wrap_sub(v2.x, v0.x), wrap_sub(v2.y, v0.y), 0};
  const EdgeWalk short_edge{v0.x, wrap_sub(v1.x, v0.x), wrap_sub(v1.y, v0.y), 0};
  FillRuns(long_edge, short_edge, colour, v0.y, v1.y == v2.y ? v2.y : wrap_sub(v1.y, 1), v2.y);
}

}  // namespace

// Fills in fc unless fc is -1, then outlines in c along the vertices as given, unless c
// is fc (both compared whole).
extern "C" long long int triangle(long long int* xx0, long long int* yy0, long long int* xx1,
                                  long long int* yy1, long long int* xx2, long long int* yy2,
                                  long long int* c, long long int* fc) {
  // The outline's addresses wait in memory while the fill runs, so that the registers
  // that survive host calls are all the fill's.
  long long int* volatile const parked[] = {xx0, yy0, xx1, yy1, xx2, yy2, c, fc};
  if (!is_minus_one(fc)) {
    fill_triangle({low_signed(xx0), low_signed(yy0)}, {low_signed(xx1), low_signed(yy1)},
                  {low_signed(xx2), low_signed(yy2)}, low_unsigned(fc));
  }
  if (!same_value(parked[6], parked[7])) {
    const uint32_t colour = low_unsigned(parked[6]);
    long long int* const v[] = {parked[0], parked[1], parked[2], parked[3], parked[4], parked[5]};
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
  // The arrays' addresses wait in memory while a fill runs, as in triangle.
  long long int* volatile const parked[] = {numberoftriangles, xx0, yy0, xx1, yy1, xx2, yy2, col};
  for (int32_t nt = 0; less_than(nt, parked[0]); ++nt) {
    fill_triangle({low_signed(parked[1] + nt), low_signed(parked[2] + nt)},
                  {low_signed(parked[3] + nt), low_signed(parked[4] + nt)},
                  {low_signed(parked[5] + nt), low_signed(parked[6] + nt)},
                  low_unsigned(parked[7] + nt));
  }
  return 0;
}
