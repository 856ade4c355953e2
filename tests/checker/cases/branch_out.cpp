// Branches whose targets lie outside the routine, encoded by hand so the
// offsets are exact.
asm(R"(
    .set push
    .set noreorder

    .pushsection .text.branch_far,"ax",@progbits
    .align 2
    .globl branch_far
    .type branch_far,@function
branch_far:
    .word 0x10007fff        # b .+4+0x1fffc
    nop
    jr $31
    nop
    .size branch_far, .-branch_far
    .popsection

    .pushsection .text.branch_before,"ax",@progbits
    .align 2
    .globl branch_before
    .type branch_before,@function
branch_before:
    .word 0x1000fffe        # b .-4, one word before the routine
    nop
    .size branch_before, .-branch_before
    .popsection

    .pushsection .text.branch_to_end,"ax",@progbits
    .align 2
    .globl branch_to_end
    .type branch_to_end,@function
branch_to_end:
    beqz $4, 1f             # target is one past the last instruction
    nop
    jr $31
    nop
1:
    .size branch_to_end, .-branch_to_end
    .popsection

    .pushsection .text.bal_out,"ax",@progbits
    .align 2
    .globl bal_out
    .type bal_out,@function
bal_out:
    .word 0x04110100        # bal .+4+0x400
    nop
    jr $31
    nop
    .size bal_out, .-bal_out
    .popsection

    .set pop
)");
