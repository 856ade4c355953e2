// Where the host model keeps its table, trampolines and variables in the chip's memory.
#pragma once

#include <cstdint>

namespace mxr::bench::layout {

// Flash: the host service table, then one 8-byte trampoline per host service id.
inline constexpr uint32_t kHostTable = 0x9D000000;
inline constexpr uint32_t kHostTableSlots = 64;
inline constexpr uint32_t kTrampolines = 0x9D000100;
inline constexpr uint32_t kTrampolineSize = 8;
inline constexpr uint32_t kMaxServices = 64;
inline constexpr uint32_t kTrampolinesEnd = kTrampolines + kTrampolineSize * kMaxServices;
// Where a called routine returns to: engines stop when the program counter gets here.
// No code lives there.
inline constexpr uint32_t kReturnSentinel = kTrampolinesEnd;
// Flash where engines may place a routine's code.
inline constexpr uint32_t kCodeBase = 0x9D010000;
inline constexpr uint32_t kCodeEnd = 0x9D040000;

// RAM: the host's own variables, its heap, and the stack a routine runs on.
inline constexpr uint32_t kOptions = 0xA0000000;      // option_s, 56 bytes
inline constexpr uint32_t kHRes = 0xA0000040;
inline constexpr uint32_t kVRes = 0xA0000044;
inline constexpr uint32_t kMemWord = 0xA0000048;
inline constexpr uint32_t kFillRoutineVar = 0xA000004C;  // what slot 18 points at
inline constexpr uint32_t kHostVarsEnd = 0xA0000100;
inline constexpr uint32_t kHeapBase = 0xA0000100;
inline constexpr uint32_t kStackBase = 0xA000E000;
inline constexpr uint32_t kStackTop = 0xA0010000;
inline constexpr uint32_t kHeapEnd = kStackBase;

}  // namespace mxr::bench::layout
