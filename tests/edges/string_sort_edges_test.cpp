// stringsort on arrays placed as a host may place them: off their alignment by 0 to 3
// bytes and fenced on both sides (the last slot's last byte is the last byte the call is
// given), with slot rooms from 0 to past 255, length bytes that overstate the room, and
// counts at and around the edges. Each case is checked byte for byte against a small
// model of the sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Model {
  Bytes area;
  int64_t result;
};

// The sort as users are told it works: repeated passes over every neighbouring pair until
// one exchanges nothing; a slot's string is its length byte (at most the room) and that
// many text bytes; an exchange swaps the first max(L1, L2) + 1 bytes of the two slots.
Model model_sort(Bytes area, int32_t n, int32_t maxlength) {
  if (n < 2 || maxlength < 0) return {area, 0};
  const size_t stride = static_cast<size_t>(maxlength) + 1;
  const auto length = [&](size_t k) { return std::min<size_t>(area[k * stride], maxlength); };
  int64_t outcome = 0;
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (size_t i = 1; i < static_cast<size_t>(n); ++i) {
      const size_t l1 = length(i - 1), l2 = length(i);
      const uint8_t* s1 = &area[(i - 1) * stride + 1];
      const uint8_t* s2 = &area[i * stride + 1];
      outcome = 0;
      for (size_t j = 0; j < std::min(l1, l2) && outcome == 0; ++j)
        if (s1[j] != s2[j]) outcome = s1[j] < s2[j] ? -1 : 1;
      if (outcome == 0 && l1 != l2) outcome = l1 < l2 ? -1 : 1;
      if (outcome == 1) {
        std::swap_ranges(area.begin() + (i - 1) * stride, area.begin() + (i - 1) * stride + std::max(l1, l2) + 1,
                         area.begin() + i * stride);
        exchanged = true;
      }
    }
  }
  return {area, outcome};
}

class StringSortEdges : public OnEngine {
 protected:
  // The array alone in its fenced range, `misalign` bytes past a word boundary.
  void expect_like_model(const Bytes& area, int64_t nstring, int64_t maxlength, uint32_t misalign,
                         const std::string& what) {
    Value sarray = Value::area(area);
    sarray.misalign = misalign;
    bench::CallOptions apart;
    apart.placement = bench::CallOptions::Placement::Apart;
    apart.placement_seed = misalign + 1;
    const bench::CallRecord r =
        b().call("stringsort", {sarray, Value::integer(nstring), Value::integer(maxlength)}, apart);
    const std::string where = what + ", misalign " + std::to_string(misalign);
    ASSERT_FALSE(r.fault.has_value()) << where << ": " << r.fault->report();
    const Model m = model_sort(area, static_cast<int32_t>(nstring), static_cast<int32_t>(maxlength));
    const Bytes now = r.changed.empty() ? area : r.changed[0].now.bytes;
    EXPECT_EQ(now, m.area) << where;
    EXPECT_EQ(r.signed_result(), m.result) << where;
  }
};

// Random arrays: texts over a few bytes that collide often (so prefixes and equal strings
// are common), lengths from 0 to the room and beyond it, and the rest of each slot random.
TEST_P(StringSortEdges, RandomArraysAtEveryAlignmentMatchTheModel) {
  std::mt19937 rng(20);
  const uint8_t alphabet[] = {0x00, 'A', 'B', 'a', 0x7F, 0x80, 0xFF};
  for (int maxlength : {0, 1, 2, 3, 4, 5, 7, 8, 11, 254, 255, 256, 300}) {
    for (int n : {2, 3, 9}) {
      for (uint32_t misalign = 0; misalign < 4; ++misalign) {
        const size_t stride = maxlength + 1;
        Bytes area(stride * n);
        for (uint8_t& x : area) x = static_cast<uint8_t>(rng());
        for (int k = 0; k < n; ++k) {
          const uint32_t room = std::min(maxlength, 255);
          uint32_t len;
          switch (rng() % 4) {
            case 0: len = room; break;                          // full slot
            case 1: len = rng() % (room + 1); break;            // anywhere in the room
            case 2: len = std::min<uint32_t>(room, rng() % 3); break;  // short: many ties
            default: len = room + rng() % (256 - room); break;  // claims more than the room
          }
          area[k * stride] = static_cast<uint8_t>(len);
          for (uint32_t j = 1; j <= std::min(len, room); ++j) area[k * stride + j] = alphabet[rng() % 7];
        }
        expect_like_model(area, n, maxlength, misalign,
                          "maxlength " + std::to_string(maxlength) + ", n " + std::to_string(n));
      }
    }
  }
}

// Full slots in reverse order at the largest room a length byte can fill: every exchange
// moves 256 bytes, the last pair's up to the array's last byte.
TEST_P(StringSortEdges, FullSlotsOfTheLargestRoomExchangeWhole) {
  for (uint32_t misalign = 0; misalign < 4; ++misalign) {
    Bytes area;
    for (uint8_t c : {'z', 'm', 'a'}) {
      area.push_back(255);
      for (int j = 0; j < 255; ++j) area.push_back(static_cast<uint8_t>(c + j % 3));
    }
    expect_like_model(area, 3, 255, misalign, "three full slots of 255");
  }
}

// Counts and rooms at the edges: nothing to sort, or a count given only in the low word.
TEST_P(StringSortEdges, CountsAndRoomsAtTheEdges) {
  const Bytes two{1, 'B', 1, 'A'};  // room 1: "B", "A"
  struct Case {
    Bytes area;
    int64_t nstring, maxlength;
  };
  const std::vector<Case> cases{
      {two, 0, 1},
      {two, 1, 1},
      {two, -1, 1},
      {two, std::numeric_limits<int32_t>::min(), 1},
      {two, int64_t{0xFFFFFFFF}, 1},                // low word -1
      {two, (int64_t{1} << 32) | 2, 1},             // low word 2: sorted
      {two, 2, (int64_t{5} << 32) | 1},             // room's low word 1: sorted
      {two, 2, -1},
      {two, 2, std::numeric_limits<int32_t>::min()},
      {{0, 0, 0}, 3, 0},                            // room 0: three empty strings, all equal
      {{9, 0, 200}, 3, 0},                          // room 0 with length bytes claiming more
      {{0, 'x', 0, 'y'}, 2, 1},                     // two empty strings: equal, result 0
      {{1, 'x', 0, 'y'}, 2, 1},                     // "x" after "": exchanged
  };
  for (const Case& c : cases)
    for (uint32_t misalign = 0; misalign < 4; ++misalign)
      expect_like_model(c.area, c.nstring, c.maxlength, misalign,
                        "nstring " + std::to_string(c.nstring) + ", maxlength " + std::to_string(c.maxlength));
}

MXR_ON_EVERY_ENGINE(StringSortEdges);

}  // namespace
}  // namespace mxr::test
