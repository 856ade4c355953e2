// Ngetnextupdate on displays whose changes sit at every bit of every row byte, every row
// count from 1 to 8 and column counts up to 255, with every value fenced and the output
// string's room exactly maxcols + 1 bytes placed at each offset in a word. A display is
// brought up to date call by call, each call checked against a model of one scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Columns = std::vector<int64_t>;

uint8_t cell(int64_t column, int row) { return static_cast<uint8_t>(static_cast<uint64_t>(column) >> (8 * row)); }

struct Scan {
  int64_t count = 0;  // 0: nothing changed
  uint32_t row = 0, first = 0;
  Bytes text;
  Columns displayed;
};

// One scan as users are told it works: the lowest row with a changed cell, the run from
// its first to its last changed column, that row's bytes of the run copied to displayed.
Scan model_scan(const Columns& screen, Columns displayed, uint32_t maxcols, uint32_t maxrows) {
  maxcols = std::min(maxcols, 255u);
  maxrows = std::min(maxrows, 8u);
  Scan s;
  for (uint32_t r = 0; r < maxrows && s.count == 0; ++r) {
    int first = -1, last = -1;
    for (uint32_t c = 0; c < maxcols; ++c)
      if (cell(screen[c], r) != cell(displayed[c], r)) {
        if (first < 0) first = c;
        last = c;
      }
    if (first < 0) continue;
    s.row = r;
    s.first = first;
    for (int c = first; c <= last; ++c) {
      const uint64_t mask = uint64_t{0xFF} << (8 * r);
      displayed[c] = static_cast<int64_t>((static_cast<uint64_t>(displayed[c]) & ~mask) |
                                          (static_cast<uint64_t>(screen[c]) & mask));
      s.text.push_back(cell(screen[c], r));
    }
    s.count = last - first + 1;
  }
  s.displayed = std::move(displayed);
  return s;
}

constexpr int64_t kHigh = int64_t{0x5EED} << 32;

class ScreenUpdateEdges : public OnEngine {};

TEST_P(ScreenUpdateEdges, DisplaysWithChangesAtEveryBitMatchTheModelCallByCall) {
  std::mt19937_64 rng(33);
  struct Size {
    uint32_t cols, rows;
  };
  const std::vector<Size> sizes{{1, 1}, {1, 8}, {2, 3}, {5, 4}, {5, 5}, {17, 7}, {64, 8}, {254, 6}, {255, 8}, {255, 2}};
  for (const Size& size : sizes) {
    for (uint32_t misalign = 0; misalign < 4; ++misalign) {
      const std::string where = std::to_string(size.cols) + " x " + std::to_string(size.rows) + ", misalign " +
                                std::to_string(misalign);
      Columns screen(size.cols), displayed(size.cols);
      for (uint32_t c = 0; c < size.cols; ++c) {
        displayed[c] = static_cast<int64_t>(rng());
        uint64_t diff = 0;
        for (int r = 0; r < 8; ++r) {
          switch (rng() % 6) {
            case 0: diff |= uint64_t{1} << (8 * r + rng() % 8); break;  // one bit of the row's byte
            case 1: diff |= uint64_t{0x80} << (8 * r); break;           // its top bit
            case 2: diff |= (rng() & 0xFF) << (8 * r); break;           // any change, or none
            default: break;                                             // unchanged
          }
        }
        screen[c] = static_cast<int64_t>(static_cast<uint64_t>(displayed[c]) ^ diff);
      }
      // Rows from the top: at most one call per row, then 0.
      for (int call = 0; call <= 8; ++call) {
        const Scan m = model_scan(screen, displayed, size.cols, size.rows);
        Value outchar = Value::area(Bytes(size.cols + 1, 0xEE));
        outchar.misalign = misalign;
        bench::CallOptions apart;
        apart.placement = bench::CallOptions::Placement::Apart;
        apart.placement_seed = call * 4 + misalign;
        const bench::CallRecord r = b().call(
            "Ngetnextupdate",
            {outchar, Value::integer(kHigh | 0xFFFF), Value::integer(kHigh | 0xFFFF), Value::integer(size.cols),
             Value::integer(size.rows), Value::ints(screen), Value::ints(displayed)},
            apart);
        ASSERT_FALSE(r.fault.has_value()) << where << ", call " << call << ": " << r.fault->report();
        ASSERT_EQ(r.signed_result(), m.count) << where << ", call " << call;
        std::vector<size_t> changed;
        for (const bench::ChangedValue& v : r.changed) changed.push_back(v.index);
        if (m.count == 0) {
          EXPECT_TRUE(r.changed.empty()) << where << ": nothing is written";
          break;
        }
        for (const bench::ChangedValue& v : r.changed) {
          if (v.index == 0) {
            Bytes expected(size.cols + 1, 0xEE);
            expected[0] = static_cast<uint8_t>(m.count);
            std::copy(m.text.begin(), m.text.end(), expected.begin() + 1);
            EXPECT_EQ(v.now.bytes, expected) << where << ", call " << call;
          } else if (v.index == 1) {
            EXPECT_EQ(v.now.int_at(0), kHigh | m.first) << where << ", call " << call;
          } else if (v.index == 2) {
            EXPECT_EQ(v.now.int_at(0), kHigh | m.row) << where << ", call " << call;
          } else if (v.index == 6) {
            EXPECT_EQ(v.now.int_values(), m.displayed) << where << ", call " << call;
          } else {
            ADD_FAILURE() << where << ": value " << v.index << " written";
          }
        }
        EXPECT_EQ(changed.front(), 0u) << where << ": outchar written";
        EXPECT_EQ(changed.back(), 6u) << where << ": displayed written";
        displayed = m.displayed;
      }
    }
  }
}

MXR_ON_EVERY_ENGINE(ScreenUpdateEdges);

}  // namespace
}  // namespace mxr::test
