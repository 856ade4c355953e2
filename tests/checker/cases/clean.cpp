// Routines that follow every rule, including constructs that look close to a
// violation: SFR and host-table addresses built with lui, calls through jalr,
// a local bal, a branch to the final return, cop0 register 28 (which is
// not $gp) and a switch compiled to compares instead of a table.
#include <stdint.h>

extern "C" uint32_t sum_to(uint32_t n) {
    uint32_t s = 0;
    for (uint32_t i = 0; i < n; ++i) s += i * i;
    return s;
}

extern "C" void set_port_bits(uint32_t bits) {
    *reinterpret_cast<volatile uint32_t*>(0xBF886138u) = bits;
}

extern "C" int call_host(int x) {
    using Service = int (*)(int);
    const auto table = reinterpret_cast<Service const volatile*>(0x9D000000u);
    return table[3](x) + table[5](x);
}

extern "C" int classify(int c) {
    switch (c) {
        case 1: return 10;
        case 2: return 7;
        case 3: return 99;
        case 7: return 3;
        case 9: return 1;
        default: return -1;
    }
}

extern "C" uint32_t read_taglo() {
    uint32_t v;
    asm volatile("mfc0 %0, $28" : "=r"(v));
    return v;
}

// Written in assembly so the branch offsets are exact: a local bal to a
// helper inside the routine, and a branch to the final return.
asm(R"(
    .pushsection .text.local_calls,"ax",@progbits
    .align 2
    .globl local_calls
    .type local_calls,@function
    .set push
    .set noreorder
local_calls:
    move $8, $31
    bal 1f
    nop
    move $31, $8
    b 2f
    nop
1:  jr $31
    nop
2:  jr $31
    nop
    .set pop
    .size local_calls, .-local_calls
    .popsection
)");
