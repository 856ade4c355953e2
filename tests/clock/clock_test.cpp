// The reference clock output on RB6 and the Timer 4 interrupt mask.
#include <gtest/gtest.h>

#include "routines/platform/contract/devid.hpp"
#include "tests/support/engines.hpp"
#include "tests/support/sfr_log.hpp"

namespace mxr::test {
namespace {

using bench::Pinout;

constexpr uint32_t kIEC0 = sfr::IEC0::address;
constexpr uint32_t kT4 = sfr::IEC0::T4IE.mask;

class RefClockOut : public OnEngine {
 protected:
  void call(const char* routine, int64_t div) { b().call(routine, {b().new_int(div)}); }
  double hz_on(int pin) { return b().chip().pps().clock_on_pin_hz(pin).value(); }
  const bench::RefClock& refclock() { return b().chip().refclock(); }
};

TEST_P(RefClockOut, ClockonAsksForThePinFirstThenRoutesTheDividedPllToRB6) {
  for (const auto& [pinout, pin] : {std::pair{Pinout::Pin28, 15}, std::pair{Pinout::Pin44, 42}}) {
    use_pinout(pinout);
    SfrWriteLog log(b());
    call("clockon", 1);

    ASSERT_EQ(b().host().pin_requests().size(), 1u);
    const auto& request = b().host().pin_requests()[0];
    EXPECT_EQ((std::vector<int32_t>{request.pin, request.mode, request.option}), (std::vector<int32_t>{pin, 8, 0}));
    // No register is touched before the pin request.
    ASSERT_FALSE(log.writes().empty());
    for (const auto& w : log.writes()) EXPECT_EQ(w.calls_before, 1u) << w.target;
    EXPECT_EQ(b().chip().pps().rpb6r(), 7u);  // REFCLKO
    EXPECT_TRUE(refclock().on() && refclock().output_enabled());
    EXPECT_EQ(refclock().rosel(), 7u);  // the system PLL
    EXPECT_EQ(hz_on(pin), 20e6);  // 40 MHz / (2 * 1)
    EXPECT_EQ(hz_on(pin == 15 ? 42 : 15), 0.0);
  }
}

TEST_P(RefClockOut, DividerIsTheLow15BitsOfTheLow16Bits) {
  const std::vector<std::tuple<int64_t, uint32_t, double>> cases{
      {1, 1, 20e6},   {0x8000, 0, 40e6}, {0x18005, 5, 4e6}, {0, 0, 40e6},
      {0x7FFF, 0x7FFF, 40e6 / 65534},   {-1, 0x7FFF, 40e6 / 65534}, {(int64_t{3} << 32) | 2, 2, 10e6}};
  for (const auto& [div, rodiv, hz] : cases) {
    call("clockon", div);
    EXPECT_EQ(refclock().rodiv(), rodiv) << div;
    EXPECT_EQ(refclock().rosel(), 7u);
    EXPECT_DOUBLE_EQ(hz_on(15), hz) << div;
  }
}

TEST_P(RefClockOut, PinoutComesFromTheIdentifierBits) {
  const std::vector<std::pair<uint32_t, int32_t>> cases{
      {devid::kMX170F256B, 15}, {devid::with_revision(devid::kMX170F256B, 2), 15},
      {devid::with_revision(devid::kMX270F256B, 0xF), 15}, {devid::kMX170F256D, 42},
      {devid::kMX470F512H, 42}, {0x00000000, 42}, {devid::kMX170F256B + 1, 42}};
  for (const auto& [devid, pin] : cases) {
    b().chip().system().set_devid(devid);
    call("clockon", 1);
    call("clockoff", 1);
    const auto& r = b().host().pin_requests();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[r.size() - 2].pin, pin) << std::hex << devid;
    EXPECT_EQ(r.back().pin, pin) << std::hex << devid;
    EXPECT_EQ(r.back().mode, 0);
  }
}

TEST_P(RefClockOut, ClockoffReleasesThePinAfterStoppingTheOutput) {
  for (const bool running : {true, false}) {  // also without a clockon before
    use_pinout(Pinout::Pin44);
    if (running) call("clockon", 5);
    SfrWriteLog log(b());
    const size_t before = b().host().pin_requests().size();
    const size_t calls = b().host().calls().size();
    call("clockoff", 99);

    ASSERT_EQ(b().host().pin_requests().size(), before + 1);
    const auto& request = b().host().pin_requests().back();
    EXPECT_EQ((std::vector<int32_t>{request.pin, request.mode, request.option}), (std::vector<int32_t>{42, 0, 0}));
    // The output is stopped before the pin is released.
    ASSERT_FALSE(log.writes().empty());
    for (const auto& w : log.writes()) EXPECT_EQ(w.calls_before, calls) << w.target;
    EXPECT_EQ(b().chip().pps().rpb6r(), 0u);
    EXPECT_FALSE(refclock().on());
    // OE, ROSEL and RODIV keep their values.
    EXPECT_EQ(refclock().output_enabled(), running);
    EXPECT_EQ(refclock().rodiv(), running ? 5u : 0u);
    EXPECT_EQ(hz_on(42), 0.0);
  }
}

TEST_P(RefClockOut, ClockonAgainReprogramsTheRunningClock) {
  call("clockon", 1);
  call("clockon", 10);
  EXPECT_EQ(hz_on(15), 2e6);
  EXPECT_TRUE(refclock().on());
}

// clockon takes the system PLL, not PBCLK: a peripheral bus divisor leaves RB6 alone.
TEST_P(RefClockOut, PeripheralBusDivisorLeavesTheOutputAlone) {
  b().set_clocks(40'000'000, 2);
  call("clockon", 5);
  EXPECT_EQ(hz_on(15), 4e6);  // 40 MHz / (2 * 5), not PBCLK's 2 MHz
}

TEST_P(RefClockOut, ChangesOnlyItsFieldsAndKeepsTheOthers) {
  // REFOCON and RPB6R as other code left them: SIDL and RSLP set, another source and
  // divider, the module running (or its output enabled). The routines change their own
  // fields only; the model refuses a source or divider change while the module runs.
  constexpr uint32_t kREFOCON = sfr::REFOCON::address, kRPB6R = sfr::RPB6R::address;
  struct Case {
    const char* routine;
    int64_t div;
    uint32_t refocon, rpb6r;
    uint32_t refocon_after, rpb6r_after;
  };
  const std::vector<Case> cases{
      {"clockon", 5, 0x1234A803, 3, 0x0005B907, 7},  // ON, OE, ROSEL 7, RODIV 5; SIDL, RSLP stay
      {"clockoff", 5, 0x0005B807, 7, 0x00053807, 0},  // ON = 0; OE, SIDL, RSLP, ROSEL, RODIV stay
  };
  for (const auto& c : cases) {
    b().memory().write32(kREFOCON + sfr::kClrOffset, sfr::REFOCON::ON.mask);
    b().memory().write32(kREFOCON, c.refocon);
    b().memory().write32(kRPB6R, c.rpb6r);
    call(c.routine, c.div);
    EXPECT_EQ(b().memory().read32(kREFOCON), c.refocon_after) << c.routine;  // bit 8 is ACTIVE
    EXPECT_EQ(b().memory().read32(kRPB6R), c.rpb6r_after) << c.routine;
  }
}

MXR_ON_EVERY_ENGINE(RefClockOut);

class TickMask : public OnEngine {};

TEST_P(TickMask, StopAndStartChangeOnlyT4IEAndRepeatHarmlessly) {
  const uint32_t others = 0x10000011;  // AD1IE, T1IE and bit 0 stay as they are
  for (const uint32_t initial : {others, others | kT4, 0u, kT4}) {
    b().memory().write32(kIEC0, initial);
    b().call("stopclock");
    EXPECT_EQ(b().memory().read32(kIEC0), initial & ~kT4);
    b().call("stopclock");
    EXPECT_EQ(b().memory().read32(kIEC0), initial & ~kT4);
    b().call("startclock");
    EXPECT_EQ(b().memory().read32(kIEC0), initial | kT4);
    b().call("startclock");
    EXPECT_EQ(b().memory().read32(kIEC0), initial | kT4);
    EXPECT_TRUE(b().chip().interrupts().enabled(bench::irq::kT4));
  }
}

TEST_P(TickMask, MasksThroughTheCompanionsOnly) {
  // Never a whole IEC0 write, which could lose an enable an interrupt handler changed
  // between its read and its write: only CLR, SET or INV of T4IE.
  for (const char* routine : {"stopclock", "startclock"}) {
    SfrWriteLog log(b());
    b().call(routine);
    ASSERT_FALSE(log.writes().empty()) << routine;
    for (const auto& w : log.writes()) {
      EXPECT_NE(w.target, "IEC0") << routine;
      EXPECT_EQ(w.reg, "IEC0") << routine;
      EXPECT_EQ(w.written, kT4) << routine << " " << w.target;
    }
  }
}

MXR_ON_EVERY_ENGINE(TickMask);

}  // namespace
}  // namespace mxr::test
