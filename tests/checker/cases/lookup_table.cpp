// A constant table the compiler must place in .rodata.
extern "C" int lut(unsigned i) {
    static const int table[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
    return table[i % 10];
}
