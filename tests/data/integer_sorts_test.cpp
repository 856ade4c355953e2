// In-place sorts of host integer arrays: combsort and shellsort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/data/past_the_end.hpp"
#include "bench/engines/emulated.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::HostValue;

const std::vector<std::string> kSorts{"combsort", "shellsort"};

constexpr int64_t word_pair(int32_t hi, uint32_t lo) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | lo);
}

class IntegerSorts : public OnEngine {
 protected:
  // Sorts the values with the count given and returns the whole array afterwards.
  std::vector<int64_t> sort(const std::string& routine, const std::vector<int64_t>& values,
                            int64_t count) {
    const HostValue a = b().new_ints(values);
    const PastTheEnd after(b(), a);
    EXPECT_EQ(b().call(routine, {a, b().new_int(count)}).value, 0u) << routine;
    EXPECT_TRUE(after.untouched()) << routine << " wrote past the array";
    return ints_of(a, values.size());
  }

  std::vector<int64_t> ints_of(const HostValue& a, size_t n) {
    std::vector<int64_t> r;
    for (uint32_t i = 0; i < n; ++i) r.push_back(b().int_at(a, i));
    return r;
  }

  // Values that differ only in the high word or only in the low word, with duplicates,
  // mixed with arbitrary 64-bit values.
  static std::vector<int64_t> random_values(size_t n, std::mt19937_64& rng) {
    const int32_t highs[] = {0, -1, 1, INT32_MIN, INT32_MAX};
    const uint32_t lows[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    std::vector<int64_t> v;
    for (size_t i = 0; i < n; ++i) {
      if (rng() % 2 != 0) {
        v.push_back(static_cast<int64_t>(rng()));
      } else {
        v.push_back(word_pair(highs[rng() % 5], lows[rng() % 5]));
      }
    }
    return v;
  }
};

TEST_P(IntegerSorts, SortAscendingLikeAReferenceOnRandomArrays) {
  std::mt19937_64 rng(20261222);
  for (const auto& routine : kSorts) {
    for (size_t n : {0, 1, 2, 3, 7, 12, 13, 15, 100, 1000}) {
      const std::vector<int64_t> values = random_values(n, rng);
      std::vector<int64_t> expected = values;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(sort(routine, values, static_cast<int64_t>(n)), expected) << routine << " n=" << n;
    }
  }
}

TEST_P(IntegerSorts, OrderUsesBothWordsSigned) {
  struct Case {
    std::vector<int64_t> values, expected;
  };
  const std::vector<Case> cases{
      {{2, 1}, {1, 2}},
      {{-5, 3, -5, 0}, {-5, -5, 0, 3}},
      {{0, -1}, {-1, 0}},
      {{4294967296, 4294967295}, {4294967295, 4294967296}},
      {{word_pair(1, 5), word_pair(-1, 5), word_pair(0, 5)},
       {word_pair(-1, 5), word_pair(0, 5), word_pair(1, 5)}},
      {{word_pair(7, 0x80000000), word_pair(7, 0x7FFFFFFF), word_pair(7, 0xFFFFFFFF)},
       {word_pair(7, 0x7FFFFFFF), word_pair(7, 0x80000000), word_pair(7, 0xFFFFFFFF)}},
      {{INT64_MAX, 0, INT64_MIN}, {INT64_MIN, 0, INT64_MAX}},
  };
  for (const auto& routine : kSorts) {
    for (const auto& c : cases) {
      EXPECT_EQ(sort(routine, c.values, static_cast<int64_t>(c.values.size())), c.expected)
          << routine << " " << testing::PrintToString(c.values);
    }
  }
}

TEST_P(IntegerSorts, CountBelowTwoLeavesTheArrayAlone) {
  const std::vector<int64_t> values{3, 2, 1};
  // The count is the low word as a signed number, whatever the high word holds.
  for (int64_t count : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{-5}, int64_t{0x80000000},
                        int64_t{0xFFFFFFFF}, word_pair(3, 0xFFFFFFFE), word_pair(-1, 1)}) {
    for (const auto& routine : kSorts)
      EXPECT_EQ(sort(routine, values, count), values) << routine << " count " << count;
  }
}

TEST_P(IntegerSorts, CountIsTheLowWordOnly) {
  for (const auto& routine : kSorts) {
    EXPECT_EQ(sort(routine, {2, 1, 0, -1}, word_pair(1, 2)), (std::vector<int64_t>{1, 2, 0, -1}))
        << routine;
  }
}

// The gaps a sort uses on n elements, seen from outside: on the ascending array with
// elements 0 and d exchanged, a pass with gap d repairs it with one exchange and leaves
// the other passes nothing to do, so those distances cost the fewest extra instructions.
// Any other distance takes more exchanges (and for combsort, distance 1 costs one more
// gap-1 pass). Instruction counts come from the emulated engine.
class SortGaps : public ::testing::Test {
 protected:
  bench::Bench b_{bench::Pinout::Pin28, std::make_unique<bench::EmulatedEngine>()};

  std::set<int> gaps(const std::string& routine, int n) {
    const HostValue a = b_.new_zeroed(8 * n);
    const HostValue count = b_.new_int(n);
    auto cost = [&](int d) {
      for (int i = 0; i < n; ++i) b_.set_int(a, 10 * i, i);
      if (d > 0) {
        b_.set_int(a, 10 * d, 0);
        b_.set_int(a, 0, d);
      }
      return b_.call(routine, {a, count}).instructions;
    };
    const uint64_t in_order = cost(0);
    std::vector<uint64_t> extra(n);
    for (int d = 1; d < n; ++d) extra[d] = cost(d) - in_order;
    const uint64_t least = *std::min_element(extra.begin() + 1, extra.end());
    std::set<int> found;
    for (int d = 1; d < n; ++d)
      if (extra[d] == least) found.insert(d);
    return found;
  }
};

TEST_F(SortGaps, CombsortShrinksByTenThirteenthsAndSkipsNineAndTen) {
  EXPECT_EQ(gaps("combsort", 100), (std::set<int>{76, 58, 44, 33, 25, 19, 14, 11, 8, 6, 4, 3, 2}));
  EXPECT_EQ(gaps("combsort", 12), (std::set<int>{11, 8, 6, 4, 3, 2}));
  EXPECT_EQ(gaps("combsort", 15), (std::set<int>{11, 8, 6, 4, 3, 2}));
}

// Equal elements are never moved: an array of equal values costs exactly what an
// ascending one of the same length does, where no comparison finds a smaller element.
TEST_F(SortGaps, EqualElementsStayWhereTheyAre) {
  for (const std::string routine : {"combsort", "shellsort"}) {
    for (int n : {2, 13, 50}) {
      std::vector<int64_t> ascending(n), equal(n, 7);
      for (int i = 0; i < n; ++i) ascending[i] = i;
      auto cost = [&](const std::vector<int64_t>& values) {
        return b_.call(routine, {b_.new_ints(values), b_.new_int(n)}).instructions;
      };
      EXPECT_EQ(cost(equal), cost(ascending)) << routine << " n=" << n;
    }
  }
}

TEST_F(SortGaps, ShellsortHalvesTheGap) {
  EXPECT_EQ(gaps("shellsort", 100), (std::set<int>{50, 25, 12, 6, 3, 1}));
  EXPECT_EQ(gaps("shellsort", 10), (std::set<int>{5, 2, 1}));
}

MXR_ON_EVERY_ENGINE(IntegerSorts);

}  // namespace
}  // namespace mxr::test
