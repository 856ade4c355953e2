#include "protocols.h"
#include "timebase.hpp"

using namespace mxr;

namespace {

inline constexpr uint32_t kBitsPerLed = 24;
// Phases in ticks of the undivided PBCLK; the instructions between phases add to them.
inline constexpr uint32_t kOneHigh = 25, kOneLow = 13;
inline constexpr uint32_t kZeroHigh = 5, kZeroLow = 20;
// The most PBCLK cycles a bit of the train takes, as 2^n: 38 ticks of the longest bit, the
// instructions between its phases and their stalls and peripheral-bus waits at the
// dearest the core may cost (57 cycles at the bench's fast timing, 65 typical, 90 slow).
inline constexpr uint32_t kBitCyclesShift = 7;

}  // namespace

extern "C" long long int Pulses(long long int* numleds, long long int* portname,
                                long long int* mypin, long long int* parray,
                                unsigned char* sarray) {
  const OutputPin led{LATA::address + port_offset_of_code64(portname), pin_mask(mypin)};
  timer1_start(kTimer1Div1);

  // Unpack every bit into a byte of its own, bit 23 first, so that the timed loop only
  // tests a byte.
  const HostInt leds = load_int(numleds);
  uint32_t bits = 0;
  for (uint32_t k = 0; less_signed(HostInt{k, 0}, leds); ++k) {
    const uint32_t value = low_unsigned(&parray[k]);
    for (uint32_t bpos = kBitsPerLed; bpos-- > 0;) sarray[bits++] = (value >> bpos) & 1;
  }

  // Keep the host's tick out of the train. A running Timer 4 ticks when its count returns
  // from PR4 to 0. Its prescale is 2^TCKPS up to 1:64 (TCKPS 7, 1:256, taken as 1:128
  // errs on the safe side), so the train takes at most `need` of its counts plus the part
  // count it starts in. If a period holds that, wait until the count is early enough for
  // the train to end before the next tick; if not, stop Timer 4 for the train. A stopped
  // Timer 4 brings no tick and is left as it is. (bits stays far below 2^25: the scratch
  // of one byte a bit lies in the chip's RAM.)
  const uint32_t t4con = T4CON::read();
  bool stop_timer4 = false;
  if (t4con & T4CON::ON.mask) {
    const uint32_t need = (bits << kBitCyclesShift) >> T4CON::TCKPS.of(t4con);
    const uint32_t period = PR4::read();
    stop_timer4 = need >= period;
    if (stop_timer4)
      T4CON::write(t4con & ~T4CON::ON.mask);
    else
      while (TMR4::read() >= period - need) {
      }
  }

  uint32_t index = 0;
  for (; index < bits; ++index) {
    const bool one = sarray[index] != 0;
    led.set();
    timer1_wait(one ? kOneHigh : kZeroHigh);
    led.clear();
    timer1_wait(one ? kOneLow : kZeroLow);
  }

  if (stop_timer4) T4CON::write(T4CON::read() | T4CON::ON.mask);
  led.clear();
  return result_unsigned(index);
}
