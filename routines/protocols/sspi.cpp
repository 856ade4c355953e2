/*
 * Shifts a counted string out bit by bit on a data and a clock pin, setting data before each pair
 * of clock toggles, and returns the number of bits sent.
 */
#include "protocols.h"
#include "timebase.hpp"

using namespace mxr;

extern "C" long long int sspi(long long int* order, long long unsigned int* dataport,
                              long long unsigned int* datapin, long long unsigned int* clkport,
                              long long unsigned int* clkpin, unsigned char* buff) {
  if (!port_index_valid(dataport) || !port_index_valid(clkport)) return 0;
  timer1_start(kTimer1Div8);
  const OutputPin data{LATA::address + port_offset_of_index(dataport),
                       pin_mask(low_unsigned(datapin))};
  const OutputPin clock{LATA::address + port_offset_of_index(clkport),
                        pin_mask(low_unsigned(clkpin))};

  const CountedString text{buff};
  uint32_t k = 0;
  for (uint32_t i = 1; i <= text.length(); ++i) {
    const uint32_t byte = text.byte(i);
    for (uint32_t j = 0; j < 8; ++j) {
      // A zero order sends bit 0 first, any other bit 7: the single 1 of 0x01 goes out first or
      // last.
      const uint32_t bit = is_zero(order) ? byte >> j & 1 : byte >> (7 - j) & 1;
      if (bit)
        data.set();
      else
        data.clear();
      clock.toggle();  // the clock leaves its idle level
      timer1_restart();
      while (timer1_ticks() == 0) {  // one tick, at least
      }
      // Two toggles per bit restore whatever level the clock had on entry.
      clock.toggle();  // and returns to it
    }
    k += 8;
  }
  return result_signed(static_cast<int32_t>(k));
}
