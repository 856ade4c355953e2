// Timers 1 and 4 as the clock derives them: prescalers, TMR writes, period match and the
// interrupt flag, stop and resume, and the modes the bench does not model.
#include <gtest/gtest.h>

#include "bench/bench.hpp"
#include "bench/core/fault.hpp"
#include "tests/support/sfr_names.hpp"

namespace mxr::bench {
namespace {

using test::SfrNames;
using sfr::T1CON;
using sfr::T4CON;

constexpr uint32_t kOn = T1CON::ON.mask;  // the same bit in T4CON
static_assert(T4CON::ON.mask == kOn && T4CON::TCKPS.shift == T1CON::TCKPS.shift);
constexpr uint32_t kT1IF = sfr::IFS0::T1IF.mask;

struct PrescaleCase {
  const char* timer;  // "1" or "4"
  uint32_t tckps;
  uint32_t pbdiv;
  uint64_t cycles_per_count;
};

TEST(Timers, CountPbclkOverTheirOwnPrescalers) {
  const PrescaleCase cases[] = {
      {"1", 0, 1, 1},   {"1", 1, 1, 8},   {"1", 2, 1, 64},  {"1", 3, 1, 256}, {"1", 1, 4, 32},
      {"4", 0, 1, 1},   {"4", 1, 1, 2},   {"4", 2, 1, 4},   {"4", 3, 1, 8},   {"4", 4, 1, 16},
      {"4", 5, 1, 32},  {"4", 6, 1, 64},  {"4", 7, 1, 256}, {"4", 7, 8, 2048},
  };
  for (const auto& c : cases) {
    Bench b;
    b.set_clocks(40'000'000, c.pbdiv);
    SfrNames r(b.chip());
    const std::string t = c.timer;
    r.write("T" + t + "CON", 0);
    r.write("PR" + t, 0xFFFF);
    r.write("TMR" + t, 0);
    r.write("T" + t + "CON", kOn | c.tckps << T1CON::TCKPS.shift);
    b.clock().advance(10 * c.cycles_per_count - 1);
    EXPECT_EQ(r.read("TMR" + t), 9u) << "T" << t << " TCKPS " << c.tckps << " PBDIV " << c.pbdiv;
    b.clock().advance(1);
    EXPECT_EQ(r.read("TMR" + t), 10u) << "T" << t << " TCKPS " << c.tckps << " PBDIV " << c.pbdiv;
  }
}

TEST(Timers, TmrWriteRestartsAndThePeriodMatchRaisesTheFlag) {
  Bench b;
  SfrNames r(b.chip());
  EXPECT_EQ(r.read("PR1"), 0xFFFFu);  // reset value
  r.write("PR1", 99);
  r.write("T1CON", kOn);  // 1:1
  b.clock().advance(50);
  r.write("TMR1", 90);  // the count goes on from here
  b.clock().advance(9);
  EXPECT_EQ(r.read("TMR1"), 99u);
  EXPECT_EQ(r.read("IFS0") & kT1IF, 0u);
  b.clock().advance(1);  // PR1 matched: back to 0, T1IF set
  EXPECT_EQ(r.read("TMR1"), 0u);
  EXPECT_NE(r.read("IFS0") & kT1IF, 0u);
  r.write("IFS0CLR", kT1IF);
  b.clock().advance(100);  // a whole period later, again
  EXPECT_NE(r.read("IFS0") & kT1IF, 0u);

  r.write("TMR1", 0xFFF0);  // above PR1: on through 0xFFFF to 0, no flag at the wrap
  r.write("IFS0CLR", kT1IF);
  b.clock().advance(0x10);
  EXPECT_EQ(r.read("TMR1"), 0u);
  EXPECT_EQ(r.read("IFS0") & kT1IF, 0u);
}

TEST(Timers, RestartingTheCountInALoopLeavesTheClockQueueAsItWas) {
  Bench b;
  SfrNames r(b.chip());
  r.write("T1CON", kOn);
  const size_t queued = b.clock().pending_events();
  for (int i = 0; i < 10'000; ++i) {  // a timed wait's restarts
    b.clock().advance(7);
    r.write("TMR1", 0);
  }
  EXPECT_EQ(b.clock().pending_events(), queued);
}

TEST(Timers, AStoppedTimerHoldsItsCountAndResumesFromIt) {
  Bench b;
  SfrNames r(b.chip());
  r.write("T1CON", (T1CON::ON | T1CON::TCKPS(1)).value);  // 1:8
  r.write("TMR1", 0);
  b.clock().advance(8 * 100 + 3);
  r.write("T1CONCLR", kOn);
  b.clock().advance(10'000);
  EXPECT_EQ(r.read("TMR1"), 100u);
  r.write("T1CONSET", kOn);
  b.clock().advance(8 * 5);
  EXPECT_EQ(r.read("TMR1"), 105u);
  r.write("T1CON", (T1CON::ON | T1CON::TCKPS(1)).value);  // the same setting again: the count runs on
  b.clock().advance(8);
  EXPECT_EQ(r.read("TMR1"), 106u);
}

// Read at every cycle for several periods (of chip time, which the host's tick stretches
// now and then), the count is the ticks since it started, through PRx back to 0 (or first
// on through 0xFFFF from a count above PRx), and the flag rises at each return to 0 from PRx.
struct PeriodCase {  // on Timer 1: Timer 4 keeps the host's tick
  uint32_t tckps, pbdiv;
  uint64_t cycles_per_count;
  uint32_t period, start;  // PR1, and the count TMR1 is written with
};

TEST(Timers, ACountReadAtEveryCycleRunsToThePeriodAndBackToZero) {
  const PeriodCase cases[] = {
      {0, 1, 1, 9, 0}, {1, 1, 8, 4, 2}, {1, 2, 16, 6, 6},      {0, 1, 1, 0, 0},
      {2, 4, 256, 3, 1}, {0, 1, 1, 2, 0xFFFD}, {0, 1, 1, 0xFFFF, 0xFFF8},
  };
  for (const auto& c : cases) {
    Bench b;
    b.set_clocks(40'000'000, c.pbdiv);
    SfrNames r(b.chip());
    r.write("PR1", c.period);
    r.write("T1CON", kOn | c.tckps << T1CON::TCKPS.shift);
    r.write("TMR1", c.start);
    const uint64_t started = b.clock().now();
    const uint64_t period = uint64_t{c.period} + 1;
    const uint64_t to_zero = c.start > c.period ? 0x10000 - c.start : 0;  // ticks to run through 0xFFFF
    const auto count_after = [&](uint64_t ticks) {
      if (ticks < to_zero) return c.start + ticks;
      return to_zero != 0 ? (ticks - to_zero) % period : (c.start + ticks) % period;
    };
    const auto returns_after = [&](uint64_t ticks) {  // returns to 0 from PR1 so far
      if (to_zero == 0) return (c.start + ticks) / period;
      return ticks < to_zero ? 0 : (ticks - to_zero) / period;
    };
    const uint32_t tmr = r.address("TMR1"), ifs = r.address("IFS0"), ifs_clear = r.address("IFS0CLR");
    Memory& m = b.chip().memory();
    uint64_t returns = 0;
    while (b.clock().now() - started < 3 * (period + to_zero) * c.cycles_per_count) {
      const uint64_t ticks = (b.clock().now() - started) / c.cycles_per_count;
      ASSERT_EQ(m.read32(tmr), count_after(ticks)) << "PR " << c.period << " from " << c.start << " after " << ticks;
      const bool returned = returns_after(ticks) > returns;
      returns = returns_after(ticks);
      ASSERT_EQ((m.read32(ifs) & kT1IF) != 0, returned) << "PR " << c.period << " from " << c.start << " after " << ticks;
      m.write32(ifs_clear, kT1IF);
      b.clock().advance(1);
    }
  }
}

// The host may set PBDIV anew while Timer 1 runs (between calls): from then on the count
// is the ticks of the new length since the cycle it started from, within the period the
// change fell in, across the returns to 0 after it, and again when PBDIV goes back.
TEST(Timers, APbdivChangeUnderARunningCountCountsFromItsStartInTheNewTick) {
  Bench b;
  b.set_clocks(40'000'000, 2);
  SfrNames r(b.chip());
  r.write("PR1", 9);
  r.write("T1CON", kOn);
  r.write("TMR1", 0);
  const uint64_t started = b.clock().now();
  const uint32_t tmr = r.address("TMR1");
  Memory& m = b.chip().memory();
  for (const uint32_t pbdiv : {2u, 1u, 2u, 4u, 1u, 2u}) {
    b.set_clocks(40'000'000, pbdiv);
    for (int cycle = 0; cycle < 97; ++cycle) {  // periods and changes out of step
      const uint64_t ticks = (b.clock().now() - started) / pbdiv;
      ASSERT_EQ(m.read32(tmr), ticks % 10) << "PBDIV " << pbdiv << " after " << ticks;
      b.clock().advance(1);
    }
  }
}

TEST(Timers, ModesTheBenchDoesNotModelAreFaults) {
  for (const auto& [reg, value] : {std::pair{"T1CON", (T1CON::ON | T1CON::TCS).value},  // an external clock
                                   std::pair{"T1CON", (T1CON::ON | T1CON::TGATE).value},
                                   std::pair{"T4CON", (T4CON::ON | T4CON::T32).value}}) {
    Bench b;
    EXPECT_THROW(SfrNames(b.chip()).write(reg, value), FaultError) << reg << " " << value;
  }
}

TEST(Clocks, OscconShowsPbdivAndTheChipsLimitsHold) {
  Bench b;
  SfrNames r(b.chip());
  EXPECT_EQ(sfr::OSCCON::PBDIV.of(r.read("OSCCON")), 0u);
  b.set_clocks(48'000'000, 4);
  EXPECT_EQ(sfr::OSCCON::PBDIV.of(r.read("OSCCON")), 2u);  // 1 << 2
  EXPECT_EQ(b.clock().pbclk_hz(), 12'000'000u);
  EXPECT_THROW(b.set_clocks(60'000'000, 1), std::invalid_argument);
  EXPECT_THROW(b.set_clocks(40'000'000, 3), std::invalid_argument);
  EXPECT_EQ(b.clock().sysclk_hz(), 48'000'000u);  // a refused setting changes nothing
  EXPECT_THROW(r.write("OSCCON", 0), FaultError);
}

}  // namespace
}  // namespace mxr::bench
