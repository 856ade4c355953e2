// What the analog suites share: the bench's converter transfer function and inputs that
// present chosen readings to the kept samples of a call.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench.hpp"
#include "contract/registers.hpp"

namespace mxr::test {

// Registers the analog routines leave behind and the ADC interrupt bit.
inline constexpr uint32_t kAD1CON1 = sfr::AD1CON1::address;
inline constexpr uint32_t kAD1CON2 = sfr::AD1CON2::address;
inline constexpr uint32_t kAD1CON3 = sfr::AD1CON3::address;
inline constexpr uint32_t kAD1CHS = sfr::AD1CHS::address;
inline constexpr uint32_t kAD1CSSL = sfr::AD1CSSL::address;
inline constexpr uint32_t kCM1CON = sfr::CM1CON::address;
inline constexpr uint32_t kCTMUCON = sfr::CTMUCON::address;
inline constexpr uint32_t kIFS0 = sfr::IFS0::address;
inline constexpr uint32_t kIEC0 = sfr::IEC0::address;
inline constexpr uint32_t kAD1 = sfr::IFS0::AD1IF.mask;
inline constexpr uint32_t kT4 = sfr::IEC0::T4IE.mask;

// The reading the bench's converter gives for vin against [0, vref].
inline uint32_t reading(double vin, double vref) {
  return static_cast<uint32_t>(std::clamp(std::floor(1024.0 * vin / vref), 0.0, 1023.0));
}

// The voltage in the middle of a reading's step.
inline double volts_for(uint32_t r, double vref) { return (r + 0.5) * vref / 1024.0; }

// An input for a call whose sampling starts at cycle `start` and waits 1 ms after each
// conversion: kept sample k (1 to 8) is the last conversion of the wait before it, about
// k ms after the start, and reads readings[k - 1]. Everything sampled before (the
// discarded first sample) reads full scale.
inline bench::Adc::Source per_sample_ms(std::vector<uint32_t> readings, double vref, uint64_t start,
                                        uint64_t cycles_per_ms) {
  return [=](uint64_t cycle) {
    const long ms = std::lround(static_cast<double>(cycle - start) / cycles_per_ms);
    if (ms < 1) return vref;
    return volts_for(readings[std::min<long>(ms, 8) - 1], vref);
  };
}

// The register writes of the nine-sample procedure, each as (target, value written):
// AD1IE cleared and the converter off, then for every sample AD1CHS, AD1CSSL, AD1CON3,
// AD1CON2 and AD1CON1 written whole, ON set, AD1IF cleared after the conversion; at the
// end AD1IE cleared and the converter off again, and the flag its last wait raised
// cleared.
inline std::vector<std::pair<std::string, uint32_t>> sampling_writes(uint32_t chs, uint32_t con2) {
  std::vector<std::pair<std::string, uint32_t>> w{{"IEC0CLR", kAD1}, {"AD1CON1CLR", 0x8000}};
  for (int i = 1; i <= 9; ++i)
    w.insert(w.end(), {{"AD1CHS", chs},
                       {"AD1CSSL", 0xFFFF0000},
                       {"AD1CON3", 0x8F00},
                       {"AD1CON2", con2},
                       {"AD1CON1", 0x00E4},
                       {"AD1CON1SET", 0x8000},
                       {"IFS0CLR", kAD1}});
  w.insert(w.end(), {{"IEC0CLR", kAD1}, {"AD1CON1CLR", 0x8000}, {"IFS0CLR", kAD1}});
  return w;
}

// Eight readings with the given sum, as even as possible.
inline std::vector<uint32_t> readings_with_sum(uint32_t sum) {
  std::vector<uint32_t> r(8, sum / 8);
  for (uint32_t k = 0; k < sum % 8; ++k) ++r[k];
  return r;
}

}  // namespace mxr::test
