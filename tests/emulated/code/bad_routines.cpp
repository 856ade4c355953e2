// Routines that break the memory fence on purpose, one way each, built for the tests only.
// Each is its own section so the tests can run its bytes alone.
#include <stdint.h>

#include "addresses.hpp"

extern "C" {

// Reads a RAM word in the heap that nobody handed to it.
long long int read_unowned(long long int*) { return *reinterpret_cast<volatile uint32_t*>(mxr::test_code::kUnownedRam); }

// Writes the word just past the 8-byte host value it was given.
long long int write_past(long long int* value) {
  reinterpret_cast<volatile uint32_t*>(value)[2] = 5;
  return 0;
}

// Jumps to where the firmware image was linked, outside its own bytes.
long long int jump_absolute(long long int*) {
  reinterpret_cast<void (*)()>(mxr::test_code::kImageBase)();
  return 0;
}

// Never returns.
long long int loop_forever(long long int*) {
  for (;;) asm volatile("");
}

// An instruction word no MIPS32r2 core decodes (a 64-bit-only load).
long long int invalid_instruction(long long int*) {
  asm volatile(".word 0x6C000000");
  return 0;
}

// A word load from an address that is not word-aligned.
long long int unaligned_load(long long int* value) {
  return *reinterpret_cast<volatile uint32_t*>(reinterpret_cast<uintptr_t>(value) + 2);
}

// Reads the SFR at the address in *where and returns it (a fence-legal reach for SFRs).
long long int read_sfr(long long int* where) {
  return *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(*where));
}

// Writes the high word of *what to the address in its low word (an SFR, or an alias of one).
long long int write_sfr(long long int* what) {
  const auto v = static_cast<unsigned long long>(*what);
  *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(v))) =
      static_cast<uint32_t>(v >> 32);
  return 0;
}

// Writes through a pointer near null, which the emulator would map onto RAM.
// The store is the fault this routine exists for: the compiler's warning that it reaches
// no object is expected, and silenced for it alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
long long int write_near_null(long long int*) {
  *reinterpret_cast<volatile uint32_t*>(mxr::test_code::kNearNull) = 5;
  return 0;
}
#pragma GCC diagnostic pop

// Stores the high half of a register into the value's first two bytes (a partial-word
// store, one access per byte), then a word just past the value: one straight run.
long long int swl_then_write_past(long long int* value) {
  asm volatile(
      ".set push\n.set noreorder\n"
      "swl $zero, 1(%0)\n"
      "sw $zero, 8(%0)\n"
      ".set pop" ::"r"(value)
      : "memory");
  return 0;
}

// A partial-word store of all ones whose two bytes both lie just past the 8-byte value.
long long int swl_past(long long int* value) {
  asm volatile(
      ".set push\n.set noreorder\n"
      "swl %1, 9(%0)\n"
      ".set pop" ::"r"(value),
      "r"(-1)
      : "memory");
  return 0;
}

// Stores over one of its own words (found through the return address of a bal): the
// routine's bytes are read-only to it.
asm(".set push\n.set noreorder\n.set nomacro\n"
    ".section .text.store_into_own_code,\"ax\",@progbits\n"
    ".globl store_into_own_code\n.ent store_into_own_code\nstore_into_own_code:\n"
    "move $t0, $ra\n"
    "bal 1f\n"
    " nop\n"
    "1: sw $zero, 0($ra)\n"
    "move $ra, $t0\n"
    "move $v0, $zero\n"
    "jr $ra\n"
    " move $v1, $zero\n"
    ".end store_into_own_code\n"
    ".set pop\n");
}
