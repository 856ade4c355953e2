#include "data.h"
#include "platform.hpp"

// Built without induction-variable rewriting, loop-invariant motion and the dominator
// optimizations: 16 bytes fewer, with the unchanged walk (written out in the platform
// layer) as fast as before and a changed row half an instruction a column slower.
// Renamed registers take 4 more.
#pragma GCC optimize("no-ivopts", "no-move-loop-invariants", "no-tree-dominator-opts", \
                     "rename-registers")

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

// The lowest row in which two copies of a column differ; they must differ somewhere. The
// word is chosen before its lowest set bit is found, so that search is written once: the
// bit's number in the column is that of the word's top bit (31 or 63) less the leading
// zeros above the lowest set bit alone.
MXR_INLINE uint32_t lowest_changed_row(Column in, Column out) {
  const uint32_t lo = in.lo ^ out.lo;
  const uint32_t changed = lo != 0 ? lo : in.hi ^ out.hi;
  const uint32_t top_bit = lo != 0 ? 31 : 63;  // rows 0 to 3, or 4 to 7
  return (top_bit - __builtin_clz(changed & (0 - changed))) / 8;
}

// The first column from c on whose two copies differ in any row, or cols. This walk is
// where an unchanged display spends its time.
MXR_INLINE uint32_t next_changed(const long long unsigned int* screen,
                                 const long long unsigned int* displayed, uint32_t c,
                                 uint32_t cols) {
  if (c >= cols) return cols;
  return c + first_difference(screen + c, displayed + c, cols - c);
}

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

  // One pass keeps the lowest changed row found so far with its first and last changed
  // column. Once a row is found, changes only in the rows above it no longer count.
  uint32_t row = kRowsPerColumn;  // none yet
  uint32_t limit = rows;          // the rows below it count
  uint32_t start = 0, end = 0;
  for (uint32_t c = 0; (c = next_changed(screen, displayed, c, cols)) != cols; ++c) {
    const uint32_t r = lowest_changed_row(Column::at(screen, c), Column::at(displayed, c));
    if (r >= limit) continue;
    if (r != row) {  // a lower row than any before: its run starts here
      row = r;
      limit = r + 1;
      start = c;
    }
    end = c;
  }
  if (row == kRowsPerColumn) return 0;  // nothing changed: nothing is written

  // Every cell of the run is copied, the unchanged ones between its ends included.
  *startcol = start;
  const uint32_t count = end - start + 1;
  const unsigned char* from = cell(screen, start, row);
  unsigned char* to = cell(displayed, start, row);
  unsigned char* text = outchar + 1;
  unsigned char* const text_end = text + count;
  do {
    *to = *text = *from;
    from += kRowsPerColumn;
    to += kRowsPerColumn;
  } while (++text != text_end);
  *startrow = row;
  outchar[0] = static_cast<unsigned char>(count);
  return result_signed(static_cast<int32_t>(count));
}
