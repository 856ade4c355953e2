#include "analog.h"
#include "sampling.hpp"

// Built without the loop optimizer and loop-invariant motion: the register addresses they
// hoist out of the nine conversions would live across each DelayUs call in saved
// registers (40 and 32 bytes of the routines); renamed registers take 4 more from each.
#pragma GCC optimize("no-tree-loop-optimize", "no-move-loop-invariants", "no-tree-loop-im", \
                     "rename-registers")

using namespace mxr;

namespace {

inline constexpr sfr::Bits<sfr::AD1CHS> kTemperatureChannel = AD1CHS::CH0SA(AD1CHS::kTemperatureInput);
inline constexpr sfr::Bits<sfr::AD1CON2> kVrefPlusAndAvss = AD1CON2::VCFG(1);
inline constexpr sfr::Bits<sfr::AD1CON2> kAvddAndAvss = AD1CON2::VCFG(0);

// 8192 * 1.2 / 3.3 as the nearest single: the factor is this over the sum of eight
// readings, so that an input at 1.2 V gives the supply voltage over 3.3 V.
inline constexpr uint32_t kBandGapOverNominalSupply = 0x453A2E8C;

}  // namespace

extern "C" long long int readinternaltemp(long long int* frig) {
  CTMUCON::write(CTMUCON::EDG2STAT | CTMUCON::ON | CTMUCON::IRNG(CTMUCON::kIrngBase));
  const int32_t val = static_cast<int32_t>(
      sum_of_eight_samples(kTemperatureChannel, kVrefPlusAndAvss | kSplitAlternating, 1000));
  CTMUCON::write(0);
  const long long int t = (1416 - val) / 8 + 28;  // the quotient rounds toward zero
  if (frig == nullptr) return t;
  return t + *frig;
}

extern "C" long long int readref(float* a) {
  CM1CON::write(CM1CON::ON | CM1CON::CREF | CM1CON::CCH(CM1CON::kCchIvref));
  DelayUs(1000);
  const int32_t val = static_cast<int32_t>(
      sum_of_eight_samples(kTemperatureChannel, kAvddAndAvss | kSplitAlternating, 1000));
  CM1CON::write(0);
  // A zero sum goes to the host's division as it is; whatever it gives is stored.
  const FloatBits constant = FloatFromBits(kBandGapOverNominalSupply);
  const FloatBits sum = IntToFloat(val);
  store_float_bits(a, FloatDiv(constant, sum));
  return result_signed(val >> 3);
}
