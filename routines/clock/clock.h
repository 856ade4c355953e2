// Clock control: the reference clock output on RB6 and the host's Timer 4 tick interrupt.
#pragma once

extern "C" {
long long int clockon(long long int* div);
long long int clockoff(long long int* div);
long long int stopclock();
long long int startclock();
}
