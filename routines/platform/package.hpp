// Which package the routine runs on, from the device identifier.
#pragma once

#include "registers.hpp"

namespace mxr {

// DEVID bits 27:0 (the revision VER in bits 31:28 dropped) of the 28-pin parts,
// MX170F256B and MX270F256B (section 27, DEVID); every other value is taken as 44-pin.
MXR_INLINE bool on_28_pin_package() {
  const uint32_t id = DEVID::read() & 0x0FFFFFFF;
  return id == 0x06610053 || id == 0x06600053;
}

}  // namespace mxr
