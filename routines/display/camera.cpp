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

// The most bytes stored: a 160 x 120 frame of two-byte pixels.
inline constexpr int32_t kCapacity = 160 * 120 * 2;
// Results other than a byte count.
inline constexpr int32_t kTimedOut = -1;  // a line stopped changing: no camera, or a stalled one
inline constexpr int32_t kTooLarge = -2;  // the frame holds more than kCapacity bytes

// Poll limits: for each frame sync edge and for the gap before each line or the frame's
// end (the pixel clock's edges have theirs in backend::camera_frame).
inline constexpr int32_t kSyncPolls = 1 << 22;
inline constexpr int32_t kLinePolls = 1 << 20;

// Until the frame sync reads `high`; false when the polls run out.
MXR_INLINE bool wait_sync(bool high) {
  for (int32_t polls = kSyncPolls; polls >= 0; --polls)
    if (((PORTA::read() & kSync) != 0) == high) return true;
  return false;
}

// The bytes stored, kTimedOut or kTooLarge.
MXR_INLINE int32_t capture(unsigned char* C) {
  // From a falling edge of the frame sync: a frame under way is skipped.
  if (!wait_sync(true) || !wait_sync(false)) return kTimedOut;
  // The pair before the next one to store, and the place of the last that fits.
  unsigned char* before = C - 2;
  const unsigned char* const last = C + kCapacity - 2;
  const HostAddr portc = held_address<sfr::PortC::PORT>();
  constexpr int kSyncOffset = static_cast<int>(sfr::PortA::PORT::address - sfr::PortC::PORT::address);
  if (const int32_t ended = backend::camera_frame<kSyncOffset, cam::kSyncBit, cam::kLineValidBit,
                                                  cam::kPixelClockBit, kLinePolls>(before, last, portc))
    return ended;
  return static_cast<int32_t>(before + 2 - C);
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
