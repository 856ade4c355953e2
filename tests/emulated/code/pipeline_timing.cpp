// Exact instruction sequences around the pipeline's interlocks and the buses' wait states,
// for the timing profiles' tests. Written in assembly so that the distance between a load
// or MFHI and its user is the one shown. Each routine takes pointers to 64-bit host values
// in a0 and a1 and reads their low words; each is its own section, as the test code requires.

#define ROUTINE(name) \
  ".section .text." #name ",\"ax\",@progbits\n .globl " #name "\n .ent " #name "\n" #name ":\n"
#define END(name) ".end " #name "\n"

asm(".set push\n .set noreorder\n .set nomacro\n"

    // A load's value used by the very next instruction (one load, one use).
    ROUTINE(load_then_use)
    "lw $t0, 0($a0)\n"
    "addiu $v0, $t0, 1\n"
    "jr $ra\n move $v1, $zero\n"
    END(load_then_use)

    // The same load with an instruction between it and its use: no interlock.
    ROUTINE(load_then_other_then_use)
    "lw $t0, 0($a0)\n"
    "move $v1, $zero\n"
    "addiu $v0, $t0, 1\n"
    "jr $ra\n nop\n"
    END(load_then_other_then_use)

    // A load in a branch's delay slot, its value used by the first word of the target.
    ROUTINE(load_in_slot_then_use)
    "b 1f\n lw $t0, 0($a0)\n"
    "1: addiu $v0, $t0, 1\n"
    "jr $ra\n move $v1, $zero\n"
    END(load_in_slot_then_use)

    // MFLO's value used by the next instruction, after a 16-bit multiply (latency 1: no
    // wait for the unit).
    ROUTINE(mflo_then_use)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "nop\n"
    "mult $t0, $t1\n"
    "mflo $v0\n"
    "addiu $v0, $v0, 1\n"
    "jr $ra\n move $v1, $zero\n"
    END(mflo_then_use)

    // MUL and an instruction that does not read its product, then one that does, later.
    ROUTINE(mul_then_other)
    "lw $t0, 0($a0)\n lw $t1, 0($a1)\n"
    "nop\n"
    "mul $v0, $t0, $t1\n"
    "addiu $t2, $t1, 1\n"
    "addiu $t3, $t1, 2\n"
    "addiu $t4, $t1, 3\n"
    "jr $ra\n move $v1, $zero\n"
    END(mul_then_other)

    // One read of DEVID, its value not used.
    ROUTINE(read_devid)
    "lui $t0, 0xbf81\n"
    "lw $t1, -0xde0($t0)\n"  // 0xBF80F220
    "move $v0, $zero\n"
    "jr $ra\n move $v1, $zero\n"
    END(read_devid)

    // Loops of *a0 turns (at least 1) whose delay slot loads the register the next turn's
    // first word reads: a load-use interlock across blocks on every turn but the first.
    // The load reads RAM in one, DEVID in the other.
    ROUTINE(load_loop)
    "lw $t1, 0($a0)\n"
    "move $t2, $a0\n"
    "move $t0, $zero\n"
    "1: addu $v0, $v0, $t0\n"
    "addiu $t1, $t1, -1\n"
    "bnez $t1, 1b\n"
    " lw $t0, 0($t2)\n"
    "jr $ra\n move $v1, $zero\n"
    END(load_loop)

    ROUTINE(devid_loop)
    "lw $t1, 0($a0)\n"
    "lui $t2, 0xbf81\n"
    "move $t0, $zero\n"
    "1: addu $v0, $v0, $t0\n"
    "addiu $t1, $t1, -1\n"
    "bnez $t1, 1b\n"
    " lw $t0, -0xde0($t2)\n"  // 0xBF80F220
    "jr $ra\n move $v1, $zero\n"
    END(devid_loop)

    ".set pop\n");
