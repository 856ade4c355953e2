// Code that is not in a .text.<routine> section cannot be located by the host.
extern "C" __attribute__((section(".text"))) int in_plain_text(int x) { return x + 1; }

extern "C" __attribute__((section(".fastcode"))) int in_other_section(int x) { return x - 1; }
