// Exact instruction sequences around the multiply/divide unit, for the cycle model's tests.
// Written in assembly so that the distance between an operation and the instruction that
// waits for it is the one shown. Each routine takes pointers to 64-bit host values in a0
// and a1 and reads their low words; each is its own section, as the test code requires.

#define ROUTINE(name) \
  ".section .text." #name ",\"ax\",@progbits\n .globl " #name "\n .ent " #name "\n" #name ":\n"
#define END(name) ".end " #name "\n"

asm(".set push\n .set noreorder\n .set nomacro\n"

    // The quotient *a0 / *a1 read at once: MFLO waits for the whole divide.
    ROUTINE(divide_then_read)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "div $zero, $t0, $t1\n"
    "mflo $v0\n"
    "jr $ra\n sra $v1, $v0, 31\n"
    END(divide_then_read)

    // The same, unsigned.
    ROUTINE(divide_unsigned_then_read)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "divu $zero, $t0, $t1\n"
    "mflo $v0\n"
    "jr $ra\n move $v1, $zero\n"
    END(divide_unsigned_then_read)

    // The divide ends its block; MFLO is the first word of the branch's target, three
    // issues after the divide.
    ROUTINE(divide_branch_then_read)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "div $zero, $t0, $t1\n"
    "b 1f\n nop\n"
    "1: mflo $v0\n"
    "jr $ra\n sra $v1, $v0, 31\n"
    END(divide_branch_then_read)

    // 32 instructions of other work between the divide and MFLO: MFLO issues 33 cycles
    // after the divide, when even a 32-bit divide is done.
    ROUTINE(divide_work_then_read)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "div $zero, $t0, $t1\n"
    ".rept 32\n addiu $t2, $t2, 1\n .endr\n"
    "mflo $v0\n"
    "jr $ra\n sra $v1, $v0, 31\n"
    END(divide_work_then_read)

    // A likely branch that is not taken (the divisor is positive) annuls the divide in its
    // delay slot: nothing is in flight when MFLO reads LO.
    ROUTINE(divide_annulled_then_read)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "bltzl $t1, 1f\n div $zero, $t0, $t1\n"
    "mflo $v0\n"
    "1: jr $ra\n move $v1, $zero\n"
    END(divide_annulled_then_read)

    // MFLO in the delay slot of a likely branch that is not taken (the divisor is
    // positive) is annulled: it waits for nothing.
    ROUTINE(divide_then_annulled_read)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "div $zero, $t0, $t1\n"
    "bltzl $t1, 1f\n mflo $v0\n"
    "jr $ra\n move $v1, $zero\n"
    "1: jr $ra\n move $v1, $zero\n"
    END(divide_then_annulled_read)

    // A likely branch that is taken (the divisor is positive) runs the divide in its
    // delay slot.
    ROUTINE(divide_in_taken_slot_then_read)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "bgtzl $t1, 1f\n div $zero, $t0, $t1\n"
    "nop\n"
    "1: mflo $v0\n"
    "jr $ra\n sra $v1, $v0, 31\n"
    END(divide_in_taken_slot_then_read)

    // Two multiplies back to back, then the low word of the product.
    ROUTINE(multiply_twice_then_read)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "mult $t0, $t1\n mult $t0, $t1\n"
    "mflo $v0\n"
    "jr $ra\n sra $v1, $v0, 31\n"
    END(multiply_twice_then_read)

    // The same, unsigned.
    ROUTINE(multiply_unsigned_twice_then_read)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "multu $t0, $t1\n multu $t0, $t1\n"
    "mflo $v0\n"
    "jr $ra\n move $v1, $zero\n"
    END(multiply_unsigned_twice_then_read)

    // MUL's product used by the next instruction.
    ROUTINE(mul_then_use)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "mul $v0, $t0, $t1\n"
    "addiu $v0, $v0, 1\n"
    "jr $ra\n sra $v1, $v0, 31\n"
    END(mul_then_use)

    // MUL in a branch's delay slot, its product used by the first word of the target.
    ROUTINE(mul_in_slot_then_use)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "b 1f\n mul $v0, $t0, $t1\n"
    "1: addiu $v0, $v0, 1\n"
    "jr $ra\n sra $v1, $v0, 31\n"
    END(mul_in_slot_then_use)

    // A divide and then a multiply: the multiply waits for the unit.
    ROUTINE(divide_then_multiply)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "div $zero, $t0, $t1\n"
    "mult $t1, $t1\n"
    "mflo $v0\n"
    "jr $ra\n sra $v1, $v0, 31\n"
    END(divide_then_multiply)

    ".set pop\n");
