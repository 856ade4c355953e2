// In-place sort of a host string array: stringsort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/data/past_the_end.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::HostValue;
using mxr::Value;
using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A host string array: slots of maxlength + 1 bytes, each a length byte and its text,
// the rest of a slot filled with `fill`.
Bytes string_array(const std::vector<Bytes>& strings, int maxlength, uint8_t fill = 0) {
  Bytes area;
  for (const Bytes& s : strings) {
    Bytes slot(maxlength + 1, fill);
    slot[0] = static_cast<uint8_t>(s.size());
    std::copy(s.begin(), s.end(), slot.begin() + 1);
    area.insert(area.end(), slot.begin(), slot.end());
  }
  return area;
}

class StringSort : public OnEngine {
 protected:
  struct Sorted {
    int64_t result;
    std::vector<Bytes> strings;
  };

  Sorted sort(const std::vector<Bytes>& strings, int maxlength) {
    const HostValue sarray = b().new_bytes(string_array(strings, maxlength));
    const PastTheEnd after(b(), sarray);
    const int64_t n = static_cast<int64_t>(strings.size());
    Sorted r{
        b().call("stringsort", {sarray, b().new_int(n), b().new_int(maxlength)}).signed_value(),
        {}};
    EXPECT_TRUE(after.untouched());
    const Bytes area = b().bytes_of(sarray);
    for (size_t k = 0; k < strings.size(); ++k) {
      const auto slot = area.begin() + k * (maxlength + 1);
      r.strings.emplace_back(slot + 1, slot + 1 + *slot);
    }
    return r;
  }

  // Calls with the given count and length and returns the array's bytes afterwards.
  Bytes call_on(const Bytes& area, int64_t nstring, int64_t maxlength, int64_t expected_result) {
    const HostValue sarray = b().new_bytes(area);
    const PastTheEnd after(b(), sarray);
    EXPECT_EQ(b().call("stringsort", {sarray, b().new_int(nstring), b().new_int(maxlength)})
                  .signed_value(),
              expected_result);
    EXPECT_TRUE(after.untouched());
    return b().bytes_of(sarray);
  }
};

TEST_P(StringSort, OrdersByUnsignedBytesWithPrefixesFirst) {
  struct Case {
    std::vector<std::string> strings, expected;
    int64_t result;
  };
  const std::vector<Case> cases{
      {{"B", "A"}, {"A", "B"}, -1},
      {{"A", "A"}, {"A", "A"}, 0},
      {{"AB", "A", ""}, {"", "A", "AB"}, -1},
      {{"ABC", "", "AB"}, {"", "AB", "ABC"}, -1},
      {{"a", "B"}, {"B", "a"}, -1},
      {{"\x80", "z", "\xFF", "\x7F"}, {"z", "\x7F", "\x80", "\xFF"}, -1},
      {{"b", "a", "b"}, {"a", "b", "b"}, 0},  // the last two are equal
      {{"dd", "c", "bb", "a"}, {"a", "bb", "c", "dd"}, -1},
  };
  for (const auto& c : cases) {
    std::vector<Bytes> in, expected;
    for (const auto& s : c.strings) in.push_back(bytes(s));
    for (const auto& s : c.expected) expected.push_back(bytes(s));
    const Sorted r = sort(in, 4);
    EXPECT_EQ(r.strings, expected) << testing::PrintToString(c.strings);
    EXPECT_EQ(r.result, c.result) << testing::PrintToString(c.strings);
  }
}

TEST_P(StringSort, SortsRandomArraysLikeAReference) {
  std::mt19937 rng(6);
  const uint8_t alphabet[] = {0x00, 'A', 'B', 'a', 0x7F, 0x80, 0xFF};
  for (int n : {2, 3, 17, 60}) {
    for (int maxlength : {1, 8, 255}) {
      std::vector<Bytes> strings(n);
      for (Bytes& s : strings) {
        s.resize(rng() % (std::min(maxlength, 6) + 1));
        for (uint8_t& c : s) c = alphabet[rng() % 7];
      }
      std::vector<Bytes> expected = strings;
      std::sort(expected.begin(), expected.end());  // lexicographic: prefixes first, unsigned
      const Sorted r = sort(strings, maxlength);
      EXPECT_EQ(r.strings, expected) << "n=" << n << " maxlength=" << maxlength;
      EXPECT_EQ(r.result, expected[n - 2] == expected[n - 1] ? 0 : -1);
    }
  }
}

TEST_P(StringSort, ExchangeMovesOnlyTheBytesOfEitherString) {
  // maxlength 4: "CAT" and "A" exchange their length byte and three text bytes; byte 4 of
  // each slot stays where it was.
  const Bytes area{3, 'C', 'A', 'T', 'x', 1, 'A', 'y', 'z', 'w'};
  const Bytes expected{1, 'A', 'y', 'z', 'x', 3, 'C', 'A', 'T', 'w'};
  EXPECT_EQ(call_on(area, 2, 4, -1), expected);
  // The maximum length is the low word only.
  EXPECT_EQ(call_on(area, 2, (int64_t{1} << 32) | 4, -1), expected);
  // Between two other slots: "CATDOG" and "A" exchange 7 of their 9 bytes.
  const Bytes middle{0, 'q', 'q', 'q', 'q', 'q', 'q', 'q', 'q',  //
                     6, 'C', 'A', 'T', 'D', 'O', 'G', 'x', 'y',  //
                     1, 'A', 'r', 's', 't', 'u', 'v', 'w', 'z',  //
                     1, 'Z', 'k', 'k', 'k', 'k', 'k', 'k', 'k'};
  const Bytes middle_sorted{0, 'q', 'q', 'q', 'q', 'q', 'q', 'q', 'q',  //
                            1, 'A', 'r', 's', 't', 'u', 'v', 'x', 'y',  //
                            6, 'C', 'A', 'T', 'D', 'O', 'G', 'w', 'z',  //
                            1, 'Z', 'k', 'k', 'k', 'k', 'k', 'k', 'k'};
  EXPECT_EQ(call_on(middle, 4, 8, -1), middle_sorted);
  // A string is compared by its own bytes only: the 'z' left after "A" in its slot does
  // not make it sort after "AB".
  EXPECT_EQ(call_on({2, 'A', 'B', 'x', 1, 'A', 'z', 'w'}, 2, 3, -1),
            (Bytes{1, 'A', 'z', 'x', 2, 'A', 'B', 'w'}));
}

TEST_P(StringSort, ExchangesStayInsideArraysAtEveryAlignment) {
  // Full strings in reverse order: every pair is exchanged whole, the first and last
  // pairs included, with the array placed off its alignment by 0 to 3 bytes and fenced
  // on both sides, so that its start and end fall at every place in a word.
  for (int maxlength : {3, 4, 6, 16}) {
    for (uint32_t misalign = 0; misalign < 4; ++misalign) {
      std::vector<Bytes> strings;
      for (char c : std::string("FEDCBA")) strings.push_back(Bytes(maxlength, static_cast<uint8_t>(c)));
      strings[2].back() = 'Z';  // the texts differ past the first byte too
      Value sarray = Value::area(string_array(strings, maxlength));
      sarray.misalign = misalign;
      bench::CallOptions apart;
      apart.placement = bench::CallOptions::Placement::Apart;
      const bench::CallRecord r = b().call(
          "stringsort", {sarray, Value::integer(6), Value::integer(maxlength)}, apart);
      const std::string where = "maxlength " + std::to_string(maxlength) + ", misalign " +
                                std::to_string(misalign);
      ASSERT_FALSE(r.fault.has_value()) << where << ": " << r.fault->report();
      std::sort(strings.begin(), strings.end());
      ASSERT_EQ(r.changed.size(), 1u) << where;
      EXPECT_EQ(r.changed[0].now.bytes, string_array(strings, maxlength)) << where;
      EXPECT_EQ(r.signed_result(), -1) << where;
    }
  }
}

TEST_P(StringSort, FewerThanTwoStringsLeaveTheArrayAloneAndReturnZero) {
  const Bytes area = string_array({bytes("B"), bytes("A")}, 2, 0xEE);
  for (int64_t nstring :
       {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{0xFFFFFFFF}, int64_t{(int64_t{7} << 32) | 1}})
    EXPECT_EQ(call_on(area, nstring, 2, 0), area) << nstring;
  // The count is the low word only: high word 1, low word 2 sorts both.
  EXPECT_EQ(call_on(area, (int64_t{1} << 32) | 2, 2, -1),
            string_array({bytes("A"), bytes("B")}, 2, 0xEE));
}

TEST_P(StringSort, LengthBytesBeyondTheSlotStayInsideTheArray) {
  // maxlength 2, yet the length bytes claim 200 and 255 text bytes: each string is read
  // as the two bytes its slot holds, and an exchange moves no byte outside the slots.
  const Bytes area{200, 'b', 'c', 1, 'a', 'q', 255, 'b', 'b'};
  EXPECT_EQ(call_on(area, 3, 2, -1), (Bytes{1, 'a', 'q', 255, 'b', 'b', 200, 'b', 'c'}));
}

TEST_P(StringSort, NegativeMaximumLengthLeavesTheArrayAlone) {
  const Bytes area{1, 'B', 1, 'A'};
  EXPECT_EQ(call_on(area, 2, -1, 0), area);
  EXPECT_EQ(call_on(area, 2, -2, 0), area);
}

MXR_ON_EVERY_ENGINE(StringSort);

}  // namespace
}  // namespace mxr::test
