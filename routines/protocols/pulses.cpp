#include "protocols.h"
#include "timebase.hpp"

using namespace mxr;

namespace {

inline constexpr uint32_t kBitsPerLed = 24;
// Phases in ticks of the undivided PBCLK; the instructions between phases add to them.
inline constexpr uint32_t kOneHigh = 25, kOneLow = 13;
inline constexpr uint32_t kZeroHigh = 5, kZeroLow = 20;
// Chains up to this long start early in a Timer 4 period (while TMR4 is at most 100) and
// end before the host's next tick; longer chains stop Timer 4 for the train.
inline constexpr int32_t kMostLedsBetweenTicks = 28;
inline constexpr uint32_t kLatestTimer4Start = 100;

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

  const bool stop_timer4 = less_signed(HostInt{kMostLedsBetweenTicks, 0}, leds);
  if (stop_timer4)
    T4CON::write(T4CON::read() & ~T4CON::ON.mask);
  else
    while (TMR4::read() > kLatestTimer4Start) {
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
