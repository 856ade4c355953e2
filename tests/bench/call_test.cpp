// The host's call procedure (Bench::call) as a host program sees it: the values it hands
// over come back changed or not, the routine's prerequisites are in place before it runs,
// devices are waited for and let finish, a stopped call is a record rather than a throw,
// and the host's heap is given back unless a service handed the routine memory.
#include <gtest/gtest.h>

#include <stdexcept>

#include "bench/engines/emulated.hpp"
#include "bench/setup/device_catalog.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::CallOptions;
using bench::CallRecord;

class Call : public OnEngine {};

TEST_P(Call, OnlyTheValuesTheRoutineChangedComeBackInTheirOwnForm) {
  const CallRecord r =
      b().call("combsort", {Value::ints({5, -1, 3, int64_t{1} << 32, 0}), Value::integer(4)});
  ASSERT_FALSE(r.fault) << r.fault->report();
  ASSERT_EQ(r.changed.size(), 1u);  // the count is read only
  EXPECT_EQ(r.changed[0].index, 0u);
  EXPECT_EQ(r.changed[0].now.form, Value::Form::Ints);
  // the first four sorted; the fifth, past the count, as it was
  EXPECT_EQ(r.changed[0].now.int_values(), (std::vector<int64_t>{-1, 3, 5, int64_t{1} << 32, 0}));
  EXPECT_EQ(r.placed.size(), 2u);
}

TEST_P(Call, TheHeapIsGivenBackUnlessAServiceHandedTheRoutineMemory) {
  const CallRecord first = b().call("powerof2", {Value::integer(10)});
  const CallRecord second = b().call("powerof2", {Value::integer(11)});
  EXPECT_EQ(first.placed[0].address, second.placed[0].address);
  EXPECT_EQ(second.signed_result(), 2048);

  const CallRecord handed = b().call("mem", {Value::integer(0)});  // AllocateMemory(256) into it
  ASSERT_EQ(handed.changed.size(), 1u);
  const auto block = static_cast<uint32_t>(handed.changed[0].now.int_at(0));
  const CallRecord after = b().call("powerof2", {Value::integer(3)});
  EXPECT_GT(after.placed[0].address, handed.placed[0].address) << "the routine's block stays its own";
  EXPECT_FALSE(after.placed[0].address >= block && after.placed[0].address < block + 256);
}

TEST_P(Call, TheSpiDisplayRoutinesFindSpi1OpenAsTheHostOpensIt) {
  ASSERT_FALSE(b().chip().spi1().on());
  const CallRecord r = b().call("DisplayBuffer", {Value::counted({0x12, 0x34, 0x56})});
  ASSERT_FALSE(r.fault) << r.fault->report();
  EXPECT_TRUE(b().chip().spi1().on());
  // The record names the SCK it ran at: the host's SPI1BRG of 1, PBCLK / 4.
  EXPECT_EQ(r.spi_sck_hz, b().clock().pbclk_hz() / 4.0);
  // A routine that does not stream on SPI1 finds it as the host left it.
  use_pinout(bench::Pinout::Pin28);
  b().host().options().LCD_CS = 16;
  b().call("CompleteDisplay", std::vector<Value>{});
  EXPECT_FALSE(b().chip().spi1().on());
}

// A call's options may charge it by another timing profile than the bench's; the bench
// keeps its own for the calls after.
TEST_P(Call, ATimingProfileInTheOptionsChargesThatCallOnly) {
  CallOptions slow;
  slow.timing = bench::TimingProfile::slow();
  const CallRecord before = b().call("npins", std::vector<Value>{});
  const CallRecord charged = b().call("npins", {}, slow);
  const CallRecord after = b().call("npins", std::vector<Value>{});
  EXPECT_EQ(before.timing, "typical");  // the bench's default
  EXPECT_EQ(charged.timing, "slow");
  EXPECT_GT(charged.cycles, before.cycles);  // an SFR read (DEVID) costs a PBCLK cycle more, at least
  EXPECT_EQ(after.timing, "typical");
  EXPECT_EQ(after.cycles, before.cycles);
  EXPECT_EQ(b().timing().name, "typical");
}

TEST_P(Call, DevicesAreWaitedForAndLetFinishAndSayWhatTheySaw) {
  bench::attach_device(b(), "leds:pin=RB5,count=2");
  const CallRecord r = b().call("Pulses", {Value::integer(2), Value::integer(1), Value::integer(5),
                                           Value::ints({0x102030, 0xFF00FF}), Value::area(std::vector<uint8_t>(48))});
  ASSERT_FALSE(r.fault) << r.fault->report();
  EXPECT_GT(r.settle_cycles, 0u) << "the chain's latch";
  ASSERT_FALSE(r.device_lines.empty());
  EXPECT_EQ(r.device_lines[0], "leds: latched 102030 FF00FF");
}

TEST_P(Call, ACallTheBenchCannotMakeThrowsAndLeavesTheHeapAsItWas) {
  const auto before = b().host().heap_mark().next;
  EXPECT_THROW(b().call("powerof2", std::vector<Value>{}), std::invalid_argument);
  EXPECT_THROW(b().call("no such routine", {Value::integer(1)}), std::invalid_argument);
  EXPECT_THROW(b().call("combsort", {Value::area(std::vector<uint8_t>(1 << 20)), Value::integer(0)}),
               std::invalid_argument);
  EXPECT_EQ(b().host().heap_mark().next, before);
}

MXR_ON_EVERY_ENGINE(Call);

// What only the emulated engine shows: a fence stop, a wait that never ends.
bench::Bench emulated(uint64_t limit = bench::EmulatedOptions::kDefaultInstructionLimit) {
  bench::EmulatedOptions o;
  o.instruction_limit = limit;
  return bench::Bench(bench::Pinout::Pin28, std::make_unique<bench::EmulatedEngine>(o));
}

TEST(CallStopped, AStoppedCallIsRecordedWithItsFaultAndNoResult) {
  auto b = emulated();
  // a counted string whose length byte says more than it holds
  const CallRecord r = b.call("intconv", {Value::counted(200, {0x80}), Value::integer(1)});
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->what, "read outside fence");
  EXPECT_EQ(r.fault->routine, "intconv");
  EXPECT_FALSE(r.result);
  EXPECT_TRUE(r.load_address);
}

TEST(CallStopped, WithoutItsPrerequisitesASpiRoutineWaitsForAnSpi1NeverOpened) {
  auto b = emulated(200'000);
  CallOptions bare;
  bare.prerequisites = false;
  const CallRecord r = b.call("DisplayBuffer", {Value::counted({1, 2, 3})}, bare);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->what, "hang");
}

}  // namespace
}  // namespace mxr::test
