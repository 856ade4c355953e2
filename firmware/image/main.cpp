// The firmware image's entry: the routines are the product, main does nothing.
extern "C" int main() { return 0; }
