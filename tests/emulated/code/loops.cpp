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

}
