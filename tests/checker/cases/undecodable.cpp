// Words the disassembler cannot decode, including a routine whose size is not
// a whole number of instructions. Scanning must resume after a bad word.
asm(R"(
    .set push
    .set noreorder

    .pushsection .text.bad_word,"ax",@progbits
    .align 2
    .globl bad_word
    .type bad_word,@function
bad_word:
    nop
    .word 0xffffffff
    teq $0, $0
    jr $31
    nop
    .size bad_word, .-bad_word
    .popsection

    # No .align here: it would make the assembler pad the section to a
    # whole word.
    .pushsection .text.ragged_end,"ax",@progbits
    .globl ragged_end
    .type ragged_end,@function
ragged_end:
    jr $31
    nop
    .byte 1, 2
    .size ragged_end, .-ragged_end
    .popsection

    .set pop
)");
