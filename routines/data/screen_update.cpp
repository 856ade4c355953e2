#include "data.h"
#include "platform.hpp"

using namespace mxr;

namespace {

// A column holds one character per row: byte r of the 64-bit host integer is row r.
constexpr uint32_t kRowsPerColumn = 8;
// A run is returned in a host string, whose length byte counts at most 255 characters.
constexpr uint32_t kLongestRun = 255;

// One column of a display, both words, as the scan reads it.
struct Column {
  uint32_t lo;  // rows 0 to 3
  uint32_t hi;  // rows 4 to 7
  MXR_INLINE static Column at(const long long unsigned int* columns, uint32_t c) {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(columns + c);
    return Column{w[0], w[1]};
  }
};

// The lowest and highest changed column of every row, -1 while the row has none.
struct ChangedRuns {
  int32_t first[kRowsPerColumn];
  int32_t last[kRowsPerColumn];

  // Notes column c's changed cells among rows base to base + 3 below `rows`: byte k of
  // `changed` is nonzero when row base + k differs.
  MXR_INLINE void note(uint32_t changed, uint32_t base, uint32_t rows, uint32_t c) {
    for (uint32_t r = base; changed != 0 && r < rows; ++r, changed >>= 8) {
      if ((changed & 0xFF) != 0) {
        if (first[r] < 0) first[r] = static_cast<int32_t>(c);
        last[r] = static_cast<int32_t>(c);
      }
    }
  }
};

MXR_INLINE unsigned char* cell(long long unsigned int* columns, uint32_t c, uint32_t r) {
  return reinterpret_cast<unsigned char*>(columns + c) + r;
}

MXR_INLINE uint32_t at_most(uint32_t value, uint32_t limit) {
  return value < limit ? value : limit;
}

}  // namespace

// Finds the lowest-numbered row with a changed cell, returns the run of that row from
// its first to its last changed column in outchar (with the run's column and row in the
// low words of startcol and startrow) and marks the run as displayed. Rows beyond 8 and
// columns beyond 255 are outside the display model and are not scanned.
extern "C" long long int Ngetnextupdate(unsigned char* outchar, unsigned int* startcol,
                                        unsigned int* startrow, unsigned int* maxcols,
                                        unsigned int* maxrows, long long unsigned int* screen,
                                        long long unsigned int* displayed) {
  const uint32_t cols = at_most(low_unsigned(maxcols), kLongestRun);
  const uint32_t rows = at_most(low_unsigned(maxrows), kRowsPerColumn);

  ChangedRuns runs;
  for (uint32_t r = 0; r < rows; ++r) runs.first[r] = runs.last[r] = -1;
  for (uint32_t c = 0; c < cols; ++c) {
    const Column in = Column::at(screen, c);
    const Column out = Column::at(displayed, c);
    const uint32_t changed_lo = in.lo ^ out.lo;
    const uint32_t changed_hi = in.hi ^ out.hi;
    if ((changed_lo | changed_hi) == 0) continue;
    runs.note(changed_lo, 0, rows, c);
    runs.note(changed_hi, 4, rows, c);
  }

  int32_t myreturn = -1;
  for (uint32_t r = rows; r-- > 0;) {
    if (runs.first[r] >= 0) myreturn = static_cast<int32_t>(r);
  }
  if (myreturn < 0) return 0;

  // Every cell of the run is copied, the unchanged ones between its ends included.
  const uint32_t row = static_cast<uint32_t>(myreturn);
  const uint32_t start = static_cast<uint32_t>(runs.first[row]);
  const uint32_t end = static_cast<uint32_t>(runs.last[row]);
  *startcol = start;
  uint32_t count = 0;
  for (uint32_t c = start; c <= end; ++c) {
    const unsigned char ch = *cell(screen, c, row);
    *cell(displayed, c, row) = ch;
    outchar[++count] = ch;
  }
  *startrow = row;
  outchar[0] = static_cast<unsigned char>(count);
  return result_signed(static_cast<int32_t>(count));
}
