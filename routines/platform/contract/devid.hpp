// Device identifiers: DEVID bits 27:0 of the parts (the chip's programming documentation),
// without the silicon revision VER in bits 31:28.
#pragma once

#include <stdint.h>

#include "pinout.hpp"

namespace mxr::devid {

inline constexpr uint32_t kIdMask = 0x0FFFFFFF;
inline constexpr uint32_t kMX170F256B = 0x06610053;  // 28-pin
inline constexpr uint32_t kMX270F256B = 0x06600053;  // 28-pin
inline constexpr uint32_t kMX170F256D = 0x0661A053;  // 44-pin
inline constexpr uint32_t kMX270F256D = 0x0660A053;  // 44-pin
inline constexpr uint32_t kMX470F512H = 0x0580A053;  // 64-pin
inline constexpr uint32_t kMX470F512L = 0x0580B053;  // 100-pin

// VER of silicon revision A2.
inline constexpr uint32_t kRevisionA2 = 2;
constexpr uint32_t with_revision(uint32_t id, uint32_t ver) { return (ver << 28) | id; }

// The part the bench is for: the MX170F256B or the MX170F256D.
constexpr uint32_t part_of(pinout::Pinout p) {
  return p == pinout::Pinout::Pin28 ? kMX170F256B : kMX170F256D;
}

}  // namespace mxr::devid
