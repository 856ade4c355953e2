// The sampling procedure shared by the analog routines: nine conversions of one ADC
// input, each with the converter reprogrammed and restarted; the first is thrown away.
#pragma once

#include "platform.hpp"

namespace mxr {
namespace {

// AD1CON3: the converter's own RC clock, 15 TAD of automatic sample time.
inline constexpr sfr::Bits<sfr::AD1CON3> kSampleTiming = AD1CON3::ADRC | AD1CON3::SAMC(15);
// AD1CON1 before the converter is switched on: unsigned integer results, the internal
// counter ends sampling, sampling restarts by itself.
inline constexpr sfr::Bits<sfr::AD1CON1> kAutoSampling =
    AD1CON1::FORM(AD1CON1::kFormInteger16) | AD1CON1::SSRC(AD1CON1::kSsrcAuto) | AD1CON1::ASAM;
// AD1CON2 without the reference selection.
inline constexpr sfr::Bits<sfr::AD1CON2> kSplitAlternating = AD1CON2::BUFM | AD1CON2::ALTS;

// The sum of conversions 2 to 9 of the input `chs` selects, converted with AD1CON2 =
// `con2`, waiting `delay_us` after every conversion. The ADC interrupt is disabled, its
// flag cleared and the converter left off.
MXR_INLINE uint32_t sum_of_eight_samples(sfr::Bits<sfr::AD1CHS> chs, sfr::Bits<sfr::AD1CON2> con2,
                                         uint32_t delay_us) {
  IEC0::clr(IEC0::AD1IE);
  AD1CON1::clr(AD1CON1::ON);
  uint32_t val = 0;
  for (uint32_t i = 1; i <= 9; ++i) {
    AD1CHS::write(chs);
    AD1CSSL::write(0xFFFF0000);  // no input selected for scanning
    AD1CON3::write(kSampleTiming);
    AD1CON2::write(con2);
    AD1CON1::write(kAutoSampling);
    AD1CON1::set(AD1CON1::ON);
    // No time limit: on its own RC clock the converter always finishes. A flag left set
    // before the call ends the first wait at once; that sample is the discarded one.
    while (IFS0::read(IFS0::AD1IF) == 0) {
    }
    val += ADC1BUF0::read();
    IFS0::clr(IFS0::AD1IF);
    DelayUs(delay_us);
    if (i == 1) val = 0;
  }
  IEC0::clr(IEC0::AD1IE);
  AD1CON1::clr(AD1CON1::ON);
  // The converter kept running through the last wait and raised the flag again; clear it
  // now that it is off, so that no stale ADC interrupt is left pending for the host.
  IFS0::clr(IFS0::AD1IF);
  return val;
}

}  // namespace
}  // namespace mxr
