// What the analog suites share: the bench's converter transfer function, inputs that
// present chosen readings to the kept samples of a call, and the sampling procedure as
// the chip sees it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.hpp"
#include "routines/platform/contract/registers.hpp"
#include "tests/support/sfr_log.hpp"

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

// A start of the converter (AD1CON1.ON going from 0 to 1) during a call, as the register
// states and host calls at that moment show it.
struct ConverterStart {
  size_t write;  // its place in the log
  uint32_t chs, cssl, con3, con2, con1, iec0;
  size_t calls_before;
  // The sampling registers written since the previous start, in the order of their last
  // writes (a whole write and then a SET, say, count as one).
  std::vector<std::string> configured;
};

inline std::vector<ConverterStart> converter_starts(const SfrWriteLog& log) {
  constexpr uint32_t kNotWritten = 0xFFFFFFFF;  // a state none of these registers can hold
  std::map<std::string, uint32_t> state;
  const auto now = [&](const char* name) {
    const auto it = state.find(name);
    return it == state.end() ? kNotWritten : it->second;
  };
  const std::set<std::string> sampling{"AD1CHS", "AD1CSSL", "AD1CON3", "AD1CON2", "AD1CON1"};
  std::vector<ConverterStart> starts;
  std::vector<std::string> configured;
  bool on = false;
  for (size_t i = 0; i < log.writes().size(); ++i) {
    const SfrWrite& w = log.writes()[i];
    state[w.reg] = w.state;
    if (sampling.count(w.reg)) {
      std::erase(configured, w.reg);
      configured.push_back(w.reg);
    }
    if (w.reg != "AD1CON1") continue;
    const bool was_on = on;
    on = sfr::AD1CON1::ON.of(w.state) != 0;
    if (on && !was_on) {
      starts.push_back({i, now("AD1CHS"), now("AD1CSSL"), now("AD1CON3"), now("AD1CON2"), w.state,
                        now("IEC0"), w.calls_before, configured});
      configured.clear();
    }
  }
  return starts;
}

// The nine-sample procedure as the chip and the host see it: nine starts of the
// converter, each after AD1CHS, AD1CSSL, AD1CON3, AD1CON2 and AD1CON1 were configured in
// that order, starting with the input `chs`, no scanned inputs, the RC clock and 15 TAD of
// sampling, AD1CON2 = `con2`, unsigned results ended by the internal counter with
// sampling restarting by itself, and the ADC interrupt disabled; one DelayUs(`delay_us`)
// after each conversion, so that start k follows k - 1 of them.
inline void expect_nine_sample_procedure(const SfrWriteLog& log, const std::vector<bench::ServiceCall>& calls,
                                         uint32_t chs, uint32_t con2, uint32_t delay_us,
                                         size_t calls_before = 0) {
  const auto starts = converter_starts(log);
  ASSERT_EQ(starts.size(), 9u);
  const std::vector<std::string> order{"AD1CHS", "AD1CSSL", "AD1CON3", "AD1CON2", "AD1CON1"};
  for (size_t k = 0; k < starts.size(); ++k) {
    const ConverterStart& s = starts[k];
    EXPECT_EQ(s.configured, order) << "start " << k;
    EXPECT_EQ(s.chs, chs) << "start " << k;
    EXPECT_EQ(s.cssl & sfr::AD1CSSL::CSSL.mask, 0u) << "start " << k;
    EXPECT_EQ(s.con3, 0x8F00u) << "start " << k;
    EXPECT_EQ(s.con2 & ~sfr::AD1CON2::BUFS.mask, con2) << "start " << k;
    EXPECT_EQ(s.con1 & ~(sfr::AD1CON1::SAMP.mask | sfr::AD1CON1::DONE.mask), 0x80E4u) << "start " << k;
    EXPECT_EQ(s.iec0 & kAD1, 0u) << "start " << k;
    EXPECT_EQ(s.calls_before, calls_before + k) << "start " << k;
  }
  ASSERT_GE(calls.size(), calls_before + 9);
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(calls[calls_before + k].name, "DelayUs");
    EXPECT_EQ(calls[calls_before + k].args, std::vector<uint32_t>{delay_us});
  }
}

// Eight readings with the given sum, as even as possible.
inline std::vector<uint32_t> readings_with_sum(uint32_t sum) {
  std::vector<uint32_t> r(8, sum / 8);
  for (uint32_t k = 0; k < sum % 8; ++k) ++r[k];
  return r;
}

}  // namespace mxr::test
