#include "analog.h"
#include "sampling.hpp"

// Built without the loop optimizer and loop-invariant motion: the register addresses they
// hoist out of the nine conversions would live across each DelayUs call in saved
// registers (44 bytes of the routine). Renamed registers, no loop header copies and no
// jump threading take 12 more.
#pragma GCC optimize("no-tree-loop-optimize", "no-move-loop-invariants", "no-tree-loop-im", \
                     "rename-registers", "no-tree-ch", "no-thread-jumps")

using namespace mxr;

namespace {

// The ADC input behind a physical pin of the 28-pin chip; 14 for any other pin.
MXR_INLINE constexpr uint32_t input_of_28_pin(uint32_t pin) {
  if (pin >= 2 && pin <= 7) return pin - 2;     // RA0, RA1, RB0 to RB3: AN0 to AN5
  if (pin >= 23 && pin <= 26) return 35 - pin;  // RB12 to RB15: AN12 down to AN9
  return AD1CHS::kBandGapInput;
}

// The ADC input behind a physical pin of the 44-pin chip; 14 for any other pin.
MXR_INLINE constexpr uint32_t input_of_44_pin(uint32_t pin) {
  if (pin >= 19 && pin <= 27) return pin - 19;  // RA0, RA1, RB0 to RB3, RC0 to RC2: AN0 to AN8
  // Pins 10 to 15 one nibble each, pin 10 lowest: AN12, AN11, none, none, AN10, AN9.
  constexpr uint32_t kInputsOf10To15 = 0x9AEEBC;
  static_assert(AD1CHS::kBandGapInput == 0xE);
  if (pin - 10 < 6) return kInputsOf10To15 >> (4 * (pin - 10)) & 0xF;
  return AD1CHS::kBandGapInput;
}

// The branches above are the pinouts' ANx columns in the form of code (a routine holds no
// tables); checked against the tables here for every pin number.
constexpr bool follows_pinout(pinout::Pinout p, uint32_t (*input_of)(uint32_t)) {
  for (int pin = 0; pin <= 100; ++pin) {
    const int an = pinout::analog_input_at(p, pin);
    if (input_of(static_cast<uint32_t>(pin)) != (an < 0 ? AD1CHS::kBandGapInput : static_cast<uint32_t>(an)))
      return false;
  }
  return true;
}
static_assert(follows_pinout(pinout::Pinout::Pin28, input_of_28_pin));
static_assert(follows_pinout(pinout::Pinout::Pin44, input_of_44_pin));

// VCFG from the mode: 1 to 3 select the external reference pins, anything else AVDD/AVSS.
MXR_INLINE uint32_t reference_mode(uint32_t mode) { return mode - 1 < 3 ? mode : 0; }

}  // namespace

extern "C" long long int readADC(long long int* chan, long long int* mode) {
  const uint32_t pin = low_unsigned(chan);
  const uint32_t input = on_28_pin_chip() ? input_of_28_pin(pin) : input_of_44_pin(pin);
  const auto anChan = AD1CHS::CH0SA(input);
  const auto cmode = AD1CON2::VCFG(reference_mode(low_unsigned(mode)));
  const uint32_t val = sum_of_eight_samples(anChan, cmode | kSplitAlternating, 100);
  return result_unsigned(val >> 3);
}
