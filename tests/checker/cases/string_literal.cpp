// String literals live in a mergeable .rodata string section.
extern "C" const char* greeting() { return "hello"; }
