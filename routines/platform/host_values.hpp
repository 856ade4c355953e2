// Views of host values: 64-bit integers (low word first), floats, counted strings and
// byte areas, as the host lays them out in its memory.
#pragma once

#include "abi.hpp"
#include "backend.hpp"

namespace mxr {

// The 32-bit view of a host integer: the low word only, the high word ignored.
MXR_INLINE int32_t low_signed(const long long int* v) {
  return *reinterpret_cast<const int32_t*>(v);
}
MXR_INLINE uint32_t low_unsigned(const long long int* v) {
  return *reinterpret_cast<const uint32_t*>(v);
}
MXR_INLINE uint32_t low_unsigned(const long long unsigned int* v) {
  return *reinterpret_cast<const uint32_t*>(v);
}
MXR_INLINE uint32_t low_unsigned(const unsigned int* v) { return *v; }

// The high word of a host integer (its sign for signed values).
MXR_INLINE int32_t high_signed(const long long int* v) {
  return reinterpret_cast<const int32_t*>(v)[1];
}

// Full view: both words.
MXR_INLINE bool is_zero(const long long int* v) {
  const uint32_t* w = reinterpret_cast<const uint32_t*>(v);
  return (w[0] | w[1]) == 0;
}

MXR_INLINE bool is_minus_one(const long long int* v) {
  const uint32_t* w = reinterpret_cast<const uint32_t*>(v);
  return (w[0] & w[1]) == 0xFFFFFFFF;
}
MXR_INLINE bool same_value(const long long int* a, const long long int* b) {
  const uint32_t* x = reinterpret_cast<const uint32_t*>(a);
  const uint32_t* y = reinterpret_cast<const uint32_t*>(b);
  return x[0] == y[0] && x[1] == y[1];
}
// Whether the whole value is a signed 32-bit number (its high word the low word's sign).
MXR_INLINE bool fits_signed32(const long long int* v) {
  return high_signed(v) == (low_signed(v) >> 31);
}
// The whole value compared with a signed 32-bit number.
MXR_INLINE bool less_than(int32_t a, const long long int* v) {
  return static_cast<long long int>(a) < *v;
}

// Writing through a full view: low word the value, high word its sign extension
// (signed) or 0 (unsigned values, addresses, counts).
MXR_INLINE void store_signed(long long int* v, int32_t value) {
  int32_t* w = reinterpret_cast<int32_t*>(v);
  w[0] = value;
  w[1] = value >> 31;
}
MXR_INLINE void store_unsigned(long long int* v, uint32_t value) {
  uint32_t* w = reinterpret_cast<uint32_t*>(v);
  w[0] = value;
  w[1] = 0;
}

// A whole host integer held in registers: both words, for comparing and moving
// without 64-bit library arithmetic.
struct HostInt {
  uint32_t lo;
  int32_t hi;
};
MXR_INLINE HostInt load_int(const long long int* v) {
  const uint32_t* w = reinterpret_cast<const uint32_t*>(v);
  return HostInt{w[0], static_cast<int32_t>(w[1])};
}
MXR_INLINE void store_int(long long int* v, HostInt x) {
  uint32_t* w = reinterpret_cast<uint32_t*>(v);
  w[0] = x.lo;
  w[1] = static_cast<uint32_t>(x.hi);
}
// Signed 64-bit order: high words as signed numbers, then low words as unsigned ones.
MXR_INLINE bool less_signed(HostInt a, HostInt b) {
  return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo);
}

// The first of the `count` host integers from a and b on that differ (in either word), or
// count when none does.
MXR_INLINE uint32_t first_difference(const long long unsigned int* a,
                                     const long long unsigned int* b, uint32_t count) {
  const uint32_t* const start = reinterpret_cast<const uint32_t*>(a);
  const uint32_t* s = start;
  const uint32_t* d = reinterpret_cast<const uint32_t*>(b);
  for (uint32_t odd = count % 4; odd != 0; --odd, s += 2, d += 2) {
    // the back-end walks four at a time: the ones beyond a multiple of four go first
    if (s[0] != d[0] || s[1] != d[1]) return static_cast<uint32_t>(s - start) / 2;
  }
  const uint32_t* const end = reinterpret_cast<const uint32_t*>(a + count);
  return static_cast<uint32_t>(backend::first_differing_value(s, d, end) - start) / 2;
}

// Forming results.
MXR_INLINE Result result_signed(int32_t value) { return value; }
MXR_INLINE Result result_unsigned(uint32_t value) { return static_cast<Result>(value); }

// A host float as its bit pattern.
MXR_INLINE FloatBits float_bits(const float* f) { return *reinterpret_cast<const uint32_t*>(f); }
MXR_INLINE void store_float_bits(float* f, FloatBits bits) { *reinterpret_cast<uint32_t*>(f) = bits; }

// A host string: one length byte (0 to 255), then the text, no terminator.
struct CountedString {
  const unsigned char* at;
  MXR_INLINE uint32_t length() const { return at[0]; }
  // Text byte i, counted from 1 as the host counts them.
  MXR_INLINE unsigned char byte(uint32_t i) const { return at[i]; }
  MXR_INLINE const unsigned char* text() const { return at + 1; }
};

}  // namespace mxr
