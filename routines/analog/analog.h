// Analog measurement with the on-chip ADC: a pin's voltage, the chip's temperature and a
// supply reference factor.
#pragma once

extern "C" {
long long int readADC(long long int* chan, long long int* mode);
long long int readinternaltemp(long long int* frig);
long long int readref(float* a);
}
