// Mutable statics end up in .bss or .data, which are not copied with a routine.
static int file_counter;

extern "C" int bump() {
    static int n;
    return ++n;
}

extern "C" int bump_from_five() {
    static int n = 5;
    return ++n;
}

extern "C" int count_calls() { return ++file_counter; }
