// Display and camera I/O: pixels streamed to display controllers over SPI1 and over an
// 8-bit parallel bus on port C, a 16-bit output word, and camera frames captured from a
// parallel camera bus.
#pragma once

extern "C" {
long long int DisplayBitmap(long long int* cd, long long int* cs, char* C, long long int* x,
                            long long int* y, long long int* w, long long int* h);
long long int SetRegion(long long int* x, long long int* y, long long int* w, long long int* h);
long long int DisplayBuffer(unsigned char* C);
long long int CompleteDisplay();
long long int defineregion(long long int* x, long long int* y, long long int* width,
                           long long int* height);
long long int DisplayRegion(unsigned char* C);
long long int pins(long long int* dataword);
long long int ReadCamera(char* C);
}
