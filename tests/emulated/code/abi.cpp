// Routines that lean on what O32 does not promise, built for the tests only.
#include "platform.hpp"

using namespace mxr;

extern "C" {

// Keeps a value in t0 across a host call; a host may change t0.
long long int keep_t0_across_call(long long int*) {
  uint32_t v;
  asm volatile("li $t0, 0x1234" ::: "t0");
  DelayUs(1);
  asm volatile("move %0, $t0" : "=r"(v));
  return v;
}

// Changes s0 and returns without restoring it (the compiler is not told).
long long int change_s0(long long int*) {
  asm volatile("li $s0, 7");
  return 0;
}

// Fills a 64-byte buffer in its own frame.
long long int fill_stack(long long int* index) {
  volatile uint8_t buffer[64];
  for (unsigned i = 0; i < sizeof buffer; ++i) buffer[i] = static_cast<uint8_t>(i);
  return buffer[*index & 63];
}

}
