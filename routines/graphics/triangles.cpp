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
  if (later.y < earlier.y) {
    const Vertex t = earlier;
    earlier = later;
    later = t;
  }
}

MXR_INLINE void run(int32_t a, int32_t b, int32_t y, uint32_t colour) {
  if (b < a) {
    const int32_t t = a;
    a = b;
    b = t;
  }
  FillRectangle(a, y, b, y, colour);
}

MXR_INLINE int32_t least(int32_t a, int32_t b) { return b < a ? b : a; }
MXR_INLINE int32_t greatest(int32_t a, int32_t b) { return b > a ? b : a; }

// An edge walked row by row from its start vertex: the accumulated numerator replaces a
// multiplication per row, and the one division per row truncates toward zero, so the
// run end moves toward the start vertex, never away from it.
struct Edge {
  int32_t x, dx, dy;
  int32_t s = 0;
  MXR_INLINE int32_t next() {
    const int32_t at = wrap_add(x, divide(s, dy));
    s = wrap_add(s, dx);
    return at;
  }
};

// One run per row from the top vertex's row to the bottom one's, in row order, between
// the long edge v0-v2 and a short edge: v0-v1 for the upper section, v1-v2 from row y1
// on (from the first row when the top is flat; never when the bottom is flat, where the
// upper section ends on y2). The loop stops on its last row rather than past it, so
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
  Edge long_edge{v0.x, wrap_sub(v2.x, v0.x), wrap_sub(v2.y, v0.y)};
  Edge short_edge{v0.x, wrap_sub(v1.x, v0.x), wrap_sub(v1.y, v0.y)};
  for (int32_t y = v0.y;; ++y) {
    if (y == v1.y && v1.y != v2.y)
      short_edge = Edge{v1.x, wrap_sub(v2.x, v1.x), wrap_sub(v2.y, v1.y)};
    const int32_t a = short_edge.next();
    const int32_t b = long_edge.next();
    run(a, b, y, colour);
    if (y == v2.y) break;
  }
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
  if (!same_value(c, fc)) {
    const uint32_t colour = low_unsigned(c);
    DrawLine(low_signed(xx0), low_signed(yy0), low_signed(xx1), low_signed(yy1), 1, colour);
    DrawLine(low_signed(xx1), low_signed(yy1), low_signed(xx2), low_signed(yy2), 1, colour);
    DrawLine(low_signed(xx2), low_signed(yy2), low_signed(xx0), low_signed(yy0), 1, colour);
  }
  return 0;
}

// Fills triangle k of the seven parallel arrays in col[k], for k below the count.
extern "C" long long int triangles(long long int* numberoftriangles, long long int* xx0,
                                   long long int* yy0, long long int* xx1, long long int* yy1,
                                   long long int* xx2, long long int* yy2, long long int* col) {
  for (int32_t nt = 0; less_than(nt, numberoftriangles); ++nt) {
    fill_triangle({low_signed(xx0 + nt), low_signed(yy0 + nt)},
                  {low_signed(xx1 + nt), low_signed(yy1 + nt)},
                  {low_signed(xx2 + nt), low_signed(yy2 + nt)}, low_unsigned(col + nt));
  }
  return 0;
}
