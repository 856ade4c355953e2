// 64-bit shifts and divisions by a variable are libgcc calls on MIPS32.
#include <stdint.h>

extern "C" uint64_t shift64(uint64_t x, unsigned n) { return x << n; }

extern "C" uint64_t div64(uint64_t x, uint64_t d) { return x / d; }
