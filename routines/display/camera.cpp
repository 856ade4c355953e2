// One frame from a camera with an 8-bit parallel output (frame sync on RA0, line valid on
// RC8, pixel clock on RC9, the byte on RC0 to RC7), captured by polling into a host byte
// area with each pair of bytes swapped. The host's Timer 4 tick is masked meanwhile.
//
// Every wait has a limit counted in polls, so a missing or stalled camera ends the call;
// at most kCapacity bytes are stored, whatever the frame holds.
#include "display.h"

#include "platform.hpp"

using namespace mxr;

namespace {

namespace cam = wiring::camera_bus;
static_assert(cam::kSyncPort == 'A' && cam::kBusPort == 'C' && cam::kDataBits == 8);
inline constexpr uint32_t kSync = 1u << cam::kSyncBit;
inline constexpr uint32_t kLineValid = 1u << cam::kLineValidBit;
inline constexpr uint32_t kPixelClock = 1u << cam::kPixelClockBit;

// The most bytes stored: a 160 x 120 frame of two-byte pixels.
inline constexpr int32_t kCapacity = 160 * 120 * 2;
// Results other than a byte count.
inline constexpr int32_t kTimedOut = -1;  // a line stopped changing: no camera, or a stalled one
inline constexpr int32_t kTooLarge = -2;  // the frame holds more than kCapacity bytes

// Poll limits: for each frame sync edge, for the gap before each line or the frame's end,
// and for the four pixel clock edges of a pair of bytes.
inline constexpr int32_t kSyncPolls = 1 << 22;
inline constexpr int32_t kLinePolls = 1 << 20;
inline constexpr uint32_t kPairPolls = 0xFFFF;

// Until the frame sync reads `high`; false when the polls run out.
MXR_INLINE bool wait_sync(bool high) {
  for (int32_t polls = kSyncPolls; polls >= 0; --polls)
    if (((PORTA::read() & kSync) != 0) == high) return true;
  return false;
}

// Until the pixel clock reads High, from the polls left to the pair; false when they run
// out.
template <bool High>
MXR_INLINE bool wait_pixel_clock(HostAddr portc, uint32_t& polls) {
  while (((reg_read(portc) & kPixelClock) != 0) != High)
    if (--polls == 0) return false;
  return true;
}

// A rising and then a falling edge of the pixel clock: the camera has put out the next byte.
MXR_INLINE bool next_byte(HostAddr portc, uint32_t& polls) {
  return wait_pixel_clock<true>(portc, polls) && wait_pixel_clock<false>(portc, polls);
}

// The bytes stored, kTimedOut or kTooLarge.
MXR_INLINE int32_t capture(unsigned char* C) {
  // From a falling edge of the frame sync: a frame under way is skipped.
  if (!wait_sync(true) || !wait_sync(false)) return kTimedOut;
  unsigned char* p = C;
  unsigned char* const end = C + kCapacity;
  const HostAddr portc = held_address<sfr::PortC::PORT>();
  for (;;) {
    // The frame ends when the sync reads high; a line starts when line valid does.
    uint32_t bus;
    for (int32_t polls = kLinePolls;; --polls) {
      if ((PORTA::read() & kSync) != 0) return static_cast<int32_t>(p - C);
      bus = PORTC::read();
      if ((bus & kLineValid) != 0) break;
      if (polls == 0) return kTimedOut;
    }
    // Each read after a pair both tests line valid and, while it is high, is the first
    // byte of the next pair (the first read of a line likewise).
    do {
      if (p == end) return kTooLarge;
      uint32_t polls = kPairPolls;
      p[1] = static_cast<unsigned char>(bus);
      if (!next_byte(portc, polls)) return kTimedOut;
      p[0] = static_cast<unsigned char>(reg_read(portc));
      if (!next_byte(portc, polls)) return kTimedOut;
      bus = reg_read(portc);
      p += 2;
    } while ((bus & kLineValid) != 0);
  }
}

}  // namespace

extern "C" long long int ReadCamera(char* C) {
  IEC0::clr(IEC0::T4IE);
  const int32_t i = capture(reinterpret_cast<unsigned char*>(C));
  // Enabled on every way out, whatever it was before the call.
  IEC0::clr(IEC0::T4IE);
  IEC0::set(IEC0::T4IE);
  return result_signed(i);
}
