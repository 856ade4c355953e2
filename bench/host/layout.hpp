// Where the host model keeps its table, trampolines and variables in the chip's memory.
#pragma once

#include <cstdint>

#include "routines/platform/contract/host.hpp"
#include "routines/platform/contract/memory_map.hpp"

namespace mxr::bench::layout {

// Flash: the host service table, then one 8-byte trampoline per host service id.
inline constexpr uint32_t kHostTable = host::kServiceTable;
inline constexpr uint32_t kHostTableSlots = host::kServiceTableSlots;
inline constexpr uint32_t kTrampolines = kHostTable + 4 * kHostTableSlots;
inline constexpr uint32_t kTrampolineSize = 8;
inline constexpr uint32_t kMaxServices = 64;
inline constexpr uint32_t kTrampolinesEnd = kTrampolines + kTrampolineSize * kMaxServices;
// Where a called routine returns to: engines stop when the program counter gets here.
// No code lives there.
inline constexpr uint32_t kReturnSentinel = kTrampolinesEnd;
// Flash where engines may place a routine's code.
inline constexpr uint32_t kCodeBase = memory_map::kFlashBase + 0x10000;
inline constexpr uint32_t kCodeEnd = memory_map::kFlashBase + memory_map::kFlashSize;

// RAM: the host's own variables, its heap, and the stack a routine runs on.
inline constexpr uint32_t kOptions = memory_map::kRamBase;  // option_s, 56 bytes
inline constexpr uint32_t kHRes = kOptions + 0x40;
inline constexpr uint32_t kVRes = kOptions + 0x44;
inline constexpr uint32_t kMemWord = kOptions + 0x48;
inline constexpr uint32_t kFillRoutineVar = kOptions + 0x4C;  // what DrawRectangleHook points at
inline constexpr uint32_t kHostVarsEnd = kOptions + 0x100;
inline constexpr uint32_t kHeapBase = kHostVarsEnd;
inline constexpr uint32_t kStackTop = memory_map::kRamBase + memory_map::kRamSize;
inline constexpr uint32_t kStackBase = kStackTop - 0x2000;
inline constexpr uint32_t kHeapEnd = kStackBase;

}  // namespace mxr::bench::layout
