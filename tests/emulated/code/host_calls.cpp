// Routines that call the host the ways O32 allows, built for the tests only.
#include "platform.hpp"

using namespace mxr;

extern "C" {

// A fill through slot 18's double indirection; its fifth argument goes on the stack.
long long int fill_box(long long int* colour) {
  FillRectangle(1, 2, 3, 4, static_cast<uint32_t>(*colour));
  return 0;
}

// A 64-bit argument in an aligned register pair (a2/a3), the base on the stack.
long long int format_number(unsigned char* buffer, long long int* value) {
  FormatInteger(reinterpret_cast<char*>(buffer), *value, 10);
  return 0;
}

}

extern "C" long long int alloc_and_write(long long int* out) {
  const HostAddr block = AllocateMemory(16);
  backend::store32(block + 12, 0x600D);
  store_unsigned(out, block);
  return 0;
}

extern "C" long long int delay_ten(long long int*) {
  DelayUs(10);
  return 0;
}
