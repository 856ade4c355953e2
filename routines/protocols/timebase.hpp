// What every device-protocol routine shares: Timer 1 as the time base, the timed wait built
// on it, and the choice of port registers from port and pin arguments.
//
// Each routine programs T1CON itself and takes the timer over for the call; the timer is
// left running. PR1 stays at its reset value 0xFFFF and every limit is below 65536, so a
// timed interval never holds a rollover. Limits are counts of ticks, not rescaled to PBCLK.
#pragma once

#include "platform.hpp"

namespace mxr {
namespace {

// T1CON: on, clocked by PBCLK (TCS 0), no gating, SIDL 0, with the prescaler named:
// 0x8000, 0x8010 and 0x8030.
inline constexpr sfr::Bits<sfr::T1CON> kTimer1Div1 = T1CON::ON | T1CON::TCKPS(0);
inline constexpr sfr::Bits<sfr::T1CON> kTimer1Div8 = T1CON::ON | T1CON::TCKPS(1);
inline constexpr sfr::Bits<sfr::T1CON> kTimer1Div256 = T1CON::ON | T1CON::TCKPS(3);

MXR_INLINE void timer1_start(sfr::Bits<sfr::T1CON> t1con) { T1CON::write(t1con); }
// An interval starts when 0 is written to TMR1.
MXR_INLINE void timer1_restart() { TMR1::write(0); }
MXR_INLINE uint32_t timer1_ticks() { return TMR1::read(); }
// Waits until TMR1, just restarted, reaches `ticks`.
MXR_INLINE void timer1_wait(uint32_t ticks) {
  timer1_restart();
  while (timer1_ticks() < ticks) {
  }
}

// One input pin: the address of its PORTx register and its mask.
struct InputPin {
  HostAddr port;
  uint32_t mask;
};

// One output pin: the address of its LATx register and its mask. It is driven only
// through LATx's companions, never by a read-modify-write of LATx.
struct OutputPin {
  HostAddr lat;
  uint32_t mask;
  MXR_INLINE void set() const { reg_write(lat + sfr::kSetOffset, mask); }
  MXR_INLINE void clear() const { reg_write(lat + sfr::kClrOffset, mask); }
  MXR_INLINE void toggle() const { reg_write(lat + sfr::kInvOffset, mask); }
};

// The timed wait: polls the pin and TMR1 until the pin has left `level` or TMR1 has reached
// `limit` (counted from the last TMR1 write), then reads TMR1 once more and returns that
// fresh count: below `limit`, the edge came in time; at or above it, the wait timed out.
// Each poll reads TMR1 and then the pin, and tests the pin first, so that the loop is one
// branch on the pin, two loads, the comparison and its branch.
MXR_INLINE uint32_t wait_while(InputPin pin, bool level, uint32_t limit) {
  const uint32_t held = level ? pin.mask : 0;
  uint32_t now = reg_read(pin.port) & pin.mask;
  while (now == held) {
    const uint32_t ticks = timer1_ticks();
    now = reg_read(pin.port) & pin.mask;
    if (ticks >= limit) break;
  }
  return timer1_ticks();
}

// The pin mask: bit n, n the low 5 bits of the pin argument's low word.
MXR_INLINE uint32_t pin_mask(uint32_t pin) { return 1u << (pin & 31); }
MXR_INLINE uint32_t pin_mask(const long long int* pin) { return pin_mask(low_unsigned(pin)); }

// A port code: 1 is port B, 2 port C, any other value port A. These pick the register
// block's offset from port A's.
inline constexpr HostAddr kPortStride = PORTB::address - PORTA::address;
MXR_INLINE HostAddr port_offset_of_code(uint32_t code) {
  if (code == 1) return kPortStride;
  if (code == 2) return 2 * kPortStride;
  return 0;
}
// The code compared as the whole 64-bit value: 2^32 + 1 is port A.
MXR_INLINE HostAddr port_offset_of_code64(const long long int* code) {
  const HostInt c = load_int(code);
  return c.hi == 0 ? port_offset_of_code(c.lo) : 0;
}

// A port index: 0 is port A, 1 port B, 2 port C; each register lies 0x100 times the index
// beyond port A's. Indexes above 2 would reach past port C: the routines taking them check
// first and touch nothing.
inline constexpr uint32_t kLastPortIndex = 2;
MXR_INLINE bool port_index_valid(const long long unsigned int* index) {
  return low_unsigned(index) <= kLastPortIndex;
}
MXR_INLINE HostAddr port_offset_of_index(const long long unsigned int* index) {
  return kPortStride * low_unsigned(index);
}

}  // namespace
}  // namespace mxr
