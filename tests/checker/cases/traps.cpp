// Traps and system instructions hand control to an exception handler.
#include <stdint.h>

// GCC places this in .text.unlikely.uses_teq; the routine is still uses_teq.
extern "C" void uses_teq() { __builtin_trap(); }

extern "C" void uses_tgei(int32_t v) { asm volatile("tgei %0, 3" ::"r"(v)); }

extern "C" __attribute__((section(".text.renamed"))) void uses_break() {
    asm volatile("break");
}

extern "C" void uses_syscall() { asm volatile("syscall"); }

extern "C" void uses_eret() { asm volatile("eret"); }
