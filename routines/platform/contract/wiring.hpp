// How the display and camera buses of the 44-pin chip are wired to its ports: the
// routines drive and read these bits, and the bench's devices are wired to the same pins.
#pragma once

#include <stdint.h>

namespace mxr::wiring {

// The 8-bit display bus on port C: a byte on RC0 to RC7, data/command on RC8 (0 for a
// command byte), the write strobe on RC9 (held high, pulsed low for each byte).
namespace parallel_bus {
inline constexpr char kPort = 'C';
inline constexpr unsigned kDataBits = 8;  // RC0 to RC7
inline constexpr unsigned kDcBit = 8;
inline constexpr unsigned kWrBit = 9;
}  // namespace parallel_bus

// The camera bus: frame sync on RA0 (low for the whole frame), line valid on RC8, pixel
// clock on RC9, the byte on RC0 to RC7.
namespace camera_bus {
inline constexpr char kSyncPort = 'A';
inline constexpr unsigned kSyncBit = 0;
inline constexpr char kBusPort = 'C';
inline constexpr unsigned kLineValidBit = 8;
inline constexpr unsigned kPixelClockBit = 9;
inline constexpr unsigned kDataBits = 8;
}  // namespace camera_bus

// The 16-bit output word: bits 9:0 on RC9 to RC0, bits 11:10 on RA3:RA2, bits 15:12 on
// RA10 to RA7.
namespace word_bus {
struct Lane {
  char port;
  unsigned port_bit;  // the word's bits word_bit .. word_bit + width - 1 land here
  unsigned word_bit;
  unsigned width;
};
inline constexpr Lane kLanes[] = {{'C', 0, 0, 10}, {'A', 2, 10, 2}, {'A', 7, 12, 4}};
// The port A bits the word uses.
constexpr uint32_t port_a_mask() {
  uint32_t m = 0;
  for (const Lane& l : kLanes)
    if (l.port == 'A') m |= ((1u << l.width) - 1) << l.port_bit;
  return m;
}
}  // namespace word_bus

}  // namespace mxr::wiring
