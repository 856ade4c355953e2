// Routines that do not end on the delay slot of their return: the host's next bytes
// would run as part of them.
asm(R"(
    .set push
    .set noreorder

    .pushsection .text.delay_slot_outside,"ax",@progbits
    .align 2
    .globl delay_slot_outside
    .type delay_slot_outside,@function
delay_slot_outside:
    addiu $2, $4, 1
    nop
    jr $31                  # its delay slot is the word after the routine
    .size delay_slot_outside, .-delay_slot_outside
    .popsection

    .pushsection .text.falls_through,"ax",@progbits
    .align 2
    .globl falls_through
    .type falls_through,@function
falls_through:
    addiu $2, $4, 1
    addiu $2, $2, 1
    .size falls_through, .-falls_through
    .popsection

    .set pop
)");
