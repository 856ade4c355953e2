#include "clock.h"

#include "platform.hpp"

using namespace mxr;

namespace {

// ConfigurePin modes.
inline constexpr int32_t kPinForOutput = 8;
inline constexpr int32_t kPinReleased = 0;

// RB6's physical pin number on the package the routine runs on.
MXR_INLINE int32_t rb6_pin() { return on_28_pin_package() ? 15 : 42; }

}  // namespace

// Each register step is a read-modify-write of its field only; source and divider change
// while the module is off.
extern "C" long long int clockon(long long int* div) {
  ConfigurePin(rb6_pin(), kPinForOutput, 0);
  RPB6R::RPB6::write(RPB6R::kRefclko);
  REFOCON::ON::write(0);
  REFOCON::ROSEL::write(REFOCON::kRoselSystemPll);
  REFOCON::RODIV::write((low_unsigned(div) & 0xFFFF) & 0x7FFF);
  REFOCON::ON::write(1);
  REFOCON::OE::write(1);
  return 0;
}

// OE, ROSEL and RODIV keep their values.
extern "C" long long int clockoff(long long int*) {
  RPB6R::RPB6::write(RPB6R::kNone);
  REFOCON::ON::write(0);
  ConfigurePin(rb6_pin(), kPinReleased, 0);
  return 0;
}

extern "C" long long int stopclock() {
  IEC0::clr(kT4Interrupt);
  return 0;
}

extern "C" long long int startclock() {
  IEC0::clr(kT4Interrupt);
  IEC0::set(kT4Interrupt);
  return 0;
}
