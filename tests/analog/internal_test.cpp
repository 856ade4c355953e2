// The internal measurements: the temperature figure from the CTMU diode on input 13, and
// the supply factor of readref.
#include <gtest/gtest.h>

#include <bit>

#include "tests/analog/analog_support.hpp"
#include "tests/support/engines.hpp"
#include "tests/support/sfr_log.hpp"

namespace mxr::test {
namespace {

constexpr double kVrefPlus = 3.3;  // on the VREF+ pin (AN0, pin 2 of the 28-pin chip)

class InternalTemp : public OnEngine {
 protected:
  void SetUp() override { b().add_analog_source(2, kVrefPlus); }
  // Makes input 13 present readings whose kept sum is `sum` to a call starting now.
  void input13_with_sum(uint32_t sum, uint64_t sampling_delay_cycles = 0) {
    const uint64_t ms = 1000 * b().clock().cycles_per_us();
    b().chip().adc().set_internal_input(
        13, per_sample_ms(readings_with_sum(sum), kVrefPlus, b().clock().now() + sampling_delay_cycles, ms));
  }
  int64_t temp(const bench::HostValue& frig) { return b().call("readinternaltemp", {frig}).signed_value(); }
};

TEST_P(InternalTemp, FigureFromTheSumOfEightReadings) {
  const std::vector<std::pair<uint32_t, int64_t>> cases{
      {1416, 28}, {1440, 25}, {1400, 30}, {1423, 28}, {1424, 27}, {1409, 28}, {0, 205}, {8184, -818}};
  for (const auto& [sum, expected] : cases) {
    input13_with_sum(sum);
    EXPECT_EQ(temp(bench::HostValue{0, 0}), expected) << "sum " << sum;  // null frig
  }
}

TEST_P(InternalTemp, FrigIsAddedIn64Bits) {
  const std::vector<std::pair<int64_t, int64_t>> cases{
      {-3, 22}, {0, 25}, {int64_t{1} << 32, (int64_t{1} << 32) + 25}, {0xFFFFFFFF, 0xFFFFFFFFll + 25},
      {-30, -5}, {int64_t{-1} << 40, (int64_t{-1} << 40) + 25}};
  for (const auto& [offset, expected] : cases) {
    input13_with_sum(1440);
    const auto frig = b().new_int(offset);
    EXPECT_EQ(temp(frig), expected) << "frig " << offset;
    EXPECT_EQ(b().int_at(frig), offset);  // only read
  }
}

TEST_P(InternalTemp, ReadsTheDiodeWhileTheCurrentSourceRuns) {
  // Input 13 left to the CTMU model: the diode's voltage against the chip temperature.
  const auto& diode = b().chip().ctmu().diode();
  for (double celsius : {25.0, 75.0, -20.0}) {
    b().chip().conditions().temperature_c = celsius;
    const double volts = diode.volts_at_25c + diode.volts_per_c * (celsius - 25.0);
    EXPECT_EQ(temp(bench::HostValue{0, 0}), 205 - static_cast<int64_t>(reading(volts, kVrefPlus))) << celsius;
  }
  EXPECT_EQ(b().memory().read32(kCTMUCON), 0u);  // switched off again
  EXPECT_FALSE(b().chip().ctmu().current_source_on());
}

TEST_P(InternalTemp, SamplesInput13AgainstVrefPlusWith1msWaits) {
  input13_with_sum(1416);
  b().memory().write32(kIEC0, kAD1);
  SfrWriteLog log(b());
  temp(bench::HostValue{0, 0});
  ASSERT_GE(log.writes().size(), 2u);
  EXPECT_EQ(log.writes().front().reg, "CTMUCON");
  EXPECT_EQ(log.writes().front().state, 0x02008001u);
  EXPECT_EQ(log.writes().back().reg, "CTMUCON");
  EXPECT_EQ(b().memory().read32(kAD1CHS), 0x000D0000u);
  EXPECT_EQ(b().memory().read32(kAD1CON2) & ~0x80u, 0x2003u);  // BUFS aside
  EXPECT_EQ(b().memory().read32(kIEC0), 0u);
  EXPECT_EQ(b().memory().read32(kIFS0) & kAD1, 0u);
  const auto& calls = b().host().calls();
  ASSERT_EQ(calls.size(), 9u);
  for (const auto& c : calls) EXPECT_EQ(c.args, std::vector<uint32_t>{1000});
}

MXR_ON_EVERY_ENGINE(InternalTemp);

class ReadRef : public OnEngine {
 protected:
  void input13_with_sum(uint32_t sum, double avdd) {
    const uint64_t ms = 1000 * b().clock().cycles_per_us();
    // Sampling starts after the 1 ms wait for the comparator.
    b().chip().adc().set_internal_input(13, per_sample_ms(readings_with_sum(sum), avdd, b().clock().now() + ms, ms));
  }
};

TEST_P(ReadRef, FactorIsTheConstantOverTheSum) {
  for (const uint32_t sum : {2978u, 2976u, 3272u, 8184u, 1u}) {
    input13_with_sum(sum, 3.3);
    const auto a = b().new_float(-1.0f);
    EXPECT_EQ(b().call("readref", {a}).value, sum / 8) << sum;
    EXPECT_EQ(b().float_at(a), 2978.9091796875f / static_cast<float>(sum)) << sum;
  }
}

TEST_P(ReadRef, KnownSupplyGivesItsRatioTo3V3) {
  // The band-gap level on the sampled input: the factor tracks AVDD / 3.3 V.
  for (double avdd : {3.3, 3.0, 3.6}) {
    b().chip().conditions().avdd_volts = avdd;
    b().chip().adc().set_internal_input(13, [](uint64_t) { return 1.2; });
    const auto a = b().new_float(0);
    const uint32_t mean = reading(1.2, avdd);
    EXPECT_EQ(b().call("readref", {a}).value, mean) << avdd;
    EXPECT_EQ(b().float_at(a), 2978.9091796875f / static_cast<float>(8 * mean)) << avdd;
    EXPECT_NEAR(b().float_at(a), avdd / 3.3, 0.003) << avdd;
  }
}

TEST_P(ReadRef, CallsTheFloatServicesInOrderAndZeroGoesToFloatDiv) {
  // Input 13 left to its model: the CTMU is off, so the diode presents 0 V.
  SfrWriteLog log(b());
  const auto a = b().new_float(1.0f);
  EXPECT_EQ(b().call("readref", {a}).value, 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(b().float_at(a)), 0x7F800000u);  // what FloatDiv gave: +inf

  const auto& calls = b().host().calls();
  ASSERT_EQ(calls.size(), 13u);
  EXPECT_EQ(calls[0].name, "DelayUs");
  EXPECT_EQ(log.writes().front().reg, "CM1CON");
  EXPECT_EQ(log.writes().front().state, 0x8013u);
  EXPECT_EQ(log.writes().front().calls_before, 0u);  // switched on before the wait
  EXPECT_EQ(log.writes().back().reg, "CM1CON");
  EXPECT_EQ(log.writes().back().state, 0u);
  EXPECT_EQ(log.writes().back().calls_before, 10u);  // off before the float work
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(calls[i].args, std::vector<uint32_t>{1000}) << i;
  EXPECT_EQ(calls[10].name, "FloatFromBits");
  EXPECT_EQ(calls[10].args, std::vector<uint32_t>{0x453A2E8C});
  EXPECT_EQ(calls[11].name, "IntToFloat");
  EXPECT_EQ(calls[11].args, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(calls[12].name, "FloatDiv");
  EXPECT_EQ(calls[12].args, (std::vector<uint32_t>{0x453A2E8C, 0}));
  EXPECT_EQ(b().memory().read32(kCM1CON), 0u);
}

MXR_ON_EVERY_ENGINE(ReadRef);

class InternalProcedure : public OnEngine {};

TEST_P(InternalProcedure, SetsUpTheSourceThenSamplesInput13AndSwitchesItOffAfter) {
  // The CTMU or comparator set up whole before the converter first starts (whatever the
  // host left there is lost) and cleared after the last conversion; input 13 sampled
  // against VREF+ or AVDD.
  struct Case {
    const char* routine;
    const char* source;
    uint32_t setting, con2;
    size_t calls_before;  // readref waits once for the comparator first
  };
  const std::vector<Case> cases{
      {"readinternaltemp", "CTMUCON", 0x02008001, 0x2003, 0},
      {"readref", "CM1CON", 0x8013, 0x0003, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    use_pinout(bench::Pinout::Pin28);
    b().add_analog_source(2, 3.3);
    b().memory().write32(kCTMUCON, 0x00000400);
    b().memory().write32(kCM1CON, 0x00004002);
    SfrWriteLog log(b());
    const auto arg = std::string(c.routine) == "readref" ? b().new_float(0) : b().new_int(0);
    b().call(c.routine, {arg});
    expect_nine_sample_procedure(log, b().host().calls(), 0x000D0000, c.con2, 1000, c.calls_before);

    const auto starts = converter_starts(log);
    std::vector<std::pair<size_t, uint32_t>> source_writes;  // (place in the log, state)
    for (size_t i = 0; i < log.writes().size(); ++i)
      if (log.writes()[i].reg == c.source) source_writes.emplace_back(i, log.writes()[i].state);
    ASSERT_EQ(source_writes.size(), 2u);
    EXPECT_EQ(source_writes.front().second, c.setting);
    EXPECT_LT(source_writes.front().first, starts.front().write);
    EXPECT_EQ(log.writes()[source_writes.front().first].calls_before, 0u);
    EXPECT_EQ(source_writes.back().second, 0u);
    EXPECT_GT(source_writes.back().first, starts.back().write);
  }
}

MXR_ON_EVERY_ENGINE(InternalProcedure);

}  // namespace
}  // namespace mxr::test
