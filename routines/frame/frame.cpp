#include "frame.h"

#include "platform.hpp"

using namespace mxr;

extern "C" long long int autorun() { return result_signed(OptionsPtr()->Autorun); }

extern "C" long long int npins() {
  const uint32_t id = DEVID::read() & devid::kIdMask;
  int32_t count = 28;
  if (id == devid::kMX170F256D || id == devid::kMX270F256D) count = 44;
  if (id == devid::kMX470F512H) count = 64;
  if (id == devid::kMX470F512L) count = 100;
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

// The text is a big-endian number: the last text byte is the least significant. Each
// byte shifts in from the right, so only the last eight bytes stay (a longer text gives
// the number modulo 2^64). A negative number in signed mode starts from all ones, which
// leaves bytes n to 7 at 0xFF; an empty text has no sign to take and gives 0.
extern "C" long long unsigned int intconv(unsigned char* innumber, unsigned int* signednum) {
  const CountedString text{innumber};
  const uint32_t n = text.length();
  const bool negative = low_unsigned(signednum) != 0 && n > 0 && (text.byte(1) & 0x80) != 0;
  UResult result = negative ? ~UResult{0} : 0;
  for (uint32_t i = 1; i <= n; ++i) result = (result << 8) | text.byte(i);
  return result;
}

// 2 to the power p for p from 0 to 63; 0 for larger powers (nothing is set outside the
// eight result bytes).
extern "C" long long unsigned int powerof2(unsigned int* power) {
  const uint32_t p = low_unsigned(power);
  uint32_t lo = 0, hi = 0;
  if (p < 32)
    lo = 1u << p;
  else if (p < 64)
    hi = 1u << (p - 32);
  return (static_cast<UResult>(hi) << 32) | lo;
}
