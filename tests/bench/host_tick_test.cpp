// The host's Timer 4 tick: its handler's cycles are taken out of a routine's time while
// T4IE is set, and only then.
#include <gtest/gtest.h>

#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

class HostTick : public OnEngine {
 protected:
  // A readADC call (mostly DelayUs waits) started this far before the next tick.
  bench::CallResult read_adc_starting(uint64_t before_tick_cycles) {
    const uint64_t period = b().host().tick().period_cycles();
    b().clock().advance_to(period - before_tick_cycles);
    return b().call("readADC", {b().new_int(23), b().new_int(0)});
  }
};

TEST_P(HostTick, TakesItsCyclesOnlyWhileItsInterruptIsEnabled) {
  auto quiet = make_bench();
  const uint64_t alone = quiet->call("readADC", {quiet->new_int(23), quiet->new_int(0)}).cycles;
  ASSERT_LT(alone, b().host().tick().period_cycles());  // no tick falls in a call from cycle 0
  EXPECT_EQ(quiet->host().tick().served(), 0u);

  const uint64_t handler = b().host().tick().handler_cycles();
  EXPECT_EQ(handler, 200u);
  EXPECT_EQ(read_adc_starting(alone / 2).cycles, alone + handler);
  EXPECT_EQ(b().host().tick().served(), 1u);

  b().call("stopclock");  // T4IE cleared: the flag stays up, unserved
  const uint64_t at_next = b().host().tick().period_cycles() * 2;
  b().clock().advance_to(at_next - alone / 2);
  EXPECT_EQ(b().call("readADC", {b().new_int(23), b().new_int(0)}).cycles, alone);
  EXPECT_EQ(b().host().tick().served(), 1u);
  EXPECT_TRUE(b().chip().interrupts().flag(bench::irq::kT4));

  const auto start = b().call("startclock");  // the pending tick is served at once
  EXPECT_EQ(b().host().tick().served(), 2u);
  EXPECT_GE(start.cycles, handler);
  EXPECT_FALSE(b().chip().interrupts().flag(bench::irq::kT4));
}

TEST_P(HostTick, FollowsTheClocksAndRefusesAHandlerLongerThanItsPeriod) {
  EXPECT_EQ(b().chip().timer4().period(), 624u);  // 1 ms at 40 MHz, 1:64
  b().set_clocks(48'000'000, 2);
  EXPECT_EQ(b().chip().timer4().period(), 374u);  // 24 MHz / 64 / 1000 - 1
  EXPECT_EQ(b().host().tick().period_cycles(), 48'000u);
  EXPECT_THROW(b().host().tick().set_handler_cycles(48'000), std::invalid_argument);
}

// Below the lowest clock the tick would come again inside its handler, so time would pass
// with no instruction run: such clocks are refused and the bench keeps the ones it had.
TEST_P(HostTick, RefusesAClockAtWhichItsHandlerCannotFinish) {
  for (uint32_t pbdiv : {1u, 2u}) {
    const uint32_t lowest = b().host().tick().lowest_sysclk_hz(pbdiv);
    b().set_clocks(lowest, pbdiv);
    EXPECT_GT(b().host().tick().period_cycles(), b().host().tick().handler_cycles()) << pbdiv;
    EXPECT_THROW(b().set_clocks(lowest - 1000, pbdiv), std::invalid_argument) << pbdiv;
    EXPECT_EQ(b().clock().sysclk_hz(), lowest);
  }
  EXPECT_EQ(b().host().tick().lowest_sysclk_hz(1), 224'000u);
  EXPECT_EQ(b().call("readADC", {b().new_int(23), b().new_int(0)}).value, 0u);
}

MXR_ON_EVERY_ENGINE(HostTick);

}  // namespace
}  // namespace mxr::test
