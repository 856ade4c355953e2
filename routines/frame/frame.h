// System queries and exact numeric conversions.
#pragma once

extern "C" {
long long int autorun();
long long int npins();
long long int mem(long long int* newmem);
long long int floatconv(float* a);
// A nonzero b picks the X pair, 0 the Y pair: the scale is stored in a, the zero returned.
long long int tvals(float* a, long long int* b);
long long int floattestmulby2(float* val);
long long unsigned int intconv(unsigned char* innumber, unsigned int* signednum);
long long unsigned int powerof2(unsigned int* power);
}
