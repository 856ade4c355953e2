// The chip's memory as routines and hosts address it (KSEG1/KSEG0 virtual addresses).
#pragma once

#include <stdint.h>

namespace mxr::memory_map {

inline constexpr uint32_t kFlashBase = 0x9D000000;  // program flash
inline constexpr uint32_t kFlashSize = 256 * 1024;
inline constexpr uint32_t kRamBase = 0xA0000000;  // data RAM
inline constexpr uint32_t kRamSize = 64 * 1024;

}  // namespace mxr::memory_map
