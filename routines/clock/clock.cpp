#include "clock.h"

#include "platform.hpp"

using namespace mxr;

namespace {

// ConfigurePin modes.
inline constexpr int32_t kPinForOutput = 8;
inline constexpr int32_t kPinReleased = 0;

// RB6's physical pin number on the chip the routine runs on.
inline constexpr int32_t kRb6Pin28 = pinout::physical_pin(pinout::Pinout::Pin28, 'B', 6);
inline constexpr int32_t kRb6Pin44 = pinout::physical_pin(pinout::Pinout::Pin44, 'B', 6);
MXR_INLINE int32_t rb6_pin() { return on_28_pin_chip() ? kRb6Pin28 : kRb6Pin44; }

}  // namespace

// Each register step is a read-modify-write of its field only; source and divider change
// while the module is off.
extern "C" long long int clockon(long long int* div) {
  ConfigurePin(rb6_pin(), kPinForOutput, 0);
  RPB6R::update(RPB6R::RPB6, RPB6R::kRefclko);
  REFOCON::update(REFOCON::ON, 0);
  REFOCON::update(REFOCON::ROSEL, REFOCON::kRoselSystemPll);
  REFOCON::update(REFOCON::RODIV, (low_unsigned(div) & 0xFFFF) & 0x7FFF);
  REFOCON::update(REFOCON::ON, 1);
  REFOCON::update(REFOCON::OE, 1);
  return 0;
}

// OE, ROSEL and RODIV keep their values.
extern "C" long long int clockoff(long long int*) {
  RPB6R::update(RPB6R::RPB6, RPB6R::kNone);
  REFOCON::update(REFOCON::ON, 0);
  ConfigurePin(rb6_pin(), kPinReleased, 0);
  return 0;
}

extern "C" long long int stopclock() {
  IEC0::clr(IEC0::T4IE);
  return 0;
}

extern "C" long long int startclock() {
  IEC0::clr(IEC0::T4IE);
  IEC0::set(IEC0::T4IE);
  return 0;
}
