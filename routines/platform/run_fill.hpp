// An edge of a fill drawn as one horizontal run per row between two edges, as the
// back-ends' run loop (backend::fill_runs) reads and steps it.
#pragma once

#include "abi.hpp"

namespace mxr {

// An edge walked one row at a time from its start vertex (x, its first row) toward the
// vertex dx columns and dy rows on: its run end on the k-th row after the first is
// x + s / dy with s = k dx (sums wrap) and the quotient truncated toward zero, so the end
// moves toward the start vertex, never away from it.
struct EdgeWalk {
  int32_t x, dx, dy;
};

}  // namespace mxr
