// $gp belongs to the host; a routine must neither read nor write it.
#include <stdint.h>

extern "C" uint32_t load_via_gp() {
    uint32_t v;
    asm volatile("lw %0, 16($28)" : "=r"(v));
    return v;
}

extern "C" void store_via_gp(uint32_t v) { asm volatile("sw %0, -8($28)" ::"r"(v) : "memory"); }

extern "C" uint32_t copy_gp() {
    uint32_t v;
    asm volatile("move %0, $28" : "=r"(v));
    return v;
}

extern "C" void set_gp(uint32_t v) { asm volatile("move $28, %0" ::"r"(v)); }
