// Addresses the fence tests use, shared by the test code and the tests that run it.
#pragma once

#include "contract/memory_map.hpp"

namespace mxr::test_code {

// A RAM word in the host's heap that no call is handed.
inline constexpr uint32_t kUnownedRam = memory_map::kRamBase + 0x8000;
// A kuseg address near null: its low 29 bits are those of the option record's first word.
inline constexpr uint32_t kNearNull = 0x4;
// Where firmware/image/routines.ld links the image: flash outside any placed routine.
inline constexpr uint32_t kImageBase = memory_map::kFlashBase + 0x1000;

}  // namespace mxr::test_code
