#include "protocols.h"
#include "timebase.hpp"

using namespace mxr;

namespace {

// Every space and mark of a frame ends within this many ticks (8 ms at a 40 MHz PBCLK).
inline constexpr uint32_t kLimit = 40000;
// The leader mark is waited out for at most two limits (16 ms at a 40 MHz PBCLK, 12.8 ms at
// 50 MHz): longer than any real 9 ms leader wherever in it the call begins.
inline constexpr uint32_t kLeaderWindows = 2;
// The leader space and the spaces after the 32 data bits' marks.
inline constexpr uint32_t kSpaces = 33;

// Waits for the end of the leader mark; false when the line stays low past the bound.
MXR_INLINE bool leader_mark_ends(InputPin ir) {
  for (uint32_t w = 0; w < kLeaderWindows; ++w) {
    timer1_restart();
    if (wait_while(ir, false, kLimit) < kLimit) return true;
  }
  return false;
}

// Address and command from the 32 bits (address, its complement, command, its
// complement, each least significant bit first); 0 when a complement does not match.
MXR_INLINE uint32_t address_and_command(uint32_t bits) {
  const uint32_t address = bits & 0xFF;
  const uint32_t command = (bits >> 16) & 0xFF;
  if ((~bits >> 8 & 0xFF) != address || (~bits >> 24 & 0xFF) != command) return 0;
  return address << 8 | command;
}

}  // namespace

extern "C" long long int NECreceive(long long int* portname, long long int* pinnum) {
  const InputPin ir{PORTA::address + port_offset_of_code64(portname), pin_mask(pinnum)};
  timer1_start(kTimer1Div8);
  if (!leader_mark_ends(ir)) return 0;

  uint32_t log[kSpaces];
  uint32_t i = 0;
  timer1_restart();
  while (timer1_ticks() < kLimit) {
    log[i] = wait_while(ir, true, kLimit);  // a timed-out space is stored but not counted
    if (timer1_ticks() < kLimit) {
      timer1_restart();
      ++i;
    }
    if (wait_while(ir, false, kLimit) < kLimit) timer1_restart();  // marks are not measured
    if (i == kSpaces) break;
  }
  if (i == 1) return 255;  // a repeat frame: the leader, one mark, silence
  if (i != kSpaces) return 0;

  // Bit j is one when the space after mark j + 1 exceeds a quarter of the leader space;
  // the spaces are taken from the last, so each shifts in below the ones after it.
  const uint32_t bitlength = log[0] >> 2;
  uint32_t bits = 0;
  for (uint32_t j = kSpaces - 1; j != 0; --j) bits = bits << 1 | (log[j] > bitlength);
  return result_unsigned(address_and_command(bits));
}
