#include "protocols.h"
#include "timebase.hpp"

using namespace mxr;

namespace {

// The response must begin within 60000 ticks of 1:256 (384 ms at a 40 MHz PBCLK); every
// later phase ends within 40000 ticks of 1:8 (8 ms).
inline constexpr uint32_t kResponseLimit = 60000;
inline constexpr uint32_t kLimit = 40000;
// The response's high phase and the 40 data bits'.
inline constexpr uint32_t kPhases = 41;
inline constexpr int32_t kNoResponse = -1;

}  // namespace

extern "C" long long int dht11conv(unsigned int* portname, long long int* mypin,
                                   long long int* log) {
  const InputPin line{PORTA::address + port_offset_of_code(low_unsigned(portname)),
                      pin_mask(mypin)};
  timer1_start(kTimer1Div256);
  timer1_restart();
  if (wait_while(line, true, kResponseLimit) >= kResponseLimit) return result_signed(kNoResponse);
  timer1_start(kTimer1Div8);
  timer1_restart();
  if (wait_while(line, false, kLimit) >= kLimit) return result_signed(kNoResponse);

  timer1_restart();
  uint32_t k = 0;
  while (timer1_ticks() < kLimit) {
    store_unsigned(&log[k], wait_while(line, true, kLimit));  // 40000 or more: it ended high
    if (timer1_ticks() < kLimit) {
      timer1_restart();
      ++k;
    }
    if (wait_while(line, false, kLimit) < kLimit) timer1_restart();
    if (k == kPhases) break;
  }
  return result_unsigned(line.mask);
}
