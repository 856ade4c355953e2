// The host firmware's side of the calling contract: the service table the routines call
// through, the selectors of its pin service, and what routines may rely on in its memory.
#pragma once

#include <stdint.h>

#include "memory_map.hpp"

namespace mxr::host {

// The service table: 32-bit words at the start of program flash, slot i at
// kServiceTable + 4 * i. A slot holds a host routine's entry point (called with the O32
// soft-float convention) or, for the data slots, a host variable's address. Routines
// read a slot at each use and never write the table.
inline constexpr uint32_t kServiceTable = memory_map::kFlashBase;
inline constexpr uint32_t kServiceTableSlots = 64;

enum class Slot : uint32_t {
  DelayUs = 1,            // void (uint32_t microseconds)
  ConfigurePin = 4,       // void (int pin, int mode, int option)
  PinPortRegister = 9,    // uint32_t (int pin, int selector): a port register address
  PinBitNumber = 10,      // int (int pin)
  PrintText = 11,         // void (const char* text)
  FormatInteger = 12,     // void (char* buffer, long long value, int base)
  AllocateMemory = 15,    // void* (uint32_t size)
  DrawRectangleHook = 18, // data: address of the variable holding the fill routine
  DrawLine = 20,          // void (x1, y1, x2, y2, width, colour)
  FloatMul = 22,
  FloatAdd = 23,
  FloatSub = 24,
  FloatDiv = 25,
  FloatCompare = 26,      // int (a, b): -1 when a < b
  FloatToInt = 31,        // long long (float bits)
  IntToFloat = 32,        // float bits (long long)
  MemWordPtr = 35,        // data: address of the host's memory word
  OptionsPtr = 36,        // data: address of the option record
  HResPtr = 37,           // data: address of the horizontal resolution
  VResPtr = 38,           // data: address of the vertical resolution
  FloatFromBits = 39,     // float bits (uint32_t pattern)
};

// Always inlined: routines compute it at each call, and a call here would change their code.
[[gnu::always_inline]] constexpr uint32_t slot_address(Slot s) {
  return kServiceTable + 4 * static_cast<uint32_t>(s);
}

// Slots that hold a variable's address rather than a routine.
constexpr bool is_data_slot(Slot s) {
  return s == Slot::DrawRectangleHook || s == Slot::MemWordPtr || s == Slot::OptionsPtr ||
         s == Slot::HResPtr || s == Slot::VResPtr;
}

// Selectors of PinPortRegister: the pin's port register whose address it returns.
inline constexpr int32_t kPortClearRegister = 5;  // LATxCLR: writing the pin's mask drives it low
inline constexpr int32_t kPortSetRegister = 6;    // LATxSET: ... drives it high

}  // namespace mxr::host
