// Ports A to C as registers over the pins: directions, latches and companions, inputs
// driven by devices and pulls, analog-selected pins, and the pins each package has.
#include <gtest/gtest.h>

#include "bench/bench.hpp"
#include "bench/core/fault.hpp"
#include "bench/devices/held_level.hpp"
#include "tests/support/sfr_names.hpp"

namespace mxr::bench {
namespace {

using test::SfrNames;

TEST(Ports, ResetValuesFollowThePackagesPins) {
  Chip c28(Pinout::Pin28), c44(Pinout::Pin44);
  SfrNames r28(c28), r44(c44);
  EXPECT_EQ(r28.read("TRISA"), 0x001Fu);  // RA0 to RA4
  EXPECT_EQ(r44.read("TRISA"), 0x079Fu);  // and RA7 to RA10
  EXPECT_EQ(r28.read("TRISB"), 0xFFFFu);
  EXPECT_EQ(r44.read("TRISC"), 0x03FFu);
  EXPECT_EQ(r28.read("ANSELA"), 0x0003u);  // AN0, AN1
  EXPECT_EQ(r28.read("ANSELB"), 0xF00Fu);  // AN2 to AN5, AN9 to AN12
  EXPECT_EQ(r44.read("ANSELC"), 0x0007u);  // AN6 to AN8
  for (const char* name : {"LATB", "ODCB", "CNPUB", "CNPDB", "PORTA"}) EXPECT_EQ(r28.read(name), 0u) << name;
}

TEST(Ports, OutputsDriveTheirLatchThroughTheCompanions) {
  Bench b;
  SfrNames r(b.chip());
  Trace& trace = b.start_trace();
  r.write("ANSELB", 0);
  r.write("TRISBCLR", 1u << 5);  // RB5 an output
  b.clock().advance(10);
  r.write("LATBSET", 1u << 5);
  b.clock().advance(10);
  r.write("LATBINV", (1u << 5) | (1u << 6));  // RB6 is still an input: only its latch changes
  b.clock().advance(10);
  r.write("PORTB", 1u << 5);  // a PORT write goes to the latch
  EXPECT_EQ(r.read("LATB"), 1u << 5);
  EXPECT_EQ(r.read("PORTB"), 1u << 5);
  EXPECT_TRUE(b.pin("RB5").chip_output());
  EXPECT_FALSE(b.pin("RB6").chip_output());
  EXPECT_EQ(trace.of("RB5"), (std::vector<Trace::Edge>{{10, true}, {20, false}, {30, true}}));
  EXPECT_TRUE(trace.of("RB6").empty());

  r.write("LATA", 0xFFFF);  // only RA0 to RA4 exist on the 28-pin package
  EXPECT_EQ(r.read("LATA"), 0x001Fu);
}

TEST(Ports, InputsReadWhatDevicesAndPullsDrive) {
  Bench b;
  SfrNames r(b.chip());
  r.write("ANSELB", 0);
  b.add_device<HeldLevel>(b.clock(), b.pin("RB7"), true);
  r.write("CNPUBSET", 1u << 8);
  r.write("CNPDBSET", 1u << 9);
  EXPECT_EQ(r.read("PORTB") & 0x0380, (1u << 7) | (1u << 8));

  // RB10 open drain with the chip's pull-up: high while let go, low when pulled low by the
  // latch or by a device.
  r.write("CNPUBSET", 1u << 10);
  r.write("ODCBSET", 1u << 10);
  r.write("LATBSET", 1u << 10);
  r.write("TRISBCLR", 1u << 10);
  EXPECT_NE(r.read("PORTB") & (1u << 10), 0u);
  auto& pulling = b.add_device<HeldLevel>(b.clock(), b.pin("RB10"), false);
  EXPECT_EQ(r.read("PORTB") & (1u << 10), 0u);
  EXPECT_FALSE(b.pin("RB10").contended());  // an open-drain output lets go for a 1
  pulling.set(true);
  r.write("LATBCLR", 1u << 10);
  EXPECT_TRUE(b.pin("RB10").contended());
  EXPECT_EQ(r.read("PORTB") & (1u << 10), 0u);
}

TEST(Ports, AnAnalogSelectedPinReadsZero) {
  Bench b;
  SfrNames r(b.chip());
  b.add_device<HeldLevel>(b.clock(), b.pin("RB12"), true);  // AN12, analog after reset
  EXPECT_EQ(r.read("PORTB") & (1u << 12), 0u);
  r.write("ANSELBCLR", 1u << 12);
  EXPECT_NE(r.read("PORTB") & (1u << 12), 0u);
}

TEST(Ports, TheHostSetsPinsUpAsDigitalInputsAndOutputs) {
  Bench b;
  SfrNames r(b.chip());
  b.set_digital("RB13", Port::Mode::OpenDrainOutput);
  b.set_digital("RB14", Port::Mode::Output);
  b.set_digital("RB15", Port::Mode::Input);
  EXPECT_EQ(r.read("ANSELB") & 0xE000, 0u);
  EXPECT_EQ(r.read("TRISB") & 0xE000, 0x8000u);
  EXPECT_EQ(r.read("ODCB") & 0xE000, 0x2000u);
  EXPECT_THROW(b.set_digital("RC0", Port::Mode::Input), std::invalid_argument);

  // A peripheral that takes RB14 over drives it instead of the latch.
  r.write("LATBSET", 1u << 14);
  Pin& sck = b.pin("RB14");
  const auto spi = sck.add_driver("SPI1");
  b.chip().port('B')->set_taken(14, true);
  sck.drive(spi, Drive::Low);
  EXPECT_FALSE(sck.contended());
  EXPECT_EQ(r.read("PORTB") & (1u << 14), 0u);
  b.chip().port('B')->set_taken(14, false);
  EXPECT_TRUE(sck.contended());
}

TEST(Ports, PortCExistsOnlyOnThe44PinPackage) {
  Bench b28;
  EXPECT_EQ(b28.chip().port('C'), nullptr);
  try {
    b28.memory().read32(SfrNames(b28.chip()).address("PORTB") + 0x100);  // where PORTC would be
    FAIL() << "PORTC read on the 28-pin package";
  } catch (const FaultError& e) {
    EXPECT_EQ(e.fault().what, "unmodelled SFR read");
  }
  Bench b44(Pinout::Pin44);
  SfrNames r(b44.chip());
  r.write("ANSELC", 0);
  b44.add_device<HeldLevel>(b44.clock(), b44.pin("RC9"), true);
  EXPECT_EQ(r.read("PORTC"), 1u << 9);
}

}  // namespace
}  // namespace mxr::bench
