// Device protocols on port pins, timed by Timer 1: NEC infrared reception, PS/2 reception,
// addressable-LED pulse trains, DHT11 sensor capture and software SPI output.
#pragma once

extern "C" {
long long int NECreceive(long long int* portname, long long int* pinnum);
long long int ps2(unsigned char* d, long long int* msec, long long int* cpu,
                  long long unsigned int* dataportnum, long long unsigned int* datapinnum,
                  long long unsigned int* clkportnum, long long unsigned int* clkpinnum);
long long int Pulses(long long int* numleds, long long int* portname, long long int* mypin,
                     long long int* parray, unsigned char* sarray);
long long int dht11conv(unsigned int* portname, long long int* mypin, long long int* log);
long long int sspi(long long int* order, long long unsigned int* dataport,
                   long long unsigned int* datapin, long long unsigned int* clkport,
                   long long unsigned int* clkpin, unsigned char* buff);
}
