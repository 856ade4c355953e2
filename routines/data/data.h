// Data utilities: in-place sorts of host arrays, the character display update scan and
// the clock chip's register image.
#pragma once

extern "C" {
long long int combsort(long long int* a, long long int* nn);
long long int shellsort(long long int* a, long long int* nn);
long long int stringsort(unsigned char* sarray, long long int* nstring, long long int* maxlength);
long long int Ngetnextupdate(unsigned char* outchar, unsigned int* startcol, unsigned int* startrow,
                             unsigned int* maxcols, unsigned int* maxrows,
                             long long unsigned int* screen, long long unsigned int* displayed);
long long int rtcgetDS(unsigned char* i2c, unsigned char* t, unsigned char* d);
long long int rtcsetDS(unsigned char* i2c, unsigned char* t, unsigned char* d);
}
