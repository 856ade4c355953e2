// The character display update scan: Ngetnextupdate.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/data/past_the_end.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::HostValue;
using Bytes = std::vector<uint8_t>;

// A display as the host keeps it: one 64-bit integer per column, byte r holding row r.
struct Display {
  // Index is the column number. Neither at() nor set() checks it, and a row must stay within 0 to
  // 7, since a shift by 64 bits or more is undefined.
  std::vector<int64_t> columns;

  static Display blank(size_t cols, char fill = ' ') {
    Display d;
    // The multiplication copies the fill byte into all eight rows: a space, 0x20, gives
    // 0x2020202020202020. The cast to uint8_t keeps a fill of 0x80 or above from being
    // sign-extended first.
    const uint64_t row_fill = static_cast<uint8_t>(fill) * 0x0101010101010101u;
    d.columns.assign(cols, static_cast<int64_t>(row_fill));
    return d;
  }
  uint8_t at(size_t col, int row) const {
    return static_cast<uint8_t>(static_cast<uint64_t>(columns[col]) >> (8 * row));
  }
  void set(size_t col, int row, uint8_t ch) {
    uint64_t c = static_cast<uint64_t>(columns[col]);
    // Clears the row's byte before putting the new one in, so the other seven rows keep theirs:
    // for row 1 and 'a', bits 8 to 15 are emptied and 0x6100 is or-ed in.
    c = (c & ~(uint64_t{0xFF} << (8 * row))) | (uint64_t{ch} << (8 * row));
    columns[col] = static_cast<int64_t>(c);
  }
  void write(int row, size_t col, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) set(col + i, row, static_cast<uint8_t>(text[i]));
  }
  // Both ends are included, so columns 3 to 7 give five bytes.
  Bytes row_text(int row, size_t from, size_t to) const {
    Bytes r;
    for (size_t c = from; c <= to; ++c) r.push_back(at(c, row));
    return r;
  }
};

// Kept in the high words of startcol and startrow: the routine writes low words only.
constexpr int64_t kHighMarker = int64_t{0x5EED} << 32;

class ScreenUpdate : public OnEngine {
 protected:
  // The host's side of the scan: its variables, set up once and reused call after call.
  struct Host {
    // In the order of the routine's parameters. host() fills the members by position, so a change
    // of order here must be made there too.
    HostValue outchar, startcol, startrow, maxcols, maxrows, screen, displayed;
  };

  // The arrays take their size from the displays and not from maxcols, which lets a test pass a
  // count that is larger or smaller than what is really there. The default outchar holds a length
  // byte and 255 characters. startcol and startrow begin at 0xFFFF in the low word, so a write of
  // any real position shows.
  Host host(const Display& screen, const Display& displayed, int64_t maxcols, int64_t maxrows,
            uint32_t outchar_size = 256) {
    return Host{b().new_zeroed(outchar_size),
                b().new_int(kHighMarker | 0xFFFF),
                b().new_int(kHighMarker | 0xFFFF),
                b().new_int(maxcols),
                b().new_int(maxrows),
                b().new_ints(screen.columns),
                b().new_ints(displayed.columns)};
  }
  int64_t next(const Host& h) {
    return b()
        .call("Ngetnextupdate",
              {h.outchar, h.startcol, h.startrow, h.maxcols, h.maxrows, h.screen, h.displayed})
        .signed_value();
  }
  // Reads back the host's record of what is already shown, which the routine updates as it reports
  // each run.
  Display displayed(const Host& h, size_t cols) {
    Display d;
    for (uint32_t c = 0; c < cols; ++c) d.columns.push_back(b().int_at(h.displayed, c));
    return d;
  }
};

TEST_P(ScreenUpdate, UnchangedDisplayReturnsZeroAndWritesNothing) {
  Display screen = Display::blank(10);
  screen.write(0, 0, "hello");
  const Host h = host(screen, screen, 10, 2);
  EXPECT_EQ(next(h), 0);
  EXPECT_EQ(b().bytes_of(h.outchar), Bytes(256, 0));
  EXPECT_EQ(b().int_at(h.startcol), kHighMarker | 0xFFFF);
  EXPECT_EQ(b().int_at(h.startrow), kHighMarker | 0xFFFF);
  EXPECT_EQ(displayed(h, 10).columns, screen.columns);
}

TEST_P(ScreenUpdate, ReportsTheRunFromFirstToLastChangedColumn) {
  const Display old = Display::blank(10);
  Display screen = old;
  screen.write(1, 3, "abcde");
  screen.write(1, 4, " ");  // columns 4 to 6 unchanged: only 3 and 7 differ
  screen.write(1, 5, " ");
  screen.write(1, 6, " ");
  const Host h = host(screen, old, 10, 2, 6);  // an outchar just long enough for 5
  // Must be set up before the call. Six bytes are padded to eight with eight more behind them, so
  // ten bytes are marked.
  const PastTheEnd after(b(), h.outchar);

  EXPECT_EQ(next(h), 5);
  EXPECT_EQ(b().text_of(h.outchar), screen.row_text(1, 3, 7));
  EXPECT_TRUE(after.untouched());
  EXPECT_EQ(b().int_at(h.startcol), kHighMarker | 3);
  EXPECT_EQ(b().int_at(h.startrow), kHighMarker | 1);
  EXPECT_EQ(displayed(h, 10).columns, screen.columns);
  // The first call copied the run into the displayed array, so nothing differs any more.
  EXPECT_EQ(next(h), 0);
}

TEST_P(ScreenUpdate, LowerRowsComeFirstOnePerCall) {
  const Display old = Display::blank(20, '.');
  Display screen = old;
  screen.write(2, 1, "third row");
  screen.write(0, 12, "top");
  screen.write(3, 0, "beyond maxrows");
  // Rows 0 to 2 are scanned; the text in row 3 lies just outside.
  const Host h = host(screen, old, 20, 3);

  EXPECT_EQ(next(h), 3);
  EXPECT_EQ(b().text_of(h.outchar), screen.row_text(0, 12, 14));
  EXPECT_EQ(static_cast<uint32_t>(b().int_at(h.startrow)), 0u);
  EXPECT_EQ(next(h), 9);
  EXPECT_EQ(b().text_of(h.outchar), screen.row_text(2, 1, 9));
  EXPECT_EQ(static_cast<uint32_t>(b().int_at(h.startcol)), 1u);
  EXPECT_EQ(static_cast<uint32_t>(b().int_at(h.startrow)), 2u);
  EXPECT_EQ(next(h), 0);
  // Row 3 was never reported nor copied.
  EXPECT_EQ(displayed(h, 20).row_text(3, 0, 19), old.row_text(3, 0, 19));
}

TEST_P(ScreenUpdate, ChangesOutsideMaxrowsOrMaxcolsAreNotReported) {
  const Display old = Display::blank(8);
  Display screen = old;
  screen.set(0, 2, 'x');  // row 2 with maxrows 2
  screen.set(6, 0, 'y');  // column 6 with maxcols 6
  // With maxrows 2 each change is outside by one row or one column; with 0 there is no row to scan
  // at all.
  for (int64_t maxrows : {int64_t{2}, int64_t{0}}) {
    const Host h = host(screen, old, 6, maxrows);
    EXPECT_EQ(next(h), 0) << maxrows;
    EXPECT_EQ(displayed(h, 8).columns, old.columns);
  }
  const Host no_columns = host(screen, old, 0, 8);
  EXPECT_EQ(next(no_columns), 0);
}

TEST_P(ScreenUpdate, SingleChangedCellIsARunOfOne) {
  const Display old = Display::blank(40);
  Display screen = old;
  // The last cell of a 40 by 8 display. As row 7 is the top byte, 0xFF there also makes the
  // column's integer negative.
  screen.set(39, 7, 0xFF);
  const Host h = host(screen, old, 40, 8);
  EXPECT_EQ(next(h), 1);
  EXPECT_EQ(b().text_of(h.outchar), Bytes{0xFF});
  EXPECT_EQ(b().int_at(h.startcol), kHighMarker | 39);
  EXPECT_EQ(b().int_at(h.startrow), kHighMarker | 7);
}

TEST_P(ScreenUpdate, RandomDisplayIsBroughtUpToDateInOneCallPerChangedRow) {
  std::mt19937_64 rng(8 * 40);
  for (int round = 0; round < 5; ++round) {
    Display old, screen;
    for (int c = 0; c < 40; ++c) old.columns.push_back(static_cast<int64_t>(rng()));
    screen = old;
    std::vector<int> changed_rows;
    for (int r = 0; r < 8; ++r) {
      if (rng() % 3 == 0) continue;
      changed_rows.push_back(r);
      // One to four steps, which may hit the same column again.
      for (int k = 1 + rng() % 4; k > 0; --k) {
        const size_t c = rng() % 40;
        screen.set(c, r, screen.at(c, r) + 1);  // at most four steps: never back to old
      }
    }

    const Host h = host(screen, old, 40, 8);
    // changed_rows was filled in ascending order, the order in which the scan reports rows.
    for (int r : changed_rows) {
      const int64_t n = next(h);
      // Has to end the test: with n at 0 and col at 0, the last column passed to row_text below
      // would wrap round to a huge index.
      ASSERT_GT(n, 0) << "row " << r;
      const uint32_t col = static_cast<uint32_t>(b().int_at(h.startcol));
      EXPECT_EQ(static_cast<uint32_t>(b().int_at(h.startrow)), static_cast<uint32_t>(r));
      EXPECT_EQ(b().text_of(h.outchar), screen.row_text(r, col, col + n - 1));
    }
    EXPECT_EQ(next(h), 0);
    EXPECT_EQ(displayed(h, 40).columns, screen.columns);
  }
}

TEST_P(ScreenUpdate, SizesBeyondTheDisplayModelAreClamped) {
  // 255 columns and 8 rows are all a display can have: larger counts (or high words)
  // scan those and no more, and the longest run fits a host string.
  const Display old = Display::blank(255);
  Display screen = old;
  // Changes in the first and last columns of the last row make the longest run there is: 254 - 0 +
  // 1 = 255.
  screen.set(0, 7, 'a');
  screen.set(254, 7, 'z');
  for (auto [maxcols, maxrows] : {std::pair<int64_t, int64_t>{255, 8},
                                  {256, 9},
                                  {1000, 0xFFFFFFFF},
                                  {0xFFFFFFFF, 8},
                                  {0x80000000, 0x80000000},
                                  {(int64_t{1} << 32) | 255, (int64_t{3} << 32) | 8}}) {
    // A new set of variables for each pair of sizes, because a call brings the displayed array up
    // to date.
    const Host h = host(screen, old, maxcols, maxrows);
    // 255 columns take 2040 bytes, which need no padding, so the marker is eight bytes long,
    // exactly where a column 255 would lie.
    const PastTheEnd after_screen(b(), h.screen);
    const PastTheEnd after_displayed(b(), h.displayed);
    EXPECT_EQ(next(h), 255) << maxcols << " x " << maxrows;
    EXPECT_EQ(b().bytes_of(h.outchar)[0], 255);
    EXPECT_EQ(b().text_of(h.outchar), screen.row_text(7, 0, 254));
    EXPECT_TRUE(after_screen.untouched());
    EXPECT_TRUE(after_displayed.untouched());
    EXPECT_EQ(next(h), 0);
  }
  // The high words of maxcols and maxrows are ignored the other way too.
  const Host h = host(screen, old, (int64_t{1} << 32) | 10, (int64_t{1} << 32) | 8);
  // The low word of maxcols is 10, so of the two changes only the one in column 0 is in range.
  EXPECT_EQ(next(h), 1);
}

MXR_ON_EVERY_ENGINE(ScreenUpdate);

}  // namespace
}  // namespace mxr::test
