// ADC sampling of a pin: the pin maps of both packages, the reference modes, the nine
// reprogrammed conversions with the first discarded, and the state left behind.
#include <gtest/gtest.h>

#include "tests/analog/analog_support.hpp"
#include "bench/core/fault.hpp"
#include "tests/support/engines.hpp"
#include "tests/support/sfr_log.hpp"

namespace mxr::test {
namespace {

using bench::Pinout;


// Calls readADC through the bench and reads registers back from the bench's memory, so that a test
// can check both the value returned and the state the call leaves behind.
class ReadAdc : public OnEngine {
 protected:
  // Both arguments are passed as 64-bit integers, so a test can set bits above the low word. The
  // result is compared whole, so a stray upper word fails the test.
  uint64_t read_adc(int64_t chan, int64_t mode) {
    return b().call("readADC", {b().new_int(chan), b().new_int(mode)}).value;
  }
  uint32_t sfr(uint32_t address) { return b().memory().read32(address); }
};

struct PinCase {
  Pinout pinout;
  int64_t pin;
  uint32_t input;  // CH0SA
};

TEST_P(ReadAdc, EachPinOfEitherPackageReadsItsOwnInput) {
  const std::vector<PinCase> cases{
      {Pinout::Pin28, 2, 0},   {Pinout::Pin28, 3, 1},   {Pinout::Pin28, 4, 2},
      {Pinout::Pin28, 5, 3},   {Pinout::Pin28, 6, 4},   {Pinout::Pin28, 7, 5},
      {Pinout::Pin28, 26, 9},  {Pinout::Pin28, 25, 10}, {Pinout::Pin28, 24, 11},
      {Pinout::Pin28, 23, 12}, {Pinout::Pin44, 19, 0},  {Pinout::Pin44, 20, 1},
      {Pinout::Pin44, 21, 2},  {Pinout::Pin44, 22, 3},  {Pinout::Pin44, 23, 4},
      {Pinout::Pin44, 24, 5},  {Pinout::Pin44, 25, 6},  {Pinout::Pin44, 26, 7},
      {Pinout::Pin44, 27, 8},  {Pinout::Pin44, 15, 9},  {Pinout::Pin44, 14, 10},
      {Pinout::Pin44, 11, 11}, {Pinout::Pin44, 10, 12},
      {Pinout::Pin28, (int64_t{1} << 32) + 23, 12},  // the pin is the low word only
  };
  for (const auto& c : cases) {
    use_pinout(c.pinout);
    // Each input gets a voltage of its own, from 0.1 V on input 0 to 2.5 V on input 12, all below
    // the 3.3 V reference. A wrong map entry therefore shows in the reading as well as in AD1CHS.
    const double volts = 0.1 + 0.2 * c.input;
    b().add_analog_source(static_cast<int>(c.pin & 0xFFFFFFFF), volts);
    EXPECT_EQ(read_adc(c.pin, 0), reading(volts, 3.3)) << bench::pinout_name(c.pinout) << " pin " << c.pin;
    EXPECT_EQ(sfr(kAD1CHS), c.input << 16) << c.pin;
  }
}

TEST_P(ReadAdc, PinsOutsideThePackageColumnSelectInput14) {
  const std::vector<std::pair<Pinout, int64_t>> cases{
      {Pinout::Pin28, 19}, {Pinout::Pin28, 0},  {Pinout::Pin28, 10}, {Pinout::Pin28, 27},
      {Pinout::Pin44, 0},  {Pinout::Pin44, 2},  {Pinout::Pin44, 28}, {Pinout::Pin44, 12},
      {Pinout::Pin28, -1}, {Pinout::Pin44, 4294967296}};
  for (const auto& [pinout, pin] : cases) {
    use_pinout(pinout);
    // Input 14 is expected to read the band gap, so a known 1.2 V there identifies it. Among the
    // pins, 4294967296 is 2^32, whose low word is 0.
    b().chip().conditions().band_gap_volts = 1.2;
    EXPECT_EQ(read_adc(pin, 0), reading(1.2, 3.3)) << bench::pinout_name(pinout) << " pin " << pin;
    EXPECT_EQ(sfr(kAD1CHS), 14u << 16);
  }
}

TEST_P(ReadAdc, PackageComesFromTheIdentifierBits) {
  // On 44-pin silicon, pin 23 is RB2 (AN4) and pin 10 RB12 (AN12).
  use_pinout(Pinout::Pin44);
  b().add_analog_source(23, 2.0);
  b().add_analog_source(10, 1.0);
  // The silicon stays 44-pin while the identifier changes, so the voltage read tells which map the
  // routine chose: 2.0 V means pin 23 was taken as AN4, 1.0 V as AN12, which this package has on
  // pin 10.
  for (const auto& [devid, volts] : std::vector<std::pair<uint32_t, double>>{
           {0x2661A053, 2.0}, {0x06610053, 1.0}, {0x16600053, 1.0}, {0x06610052, 2.0}, {0, 2.0}}) {
    b().chip().system().set_devid(devid);
    EXPECT_EQ(read_adc(23, 0), reading(volts, 3.3)) << std::hex << devid;
  }
}

TEST_P(ReadAdc, ModeSelectsTheReferencesFromItsLowWord) {
  // VREF+ on AN0 (pin 2), VREF- on AN1 (pin 3), the input on pin 23 (AN12).
  struct ModeCase {
    int64_t mode;
    uint32_t vcfg;
    double vref_minus, vref_plus;
  };
  const std::vector<ModeCase> cases{
      {0, 0, 0.0, 3.3}, {1, 1, 0.0, 2.0}, {2, 2, 0.5, 3.3}, {3, 3, 0.5, 2.0},
      {4, 0, 0.0, 3.3}, {-1, 0, 0.0, 3.3}, {(int64_t{7} << 32) + 2, 2, 0.5, 3.3},
      {int64_t{1} << 32, 0, 0.0, 3.3}};
  b().add_analog_source(2, 2.0);
  b().add_analog_source(3, 0.5);
  b().add_analog_source(23, 1.25);
  for (const auto& c : cases) {
    // The reading is the input's share of the reference span: mode 3 gives 0.75 V of 1.5 V, half
    // scale, while mode 0 gives 1.25 V of 3.3 V.
    const uint32_t expected = reading(1.25 - c.vref_minus, c.vref_plus - c.vref_minus);
    EXPECT_EQ(read_adc(23, c.mode), expected) << "mode " << c.mode;
    EXPECT_EQ(sfr(kAD1CON2) & ~0x80u, (c.vcfg << 13) | 3) << "mode " << c.mode;  // BUFS aside
  }
}

TEST_P(ReadAdc, FullScaleReads1023WithAZeroUpperWord) {
  auto& source = b().add_analog_source(23, 3.3);
  EXPECT_EQ(read_adc(23, 0), 1023u);
  source.set_volts(5.0);  // above the reference: held at full scale
  EXPECT_EQ(read_adc(23, 0), 1023u);
  source.set_volts(-0.3);
  EXPECT_EQ(read_adc(23, 0), 0u);
}

TEST_P(ReadAdc, MeanOfEightKeptSamplesRoundsDown) {
  // Readings 100..107 in the waits after the conversions: the mean 103.5 reads 103.
  b().add_analog_source(23, [start = b().clock().now()](double s) {
    // The source is given seconds, while the clock counts 40 ticks per microsecond; both become
    // microseconds since the source was added.
    const double since_us = s * 1e6 - static_cast<double>(start) / 40;
    const long k = std::lround(since_us / 100.0);  // kept sample k converts near k * 100 us
    // Before 50 us k is 0 and the pin is at full scale, so keeping the first conversion would lift
    // the mean far above 103. Then k from 1 to 8 gives 100 to 107, which sum to 828, and 828 / 8
    // is 103.5.
    return k < 1 ? 3.3 : volts_for(99 + static_cast<uint32_t>(std::min(k, 8L)), 3.3);
  });
  EXPECT_EQ(read_adc(23, 0), 103u);
}

TEST_P(ReadAdc, StaleFlagEndsOnlyTheDiscardedWait) {
  auto& source = b().add_analog_source(23, 3.3);
  ASSERT_EQ(read_adc(23, 0), 1023u);  // leaves 1023 in ADC1BUF0
  source.set_volts(0.5);
  // With the flag already set, the first wait can end before its conversion does and pick up the
  // old 1023. That sample is the discarded one, so the mean must still match 0.5 V.
  b().memory().write32(kIFS0 + sfr::kSetOffset, kAD1);  // AD1IF left set before the call
  EXPECT_EQ(read_adc(23, 0), reading(0.5, 3.3));
}

TEST_P(ReadAdc, LeavesTheInterruptDisabledTheFlagClearAndTheConverterOff) {
  b().add_analog_source(23, 1.0);
  // Timer 4's enable bit is set as a witness: a routine that cleared the whole register would lose
  // it.
  b().memory().write32(kIEC0, kAD1 | kT4);
  read_adc(23, 0);
  EXPECT_EQ(sfr(kIEC0), kT4);  // only AD1IE cleared
  EXPECT_EQ(sfr(kIFS0) & kAD1, 0u);
  EXPECT_EQ(sfr(kAD1CON1) & ~1u, 0x00E4u);  // off (DONE aside)
  EXPECT_EQ(sfr(kAD1CON3), 0x8F00u);
  EXPECT_EQ(sfr(kAD1CSSL), 0u);  // bits 31:16 are not implemented
  EXPECT_FALSE(b().chip().adc().on());
}

TEST_P(ReadAdc, ConfiguresAndStartsTheConverterForEverySampleThenWaits100Us) {
  struct Case {
    Pinout pinout;
    int64_t pin, mode;
    uint32_t chs, con2;
  };
  const std::vector<Case> cases{
      {Pinout::Pin28, 23, 0, 12u << 16, 0x0003},
      {Pinout::Pin44, 23, 3, 4u << 16, 0x6003},
      {Pinout::Pin44, 27, 1, 8u << 16, 0x2003},
      {Pinout::Pin28, 0, (int64_t{5} << 32) + 2, 14u << 16, 0x4003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(bench::pinout_name(c.pinout)) + " pin " + std::to_string(c.pin));
    use_pinout(c.pinout);
    b().memory().write32(kIEC0, kAD1);  // AD1IE set before the call
    // Created after the test's own write to IEC0, so that the log covers the call alone.
    SfrWriteLog log(b());
    read_adc(c.pin, c.mode);
    expect_nine_sample_procedure(log, b().host().calls(), c.chs, c.con2, 100);
    // One host call per sample, the discarded one included; the count holds in each pass only if
    // the list starts empty for each case.
    ASSERT_EQ(b().host().calls().size(), 9u);
  }
}

TEST_P(ReadAdc, AStalledConverterIsReportedAsAHang) {
  b().chip().adc().set_stalled(true);
  try {
    read_adc(23, 0);
    // Reached only if the call returns; without it, a missing fault would pass unnoticed.
    FAIL() << "the wait for AD1IF ended";
  } catch (const bench::FaultError& e) {
    EXPECT_EQ(e.fault().what, "hang");
    EXPECT_EQ(e.fault().routine, "readADC");
  }
}

MXR_ON_EVERY_ENGINE(ReadAdc);

}  // namespace
}  // namespace mxr::test
