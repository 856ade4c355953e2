// The generator API of the routine descriptions: random host values with integers at
// extreme and high-word values, float patterns with NaNs, infinities and subnormals,
// coordinates near the ends of the 32-bit range, counted strings with or without room for
// their length byte's count. One seed gives one sequence of draws.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "routines/description/value.hpp"

namespace mxr::describe {

class Gen {
 public:
  explicit Gen(uint64_t seed) : random_(seed) {}

  uint64_t bits() { return random_(); }
  // Uniform in [lo, hi].
  int64_t range(int64_t lo, int64_t hi);
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[static_cast<size_t>(range(0, static_cast<int64_t>(v.size()) - 1))]; }
  // Mostly small, sometimes up to hi.
  int64_t small(int64_t hi);

  // Any 64-bit integer: small, at the ends of the 32- and 64-bit ranges, with a high word.
  int64_t any_int();
  // A 64-bit value whose low word is `low` and whose high word is usually 0 (or the sign)
  // and sometimes anything: only the low word counts.
  int64_t with_high_word(int32_t low);
  // A 32-bit point of the plane's range to build shapes around: 0, small, near the ends.
  int32_t base_coordinate();
  // Any float's bit pattern: specials, small whole numbers, random patterns.
  uint32_t any_float();
  // A colour word as a host integer, -1 (no fill) included.
  int64_t colour();

 private:
  std::mt19937_64 random_;
};

// Values in the forms a routine takes.
Value int_value(int64_t v, bool written = false);
Value int_array(const std::vector<int64_t>& v, bool written = false);
Value float_value(uint32_t bits, bool written = false);
// A counted string: its length byte, then `room` bytes of which the text is the first.
Value counted(uint8_t length, const std::vector<uint8_t>& room_bytes, bool written = false);
Value area(std::vector<uint8_t> bytes, bool written = false);
Value null_value();

}  // namespace mxr::describe
