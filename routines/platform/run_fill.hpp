// An edge of a fill drawn as one horizontal run per row between two edges, as the
// back-ends' run loop (backend::fill_runs) reads and steps it.
#pragma once

#include "abi.hpp"

namespace mxr {

// An edge walked one row at a time: its run end on a row is x + s / dy, the quotient
// truncated toward zero, and s then grows by dx (sums wrap).
struct EdgeWalk {
  int32_t x, dx, dy, s;
};

}  // namespace mxr
