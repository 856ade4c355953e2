// Symbols defined elsewhere can only be reached through relocations.
extern int ext_value;
extern "C" int ext_function(int);

extern "C" int read_extern() { return ext_value; }

// Not a tail call: the result is used, so this is a jal, not a j.
extern "C" int call_extern(int x) { return ext_function(x) + 1; }
