// Absolute jumps encode a target inside the current 256 MB region, which
// is wrong as soon as the routine is copied elsewhere.
extern "C" void uses_j() { asm volatile(".set push\n.set noreorder\nj 0x40\nnop\n.set pop"); }

extern "C" void uses_jal() {
    asm volatile(".set push\n.set noreorder\njal 0x40\nnop\n.set pop" ::: "$31");
}

extern "C" void uses_jalx() {
    asm volatile(".set push\n.set noreorder\njalx 0x40\nnop\n.set pop" ::: "$31");
}
