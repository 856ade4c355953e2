// The MIPI Display Command Set commands that the display routines send and the bench's
// display controller takes, over SPI and over the 8-bit parallel bus.
#pragma once

#include <stdint.h>

namespace mxr::dcs {

inline constexpr uint32_t kColumnAddressSet = 0x2A;
inline constexpr uint32_t kPageAddressSet = 0x2B;
inline constexpr uint32_t kMemoryWrite = 0x2C;

// A window is opened by the three commands in this order, so a sender may count from the
// first: column and page address set, each with its range, then memory write.
static_assert(kPageAddressSet == kColumnAddressSet + 1 && kMemoryWrite == kPageAddressSet + 1);

// An address goes out as two bytes, bits 15:8 first; higher bits are dropped. A range's
// four parameter bytes, the first address then the last, from the top byte down.
[[gnu::always_inline]] inline uint32_t range_parameters(uint32_t first, uint32_t last) {
  return first << 16 | (last & 0xFFFF);
}

}  // namespace mxr::dcs
