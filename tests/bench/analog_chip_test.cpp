// The chip models behind the analog and clock routines, driven through their registers:
// ADC timing, multiplexer alternation, buffer halves, references and formats; the CTMU
// diode; the reference clock and the pin select.
#include <gtest/gtest.h>

#include "bench/bench.hpp"
#include "bench/core/fault.hpp"

namespace mxr::bench {
namespace {

constexpr uint32_t kAD1CON1 = sfr::AD1CON1::address, kAD1CON2 = sfr::AD1CON2::address;
constexpr uint32_t kAD1CON3 = sfr::AD1CON3::address, kAD1CHS = sfr::AD1CHS::address;
constexpr uint32_t kADC1BUF0 = sfr::adc1buf(0), kADC1BUF8 = sfr::adc1buf(8);
constexpr uint32_t kIFS0 = sfr::IFS0::address;
constexpr uint32_t kAD1 = sfr::IFS0::AD1IF.mask;

class AdcModel : public ::testing::Test {
 protected:
  Bench b;
  void write(uint32_t a, uint32_t v) { b.memory().write32(a, v); }
  uint32_t read(uint32_t a) { return b.memory().read32(a); }
  bool flag() { return (read(kIFS0) & kAD1) != 0; }
  // RC clock, SAMC = 15; auto-sampling with the counter ending it; then ON.
  void start(uint32_t con2, uint32_t chs, uint32_t form = 0) {
    write(kAD1CHS, chs);
    write(kAD1CON3, 0x8F00);
    write(kAD1CON2, con2);
    write(kAD1CON1, 0x00E4 | (form << 8));
    write(kAD1CON1 + sfr::kSetOffset, 0x8000);
  }
  static constexpr uint64_t kConversion = 27 * 5;  // (15 + 12) TAD of 125 ns at 40 MHz
};

TEST_F(AdcModel, AConversionTakesSamcPlus12TadThenRaisesAD1IF) {
  b.add_analog_source(23, 1.0);  // AN12
  start(0, 12u << 16);
  b.clock().advance(15 * 5 - 1);
  EXPECT_EQ(read(kAD1CON1) & 0x2, 0x2u);  // SAMP: still sampling
  b.clock().advance(12 * 5);
  EXPECT_EQ(read(kAD1CON1) & 0x3, 0x0u);  // converting
  EXPECT_FALSE(flag());
  b.clock().advance(1);
  EXPECT_TRUE(flag());
  EXPECT_FALSE(b.chip().interrupts().pending(irq::kAD1));  // AD1IE is clear
  write(sfr::IEC0::address + sfr::kSetOffset, kAD1);
  EXPECT_TRUE(b.chip().interrupts().pending(irq::kAD1));
  EXPECT_EQ(read(kADC1BUF0), 310u);  // floor(1024 * 1.0 / 3.3)
  EXPECT_EQ(read(kAD1CON1) & 0x1, 0x1u);  // DONE
}

TEST_F(AdcModel, AlternatingInputsFillTheTwoBufferHalves) {
  b.add_analog_source(23, 1.0);  // AN12 on MUX A
  b.add_analog_source(2, 2.0);   // AN0 on MUX B
  start(0x0003, (12u << 16) | (0u << 24));
  b.clock().advance(4 * kConversion);
  EXPECT_EQ(read(kADC1BUF0), 310u);
  EXPECT_EQ(read(kADC1BUF8), 620u);
  // Without ALTS and BUFM every result lands in ADC1BUF0.
  write(kAD1CON1 + sfr::kClrOffset, 0x8000);
  start(0, 0);
  b.clock().advance(3 * kConversion);
  EXPECT_EQ(read(kADC1BUF0), 620u);
  EXPECT_EQ(read(kADC1BUF8), 620u);  // untouched since
}

TEST_F(AdcModel, SwitchingOffAbortsTheConversion) {
  b.add_analog_source(23, 1.0);
  start(0, 12u << 16);
  b.clock().advance(kConversion - 10);
  write(kAD1CON1 + sfr::kClrOffset, 0x8000);
  b.clock().advance(1000);
  EXPECT_FALSE(flag());
  EXPECT_EQ(read(kADC1BUF0), 0u);
}

TEST_F(AdcModel, ReferencesNegativeInputAndFormats) {
  b.add_analog_source(23, 1.5);
  b.add_analog_source(3, 0.5);  // AN1 / VREF-
  const std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> cases{
      // AD1CON2, AD1CHS, FORM, result
      {0x0000, 12u << 16, 0, 465},                 // AVDD/AVSS
      {0x4000, 12u << 16, 0, 365},                 // AVDD/VREF-: 1024 * 1.0 / 2.8
      {0x0000, (12u << 16) | (1u << 23), 0, 310},  // CH0NA: AN1 as the negative input
      {0x8000, 12u << 16, 0, 465},                 // VCFG 1xx: AVDD/AVSS
      {0x0000, 12u << 16, 1, 0xFFD1},              // 16-bit signed integer: 465 - 512
      {0x0000, 12u << 16, 2, 465u << 6},           // 16-bit fractional
      {0x0000, 12u << 16, 5, 0xFFFFFFD1},          // 32-bit signed integer
  };
  for (const auto& [con2, chs, form, expected] : cases) {
    write(kAD1CON1, 0);
    start(con2, chs, form);
    b.clock().advance(kConversion);
    EXPECT_EQ(read(kADC1BUF0), expected) << std::hex << con2 << " " << chs << " " << form;
  }
}

TEST_F(AdcModel, InternalInputsAndStalls) {
  b.chip().conditions().band_gap_volts = 1.25;
  start(0, 14u << 16);
  b.clock().advance(kConversion);
  EXPECT_EQ(read(kADC1BUF0), 387u);  // IVREF
  write(kAD1CON1, 0);
  b.chip().adc().set_internal_input(15, [](uint64_t) { return 3.0; });
  start(0, 15u << 16);
  b.clock().advance(kConversion);
  EXPECT_EQ(read(kADC1BUF0), 930u);
  write(kAD1CON1, 0);
  write(kIFS0, 0);
  b.chip().adc().set_stalled(true);
  start(0, 14u << 16);
  b.clock().advance(1'000'000);
  EXPECT_FALSE(flag());
}

TEST_F(AdcModel, UnmodelledTriggerSourceIsAFault) {
  write(kAD1CON3, 0x8F00);
  write(kAD1CON1, 0x0044);  // SSRC = 010, Timer 3
  EXPECT_THROW(write(kAD1CON1 + sfr::kSetOffset, 0x8000), FaultError);
}

TEST(Ctmu, DiodeFollowsTemperatureAndCurrentRange) {
  Chip chip;
  Ctmu& ctmu = chip.ctmu();
  EXPECT_FALSE(ctmu.diode_volts());
  chip.memory().write32(sfr::CTMUCON::address, 0x02008001);
  ASSERT_TRUE(ctmu.diode_volts());
  EXPECT_DOUBLE_EQ(*ctmu.diode_volts(), 0.598);
  chip.conditions().temperature_c = 35;
  EXPECT_NEAR(*ctmu.diode_volts(), 0.598 - 0.0192, 1e-9);
  chip.memory().write32(sfr::CTMUCON::address, 0x02008003);  // 100 x the base current
  EXPECT_NEAR(*ctmu.diode_volts(), 0.598 - 0.0192 + 0.120, 1e-9);
  chip.memory().write32(sfr::CTMUCON::address, 0x03008001);  // both edge states set: no current
  EXPECT_FALSE(ctmu.diode_volts());
}

TEST(Comparator, ResetValueAndTheBandGapSelection) {
  Chip chip;
  Comparator& c = chip.comparator1();
  EXPECT_EQ(chip.memory().read32(sfr::CM1CON::address), 0x00C3u);
  EXPECT_FALSE(c.on());
  chip.memory().write32(sfr::CM1CON::address, 0x8113);  // COUT (bit 8) is read-only
  EXPECT_EQ(chip.memory().read32(sfr::CM1CON::address), 0x8013u);
  EXPECT_TRUE(c.on() && c.band_gap_selected() && c.cvref_selected());
  chip.memory().write32(sfr::CM1CON::address + sfr::kClrOffset, 0x0001);  // CCH = 10: C1IND
  EXPECT_FALSE(c.band_gap_selected());
}

TEST(RefClock, FrequencyFromSourceDividerAndTrim) {
  Chip chip;
  auto& m = chip.memory();
  m.write32(sfr::REFOCON::address, 0x00049003);  // FRC / (2 * 4), ON, OE
  EXPECT_DOUBLE_EQ(*chip.refclock().output_hz(), 1e6);
  EXPECT_EQ(m.read32(sfr::REFOCON::address), 0x00049103u);  // ACTIVE follows ON
  m.write32(sfr::REFOTRIM::address, 256u << 23);           // + 0.5 to the divider
  EXPECT_DOUBLE_EQ(*chip.refclock().output_hz(), 8e6 / 9);
  m.write32(sfr::REFOCON::address, 0x00041003);  // off, then a new source
  m.write32(sfr::REFOCON::address, 0x00049008);  // REFCLKI: a source the bench lacks
  EXPECT_FALSE(chip.refclock().output_hz());
  m.write32(sfr::REFOCON::address, 0x00048008);  // OE clear: no output
  EXPECT_EQ(*chip.refclock().output_hz(), 0.0);
}

// PBCLK as the source is SYSCLK divided by PBDIV; SYSCLK and the system PLL are not.
TEST(RefClock, PbclkSourceFollowsThePeripheralBusDivisor) {
  for (const uint32_t pbdiv : {1u, 2u, 4u, 8u}) {
    Chip chip;
    chip.clock().set_pbdiv(pbdiv);
    auto& m = chip.memory();
    m.write32(sfr::REFOCON::address, 0x00029001);  // PBCLK / (2 * 2), ON, OE
    EXPECT_DOUBLE_EQ(*chip.refclock().output_hz(), 40e6 / pbdiv / 4) << pbdiv;
    m.write32(sfr::REFOCON::address, 0x00021001);
    m.write32(sfr::REFOCON::address, 0x00029000);  // SYSCLK / (2 * 2)
    EXPECT_DOUBLE_EQ(*chip.refclock().output_hz(), 40e6 / 4) << pbdiv;
  }
}

// Writes that ask for what the hardware forbids or the bench does not model stop the
// call; the same settings made the allowed way are taken.
TEST(ChipRules, ForbiddenOrUnmodelledSettingsAreFaults) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> setup;  // (address, value) writes that are fine
    std::pair<uint32_t, uint32_t> offending;
    const char* kind;
  };
  const uint32_t refocon = sfr::REFOCON::address, con1 = sfr::AD1CON1::address;
  const uint32_t con2 = sfr::AD1CON2::address, con3 = sfr::AD1CON3::address;
  const uint32_t on_auto = 0x80E4;  // ON, SSRC = 111, ASAM
  const std::vector<Case> cases{
      {"ROSEL while on", {{refocon, 0x00018007}}, {refocon, 0x00018003}, "reference clock reconfigured while on"},
      {"RODIV while on", {{refocon, 0x00018007}}, {refocon + sfr::kSetOffset, 0x00020000},
       "reference clock reconfigured while on"},
      {"scanning", {{con3, 0x8F00}, {con2, 0x0400}}, {con1, on_auto}, "ADC scanning not modelled"},
      {"offset calibration", {{con3, 0x8F00}, {con2, 0x1000}}, {con1, on_auto}, "ADC offset calibration not modelled"},
      {"comparator output", {{sfr::CM1CON::address, 0x4013}}, {sfr::CM1CON::address + sfr::kSetOffset, 0x8000},
       "comparator output not modelled"},
      {"CTMU edges", {{sfr::CTMUCON::address, 0x00000800}}, {sfr::CTMUCON::address + sfr::kSetOffset, 0x8000},
       "CTMU feature not modelled"},
      {"CTMU trigger", {}, {sfr::CTMUCON::address, 0x02008101}, "CTMU feature not modelled"},
  };
  for (const auto& c : cases) {
    Chip chip;
    for (const auto& [address, value] : c.setup) chip.memory().write32(address, value);
    try {
      chip.memory().write32(c.offending.first, c.offending.second);
      ADD_FAILURE() << c.what << ": taken";
    } catch (const FaultError& e) {
      EXPECT_EQ(e.fault().what, c.kind) << c.what;
    }
  }
  // Source and divider changed with the module off, then switched on: taken.
  Chip chip;
  chip.memory().write32(refocon, 0x00018007);
  chip.memory().write32(refocon + sfr::kClrOffset, 0x8000);
  chip.memory().write32(refocon, 0x00021003);
  chip.memory().write32(refocon + sfr::kSetOffset, 0x8000);
  EXPECT_DOUBLE_EQ(*chip.refclock().output_hz(), 8e6 / 4);
}

TEST(Pps, RB6CarriesREFCLKOOnlyWhenSelectedAndUnlocked) {
  Chip chip(Pinout::Pin44);
  auto& m = chip.memory();
  m.write32(sfr::REFOCON::address, 0x00019007);
  EXPECT_EQ(*chip.pps().clock_on_pin_hz(42), 0.0);
  m.write32(sfr::RPB6R::address, 0xF7);
  EXPECT_EQ(m.read32(sfr::RPB6R::address), 7u);
  EXPECT_EQ(*chip.pps().clock_on_pin_hz(42), 20e6);
  EXPECT_EQ(*chip.pps().clock_on_pin_hz(15), 0.0);
  m.write32(sfr::CFGCON::address, 0x200B);  // IOLOCK
  m.write32(sfr::RPB6R::address, 0);
  EXPECT_EQ(m.read32(sfr::RPB6R::address), 7u);
}

}  // namespace
}  // namespace mxr::bench
