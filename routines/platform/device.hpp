// Which pinout the routine runs on, from the device identifier.
#pragma once

#include "contract/devid.hpp"
#include "registers.hpp"

namespace mxr {

// The 28-pin parts are the MX170F256B and MX270F256B; every other DEVID is taken as 44-pin.
MXR_INLINE bool on_28_pin_chip() {
  const uint32_t id = DEVID::read() & devid::kIdMask;
  return id == devid::kMX170F256B || id == devid::kMX270F256B;
}

}  // namespace mxr
