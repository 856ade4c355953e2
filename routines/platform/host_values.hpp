// Views of host values: 64-bit integers (low word first), floats, counted strings and
// byte areas, as the host lays them out in its memory.
#pragma once

#include "abi.hpp"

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
