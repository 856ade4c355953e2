#include "protocols.h"
#include "timebase.hpp"

using namespace mxr;

namespace {

// The longest low phase of the clock that is waited out (100 us at a 40 MHz PBCLK; a
// PS/2 clock is low for 30 to 50 us). It also bounds the wait for the first start bit's end.
inline constexpr uint32_t waitforclockpinchange = 500;
// A high phase of the clock this long ends the packet (4.8 ms at a 40 MHz PBCLK).
inline constexpr uint32_t waitbetweenpackets = 24000;
// The data line is sampled this long after a falling clock edge (4 us at 40 MHz).
inline constexpr uint32_t kSampleDelay = 20;
// Samples kept: enough for three frames and the start of a fourth.
inline constexpr uint32_t kSamples = 40;
// A frame is 11 samples: start, eight data bits, parity, stop. The first frame's start
// bit is taken by the start wait, so frame b's data begin at sample 11 b and a complete
// packet of n bytes leaves 11 n - 1 samples (10, 21 or 32).
inline constexpr uint32_t kFrameSamples = 11;

// The byte whose bit n is sample `first` + n (each sample is 0 or 1): the samples are
// taken from the last, so each shifts in below the ones after it.
MXR_INLINE uint8_t byte_from(const uint8_t* log, uint32_t first) {
  uint32_t b = 0;
  for (uint32_t n = first + 8; n != first;) b = b << 1 | log[--n];
  return static_cast<uint8_t>(b);
}

}  // namespace

extern "C" long long int ps2(unsigned char* d, long long int* msec, long long int* cpu,
                             long long unsigned int* dataportnum,
                             long long unsigned int* datapinnum, long long unsigned int* clkportnum,
                             long long unsigned int* clkpinnum) {
  if (!port_index_valid(dataportnum) || !port_index_valid(clkportnum)) return 0;
  const uint32_t datashift = low_unsigned(datapinnum) & 31;
  const InputPin data{PORTA::address + port_offset_of_index(dataportnum), pin_mask(datashift)};
  const InputPin clock{PORTA::address + port_offset_of_index(clkportnum),
                       pin_mask(low_unsigned(clkpinnum))};
  uint8_t log[kSamples];
  for (uint32_t n = 0; n < kSamples; ++n) log[n] = 0;
  timer1_start(kTimer1Div8);
  // cpu * 1000 / 8 on the whole value, taken as 32 bits: 1000 is 8 * 125, so the quotient
  // is exact and its low word is the low word of cpu times 125.
  const uint32_t timeout = low_unsigned(cpu) * 125;

  // Start: one window of a millisecond after another until the clock falls.
  uint32_t k = low_unsigned(msec);
  if (k == 0) return 0;
  for (;;) {
    timer1_restart();
    if (wait_while(clock, true, timeout) < timeout) break;
    if (--k == 0) return 0;
  }
  // The end of the first start bit, waited out like any low phase: a clock held low
  // longer is no transmission.
  timer1_restart();
  if (wait_while(clock, false, waitforclockpinchange) >= waitforclockpinchange) return 0;

  timer1_restart();
  uint32_t index = 0;
  while (timer1_ticks() < waitbetweenpackets && index != kSamples) {
    timer1_restart();
    if (wait_while(clock, true, waitbetweenpackets) >= waitbetweenpackets) break;
    timer1_wait(kSampleDelay);
    log[index] = static_cast<uint8_t>((reg_read(data.port) & data.mask) >> datashift);
    ++index;
    timer1_restart();
    if (wait_while(clock, false, waitforclockpinchange) < waitforclockpinchange) timer1_restart();
  }

  for (uint32_t bytes = 1; bytes <= 3; ++bytes) {
    if (index != kFrameSamples * bytes - 1) continue;
    d[0] = static_cast<uint8_t>(bytes);
    for (uint32_t b = 0; b < bytes; ++b) d[1 + b] = byte_from(log, kFrameSamples * b);
    return bytes;
  }
  return 0;
}
