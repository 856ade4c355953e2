#include "frame.h"

#include "platform.hpp"

using namespace mxr;

namespace {

// A 64-bit value assembled byte by byte: byte k holds bits 8k to 8k+7.
struct Bytes64 {
  uint32_t lo = 0;
  uint32_t hi = 0;
  MXR_INLINE void put(uint32_t k, uint32_t byte) {
    const uint32_t shift = 8 * (k & 3);
    if (k < 4)
      lo |= byte << shift;
    else
      hi |= byte << shift;
  }
  MXR_INLINE UResult value() const { return (static_cast<UResult>(hi) << 32) | lo; }
};

}  // namespace

extern "C" long long int autorun() { return result_signed(OptionsPtr()->Autorun); }

extern "C" long long int npins() {
  const uint32_t id = DEVID::read() & 0x0FFFFFFF;
  int32_t count = 28;
  if (id == 0x0661A053 || id == 0x0660A053) count = 44;
  if (id == 0x0580A053) count = 64;
  if (id == 0x0580B053) count = 100;
  return result_signed(count);
}

extern "C" long long int mem(long long int* newmem) {
  store_unsigned(newmem, AllocateMemory(256));
  return result_unsigned(backend::load32(MemWordPtr()));
}

extern "C" long long int floatconv(float* a) { return result_unsigned(float_bits(a)); }

extern "C" long long int tvals(float* a, long long int* b) {
  const option_s* options = OptionsPtr();
  if (!is_zero(b)) {
    store_float_bits(a, options->TOUCH_XSCALE);
    return result_signed(options->TOUCH_XZERO);
  }
  store_float_bits(a, options->TOUCH_YSCALE);
  return result_signed(options->TOUCH_YZERO);
}

extern "C" long long int floattestmulby2(float* val) {
  const FloatBits two = FloatFromBits(0x40000000);
  store_float_bits(val, FloatMul(float_bits(val), two));
  return 0;
}

// The text is a big-endian number: the last text byte is the least significant. Only
// the last eight bytes fit the result; longer texts keep those (the value modulo 2^64).
extern "C" long long unsigned int intconv(unsigned char* innumber, unsigned int* signednum) {
  const CountedString text{innumber};
  const uint32_t n = text.length();
  Bytes64 result;
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t k = n - i;
    if (k < 8) result.put(k, text.byte(i));
  }
  // Sign extension needs a first text byte to take the sign from: an empty text is 0.
  if (low_unsigned(signednum) != 0 && n > 0 && n < 8 && (text.byte(1) & 0x80) != 0) {
    for (uint32_t k = n; k < 8; ++k) result.put(k, 0xFF);
  }
  return result.value();
}

// 2 to the power p for p from 0 to 63; 0 for larger powers (nothing is set outside the
// eight result bytes).
extern "C" long long unsigned int powerof2(unsigned int* power) {
  const uint32_t p = low_unsigned(power);
  Bytes64 result;
  if (p < 64) result.put(p / 8, 1u << (p % 8));
  return result.value();
}
