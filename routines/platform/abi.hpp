// Types of the calling contract between the host and a routine.
#pragma once

#include <stdint.h>

#define MXR_INLINE [[gnu::always_inline]] inline

namespace mxr {

// An address on the chip (host memory, host table, SFR); 32 bits on every back-end.
using HostAddr = uint32_t;

// A single-precision float carried as its IEEE-754 bit pattern. Routines never compute
// on floats themselves: every operation goes through the host's float services.
using FloatBits = uint32_t;

// The routine's outward shape: every routine returns one 64-bit integer.
using Result = long long int;
using UResult = long long unsigned int;

}  // namespace mxr
