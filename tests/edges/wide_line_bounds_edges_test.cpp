// WideBlackLine's shade bounds: whatever the line, max ends as the greatest of 0 and
// the shades printed on the console, and min as the least of 1000 and them, whatever the
// two variables held before the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

class WideLineBoundsEdges : public OnEngine {};

TEST_P(WideLineBoundsEdges, BoundsAreTheExtremesOfThePrintedShades) {
  std::mt19937 rng(91);
  for (int k = 0; k < 40; ++k) {
    const int32_t x0 = static_cast<int32_t>(rng() % 41) - 20, y0 = static_cast<int32_t>(rng() % 41) - 20;
    const int32_t x1 = x0 + static_cast<int32_t>(rng() % 25) - 12, y1 = y0 + static_cast<int32_t>(rng() % 25) - 12;
    const int64_t width = static_cast<int64_t>(rng() % 9) - 1;
    const int64_t fc = std::vector<int64_t>{0xFFFFFF, 0xFF, 0xFF00, 0x123456}[rng() % 4];
    // The bounds' old contents: zero, huge either way, or a word-sized pattern.
    const int64_t old = std::vector<int64_t>{0, INT64_MAX, INT64_MIN, 0xFFFFFFFF, -1}[rng() % 5];
    const bench::CallRecord r = b().call(
        "WideBlackLine", {Value::integer(x0), Value::integer(y0), Value::integer(x1), Value::integer(y1),
                          Value::integer(width), Value::integer(fc), Value::integer(0x10), Value::integer(old),
                          Value::integer(old)});
    const std::string where = "(" + std::to_string(x0) + "," + std::to_string(y0) + ")-(" + std::to_string(x1) +
                              "," + std::to_string(y1) + ") width " + std::to_string(width);
    ASSERT_FALSE(r.fault.has_value()) << where << ": " << r.fault->report();
    int64_t max = 0, min = 1000;
    std::istringstream console(r.console);
    for (int64_t shade; console >> shade;) {
      max = std::max(max, shade);
      min = std::min(min, shade);
    }
    int64_t max_now = old, min_now = old;
    for (const bench::ChangedValue& v : r.changed) {
      if (v.index == 7) max_now = v.now.int_at(0);
      if (v.index == 8) min_now = v.now.int_at(0);
    }
    EXPECT_EQ(max_now, max) << where;
    EXPECT_EQ(min_now, min) << where;
  }
}

MXR_ON_EVERY_ENGINE(WideLineBoundsEdges);

}  // namespace
}  // namespace mxr::test
