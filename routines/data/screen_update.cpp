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
  uint32_t lo;
  uint32_t hi;
  MXR_INLINE static Column at(const long long unsigned int* columns, uint32_t c) {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(columns + c);
    return Column{w[0], w[1]};
  }
  MXR_INLINE uint32_t row(uint32_t r) const {
    return ((r < 4 ? lo : hi) >> (8 * (r & 3))) & 0xFF;
  }
};

MXR_INLINE unsigned char* cell(long long unsigned int* columns, uint32_t c, uint32_t r) {
  return reinterpret_cast<unsigned char*>(columns + c) + r;
}

MXR_INLINE uint32_t at_most(uint32_t value, uint32_t limit) { return value < limit ? value : limit; }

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

  int32_t first[kRowsPerColumn];
  int32_t last[kRowsPerColumn];
  for (uint32_t r = 0; r < rows; ++r) first[r] = last[r] = -1;

  for (uint32_t c = 0; c < cols; ++c) {
    const Column in = Column::at(screen, c);
    const Column out = Column::at(displayed, c);
    if (in.lo == out.lo && in.hi == out.hi) continue;
    for (uint32_t r = 0; r < rows; ++r) {
      if (in.row(r) != out.row(r)) {
        if (first[r] < 0) first[r] = static_cast<int32_t>(c);
        last[r] = static_cast<int32_t>(c);
      }
    }
  }

  int32_t myreturn = -1;
  for (uint32_t r = rows; r-- > 0;) {
    if (first[r] >= 0) myreturn = static_cast<int32_t>(r);
  }
  if (myreturn < 0) return 0;

  const uint32_t row = static_cast<uint32_t>(myreturn);
  const uint32_t start = static_cast<uint32_t>(first[row]);
  const uint32_t end = static_cast<uint32_t>(last[row]);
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
