// Long-running loops for measuring the emulated engine's speed, built for the tests only.
#include <stdint.h>

#include "contract/registers.hpp"

extern "C" {

// Counts *n down to 0 in a tight loop; returns the number of turns.
long long int spin(long long int* n) {
  uint32_t turns = static_cast<uint32_t>(*n), done = 0;
  while (turns-- != 0) {
    ++done;
    asm volatile("");
  }
  return done;
}

// Divides and multiplies in every turn, as arithmetic routines do.
long long int divide_spin(long long int* n) {
  uint32_t turns = static_cast<uint32_t>(*n), acc = 1;
  while (turns-- != 0) acc += (turns * turns) / (acc | 1);
  return acc;
}

// Reads DEVID once per turn of a short loop, as a routine waiting on a status bit does.
long long int poll_devid(long long int* n) {
  uint32_t turns = static_cast<uint32_t>(*n), acc = 0;
  while (turns-- != 0) acc += *reinterpret_cast<volatile uint32_t*>(mxr::sfr::DEVID::address) & 1;
  return acc;
}

// Reads PORTB and TMR1 in turn, as the protocols' timed wait does (Timer 1 at 1:8).
long long int poll_timer_port(long long int* n) {
  using namespace mxr::sfr;
  auto* const port = reinterpret_cast<volatile uint32_t*>(PortB::PORT::address);
  auto* const tmr = reinterpret_cast<volatile uint32_t*>(TMR1::address);
  *reinterpret_cast<volatile uint32_t*>(T1CON::address) = (T1CON::ON | T1CON::TCKPS(1)).value;
  uint32_t turns = static_cast<uint32_t>(*n), acc = 0;
  while (turns-- != 0) {
    acc += (*port >> 7) & 1;
    acc += *tmr & 1;
  }
  return acc;
}

}
