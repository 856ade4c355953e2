// The bench's own machinery: register bus, memory map, clock and host services.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "routines/platform/contract/contract.hpp"
#include "bench/core/fault.hpp"
#include "bench/core/random_words.hpp"

namespace mxr::bench {
namespace {

using host::Slot;

// Tests the simulator's parts from the bottom up: the register bus with a made-up register, the
// memory map of a whole Chip, the event clock, and the Host services. The service tests read a
// word from a slot in chip memory and hand it to Host::call as the address to run, as a routine
// under test would. Arguments travel as 32-bit words supplied by index, and an index past the end
// of the list gives 0.
CallArgs words(std::vector<uint32_t> w) {
  return CallArgs([w](unsigned i) { return i < w.size() ? w[i] : 0u; });
}

// Floats cross the service boundary as their bit patterns, so comparing two results of this
// function is an exact comparison, with no tolerance.
uint32_t f(float x) { return std::bit_cast<uint32_t>(x); }

TEST(SfrBus, CompanionsClearSetAndInvertTheRegister) {
  SfrBus bus;
  uint32_t storage = 0x00F0;
  constexpr uint32_t kTest = sfr::kSfrBase + 0x100;  // no register of the chip
  bus.add(plain_register("TEST", kTest, storage));
  bus.write32(kTest + sfr::kSetOffset, 0x000F);
  EXPECT_EQ(bus.read32(kTest), 0x00FFu);
  bus.write32(kTest + sfr::kClrOffset, 0x00F0);
  EXPECT_EQ(bus.read32(kTest), 0x000Fu);
  // Inverting flips just the bits written: bit 0 was set and clears, bit 8 was clear and sets, so
  // 0x000F becomes 0x010E.
  bus.write32(kTest + sfr::kInvOffset, 0x0101);
  EXPECT_EQ(bus.read32(kTest), 0x010Eu);
  EXPECT_EQ(bus.read32(kTest + sfr::kSetOffset), 0u);  // companions read as 0
}

TEST(SfrBus, ObserversSubscribeAndLeaveIndependently) {
  SfrBus bus;
  uint32_t storage = 0;
  constexpr uint32_t kTest = sfr::kSfrBase + 0x100;
  // The mask 0x00FF keeps only the low byte, yet observers are told the value before masking: the
  // SET of 0x1F0 below is heard as 496, not 240.
  bus.add(plain_register("TEST", kTest, storage, 0x00FF));
  std::vector<std::string> heard;
  auto observer = [&](std::string who) {
    return [&heard, who](const Register& r, uint32_t address, uint32_t written, uint32_t value) {
      heard.push_back(who + " " + r.name + " " + std::to_string(address - r.address) + " " +
                      std::to_string(written) + " " + std::to_string(value));
    };
  };
  auto log = bus.subscribe(observer("log"));
  SfrBus::Subscription trace = bus.subscribe(observer("trace"));
  bus.write32(kTest + sfr::kSetOffset, 0x1F0);  // a SET: the whole-register write it comes to
  EXPECT_EQ(heard, (std::vector<std::string>{"log TEST 8 496 496", "trace TEST 8 496 496"}));

  heard.clear();
  log.reset();  // the trace stays
  bus.write32(kTest, 1);
  EXPECT_EQ(heard, (std::vector<std::string>{"trace TEST 0 1 1"}));

  // An observer that ends its own subscription and another's while being told.
  heard.clear();
  // Declared before it is assigned because the observer captures it by reference and resets it
  // from inside its own call.
  SfrBus::Subscription once;
  once = bus.subscribe([&](const Register&, uint32_t, uint32_t, uint32_t) {
    heard.push_back("once");
    once.reset();
    trace.reset();
  });
  bus.write32(kTest, 2);
  bus.write32(kTest, 3);
  // The trace subscribed first, so it hears the write of 2 before the other observer ends both
  // subscriptions. The write of 3 then reaches nobody.
  EXPECT_EQ(heard, (std::vector<std::string>{"trace TEST 0 2 2", "once"}));
}

TEST(SfrBus, UndeclaredAndReadOnlyAccessesAreFaults) {
  Chip chip;
  EXPECT_THROW(chip.memory().read32(sfr::kSfrBase), FaultError);
  EXPECT_THROW(chip.memory().write32(sfr::DEVID::address, 1), FaultError);  // read-only
  EXPECT_THROW(chip.memory().read(sfr::DEVID::address, 1), FaultError);     // sub-word SFR access
  // The refused write left the identifier as it was.
  EXPECT_EQ(chip.memory().read32(sfr::DEVID::address), 0x26610053u);
}

TEST(Memory, OnlyFlashRamAndSfrsAreMapped) {
  Chip chip;
  constexpr uint32_t kRamEnd = memory_map::kRamBase + memory_map::kRamSize;
  chip.memory().write32(kRamEnd - 4, 0x12345678);
  EXPECT_EQ(chip.memory().read8(kRamEnd - 1), 0x12);  // little-endian
  EXPECT_THROW(chip.memory().read32(kRamEnd - 2), FaultError);  // runs past RAM
  EXPECT_THROW(chip.memory().read32(0x00000000), FaultError);
  try {
    chip.memory().write8(kRamEnd, 1);
    FAIL();
  } catch (const FaultError& e) {
    EXPECT_EQ(e.fault().address, kRamEnd);
    EXPECT_EQ(e.fault().what, "unmapped write");
  }
}

TEST(Pinout, DevidFollowsThePinout) {
  EXPECT_EQ(Chip(Pinout::Pin28).system().devid() & devid::kIdMask, devid::kMX170F256B);
  EXPECT_EQ(Chip(Pinout::Pin44).system().devid() & devid::kIdMask, devid::kMX170F256D);
  // The same pin number leads to different inputs on the two packages, which is why a pin means
  // nothing without its pinout.
  EXPECT_EQ(port_pin_at(Pinout::Pin28, 23)->analog, 12);  // RB12 / AN12
  EXPECT_EQ(port_pin_at(Pinout::Pin44, 23)->analog, 4);   // RB2 / AN4
  EXPECT_FALSE(port_pin_at(Pinout::Pin28, 13));           // VDD
}

// Whatever software wrote and whatever was under way, a chip reset brings every register
// back to what it read after power-up.
TEST(Chip, AResetPutsEveryRegisterBack) {
  for (Pinout pinout : {Pinout::Pin28, Pinout::Pin44}) {
    Chip chip(pinout);
    std::map<uint32_t, uint32_t> at_power_up;
    for (const auto& [address, r] : chip.sfr().registers()) at_power_up[address] = chip.sfr().read32(address);
    for (uint32_t value : {0xFFFFFFFFu, 0x55555555u, 0xA5A5A5A5u})
      for (const auto& [address, r] : chip.sfr().registers()) {
        try {
          chip.sfr().write32(address, value);
        } catch (const FaultError&) {  // a setting the bench refuses, or a read-only register
        }
      }
    // Things under way: Timer 1 counting to a short period, SPI1 shifting a word out,
    // the ADC sampling by itself.
    chip.sfr().write32(sfr::PR1::address, 10);
    chip.sfr().write32(sfr::T1CON::address, sfr::T1CON::ON.mask);
    chip.sfr().write32(sfr::SPI1CON::address, 0);
    chip.sfr().write32(sfr::SPI1CON::address, (sfr::SPI1CON::MSTEN | sfr::SPI1CON::ON).value);
    chip.sfr().write32(sfr::SPI1BUF::address, 0xA5);
    chip.sfr().write32(sfr::AD1CON2::address, 0);
    chip.sfr().write32(sfr::AD1CON1::address,
                       (sfr::AD1CON1::ON | sfr::AD1CON1::ASAM | sfr::AD1CON1::SSRC(sfr::AD1CON1::kSsrcAuto)).value);
    chip.clock().advance(5);
    chip.reset();
    for (const auto& [address, r] : chip.sfr().registers())
      EXPECT_EQ(chip.sfr().read32(address), at_power_up[address]) << r.name << " on the " << pinout_name(pinout);
    chip.clock().advance(100'000);
    for (const auto& [address, r] : chip.sfr().registers())
      EXPECT_EQ(chip.sfr().read32(address), at_power_up[address]) << r.name << " changed after the reset";
  }
}

TEST(Chip, EveryPeripheralHasAName) {
  Chip chip(Pinout::Pin44);
  std::set<std::string_view> names;
  for (const Peripheral* p : chip.peripherals()) {
    EXPECT_FALSE(p->name().empty());
    EXPECT_TRUE(names.insert(p->name()).second) << p->name() << " twice";
  }
  EXPECT_TRUE(names.contains("ADC1") && names.contains("SPI1") && names.contains("PORTC"));
}

TEST(Clock, EventsRunInOrderAndRearm) {
  Clock clock;
  std::vector<uint64_t> seen;
  clock.schedule(30, [&](uint64_t now) -> std::optional<uint64_t> {
    seen.push_back(now);
    // A returned time rearms the event and nullopt ends it: it runs at 30, 60 and 90, where 90 <
    // 90 is false and it stops.
    if (now < 90) return now + 30;
    return std::nullopt;
  });
  clock.schedule(45, [&](uint64_t now) -> std::optional<uint64_t> {
    seen.push_back(now + 1000);
    return std::nullopt;
  });
  clock.advance(100);
  // Each event gets its own due time, not the 100 that advance runs to. The event at 45, marked by
  // adding 1000, falls between the first one's runs at 30 and 60.
  EXPECT_EQ(seen, (std::vector<uint64_t>{30, 1045, 60, 90}));
  EXPECT_EQ(clock.now(), 100u);
}

TEST(Clock, ACancelledEventRunsNoMore) {
  Clock clock;
  std::vector<uint64_t> seen;
  Clock::Handle repeating = clock.schedule(10, [&](uint64_t now) -> std::optional<uint64_t> {
    seen.push_back(now);
    return now + 10;
  });
  Clock::Handle never = clock.schedule(15, [&](uint64_t now) -> std::optional<uint64_t> {
    seen.push_back(now + 1000);
    return std::nullopt;
  });
  Clock::Handle once = clock.schedule(5, [&](uint64_t now) -> std::optional<uint64_t> {
    seen.push_back(now + 2000);
    return std::nullopt;
  });
  never.cancel();
  clock.advance(25);
  EXPECT_TRUE(repeating.pending());
  EXPECT_FALSE(never.pending());
  EXPECT_FALSE(once.pending());  // it ended by itself
  Clock::Handle copy = repeating;
  copy.cancel();  // a copy names the same event
  EXPECT_FALSE(repeating.pending());
  clock.advance(50);
  EXPECT_EQ(seen, (std::vector<uint64_t>{2005, 10, 20}));
}

// What an event schedules while it runs: one due before it (its cycle already passed)
// runs at once, ahead of the event's own next run (one due at the same cycle as that run
// runs first: it was scheduled first); one due after the advance waits for
// its cycle, in a later advance; one scheduled from outside between advances too.
TEST(Clock, EventsScheduledWhileOthersRunKeepTheirOrder) {
  Clock clock;
  std::vector<std::string> seen;
  const auto note = [&](std::string what, uint64_t now) { seen.push_back(what + "@" + std::to_string(now)); };
  clock.schedule(10, [&](uint64_t now) -> std::optional<uint64_t> {
    note("a", now);
    if (now == 10) {
      clock.schedule(5, [&](uint64_t t) -> std::optional<uint64_t> { note("late", t); return std::nullopt; });
      clock.schedule(12, [&](uint64_t t) -> std::optional<uint64_t> { note("b", t); return std::nullopt; });
      clock.schedule(50, [&](uint64_t t) -> std::optional<uint64_t> { note("far", t); return std::nullopt; });
    }
    return now < 14 ? std::optional<uint64_t>(now + 2) : std::nullopt;
  });
  clock.advance_to(20);
  EXPECT_EQ(seen, (std::vector<std::string>{"a@10", "late@10", "b@12", "a@12", "a@14"}));
  clock.schedule(30, [&](uint64_t t) -> std::optional<uint64_t> { note("outside", t); return std::nullopt; });
  clock.advance_to(49);
  EXPECT_EQ(seen.back(), "outside@30");
  EXPECT_EQ(clock.pending_events(), 1u);
  clock.advance_to(50);
  EXPECT_EQ(seen.back(), "far@50");
  EXPECT_EQ(clock.pending_events(), 0u);
}

// An event that throws stops the advance there and is dropped; the rest run on, in order,
// also when it had scheduled one due before itself.
TEST(Clock, AnEventThatThrowsIsDroppedAndTheOthersRunOn) {
  Clock clock;
  std::vector<uint64_t> seen;
  clock.schedule(10, [&](uint64_t now) -> std::optional<uint64_t> {
    seen.push_back(now);
    return now + 10;
  });
  clock.schedule(15, [&](uint64_t) -> std::optional<uint64_t> {
    clock.schedule(0, [&](uint64_t now) -> std::optional<uint64_t> {
      seen.push_back(1000 + now);
      return std::nullopt;
    });
    throw std::runtime_error("device fault");
  });
  EXPECT_THROW(clock.advance_to(30), std::runtime_error);
  EXPECT_EQ(clock.now(), 15u);
  clock.advance_to(45);
  EXPECT_EQ(seen, (std::vector<uint64_t>{10, 1015, 20, 30, 40}));
  EXPECT_EQ(clock.pending_events(), 1u);
}

// The engine's seeded draws (load addresses, the hostile host's register values) must stay
// what the standard generator gave for the same seed, across refills and reseeds.
TEST(RandomWords, DrawTheStandardGeneratorsSequence) {
  for (const uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{5489}, uint64_t{1} << 63, ~uint64_t{0}}) {
    std::mt19937_64 expected(seed);
    RandomWords words(seed);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(words(), expected()) << "seed " << seed << ", word " << i;
    std::uniform_int_distribution<uint32_t> pick(0, 49151);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(pick(words), pick(expected)) << "seed " << seed << ", pick " << i;
    expected.seed(seed + 7);
    words.seed(seed + 7);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(words(), expected()) << "reseeded " << seed + 7 << ", word " << i;
  }
}

class HostServices : public ::testing::Test {
 protected:
  Chip chip;
  // Members are built in the order declared, so chip must stay above host, which is constructed
  // from it.
  Host host{chip};
  uint32_t slot_word(host::Slot slot) { return chip.memory().read32(host::slot_address(slot)); }
  uint64_t call(host::Slot slot, std::vector<uint32_t> args) {
    return host.call(slot_word(slot), words(std::move(args)));
  }
};

TEST_F(HostServices, FloatToIntRoundsHalfAwayFromZero) {
  // Halves move away from zero, so 2.5 gives 3 and -0.5 gives -1. Values beyond 64 bits stop at
  // the nearest limit, and a NaN gives 0.
  const std::vector<std::pair<float, int64_t>> cases{
      {2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-0.5f, -1}, {0.0f, 0}, {1e20f, INT64_MAX},
      {-1e20f, INT64_MIN}, {std::bit_cast<float>(0x7FC00000u), 0}};
  for (const auto& [x, expected] : cases)
    EXPECT_EQ(static_cast<int64_t>(call(Slot::FloatToInt, {f(x)})), expected) << x;
}

TEST_F(HostServices, FloatArithmeticIsSinglePrecision) {
  EXPECT_EQ(call(Slot::FloatMul, {f(1.5f), f(2.0f)}), f(3.0f));
  EXPECT_EQ(call(Slot::FloatAdd, {f(0.1f), f(0.2f)}), f(0.1f + 0.2f));
  EXPECT_EQ(call(Slot::FloatSub, {f(1.0f), f(3.0f)}), f(-2.0f));
  EXPECT_EQ(call(Slot::FloatDiv, {f(1.0f), f(3.0f)}), f(1.0f / 3.0f));
  EXPECT_EQ(static_cast<int32_t>(call(Slot::FloatCompare, {f(1.0f), f(2.0f)})), -1);
  // Only the -1 for "less" is fixed by these checks; for "greater" it is enough that the result
  // differs from -1.
  EXPECT_NE(static_cast<int32_t>(call(Slot::FloatCompare, {f(2.0f), f(1.0f)})), -1);
  // The low word comes first, so this pair is the 64-bit integer -3.
  EXPECT_EQ(call(Slot::IntToFloat, {0xFFFFFFFD, 0xFFFFFFFF}), f(-3.0f));  // a 64-bit integer in a pair
  EXPECT_EQ(call(Slot::FloatFromBits, {0x40490FDB}), 0x40490FDBu);
}

TEST_F(HostServices, FormatIntegerWritesDigitsAndATerminator) {
  const uint32_t buffer = host.allocate(32);
  const int64_t v = -9876543210;
  const uint32_t lo = static_cast<uint32_t>(v), hi = static_cast<uint32_t>(v >> 32);
  call(Slot::FormatInteger, {buffer, 0xDEADBEEF, lo, hi, 10});  // a1: what the routine left there
  char text[16] = {};
  std::memcpy(text, chip.memory().bytes(buffer, 12).data(), 12);
  EXPECT_STREQ(text, "-9876543210");
  // a1 only aligns the value to a2/a3: the record holds the call's arguments, not it
  EXPECT_EQ(host.calls().back().args, (std::vector<uint32_t>{buffer, 0, lo, hi, 10}));
}

TEST_F(HostServices, DataSlotsAndPinServices) {
  // A data slot holds the address of a value, not of a service, so a second read is needed to
  // reach the 320.
  EXPECT_EQ(chip.memory().read32(slot_word(Slot::HResPtr)), 320u);
  EXPECT_EQ(chip.memory().read32(slot_word(Slot::VResPtr)), 240u);
  const uint32_t set = host::kPortSetRegister, clear = host::kPortClearRegister;
  EXPECT_EQ(call(Slot::PinPortRegister, {15, set}), sfr::PortB::LAT::address + sfr::kSetOffset);  // RB6
  EXPECT_EQ(call(Slot::PinPortRegister, {2, clear}), sfr::PortA::LAT::address + sfr::kClrOffset);  // RA0
  EXPECT_EQ(call(Slot::PinBitNumber, {15}), 6u);
  call(Slot::ConfigurePin, {15, 8, 0});
  EXPECT_EQ(host.pin_modes().at(15), 8);
  // Four bytes past a service's entry is not an entry, so a call there must fault rather than run
  // the nearest service.
  EXPECT_THROW(host.call(Host::trampoline(1) + 4, words({})), FaultError);  // no service there
}

TEST_F(HostServices, AllocationsAreDistinctAndFailWithZeroWhenFull) {
  const uint32_t a = host.allocate(256), b = host.allocate(1);
  EXPECT_GE(b, a + 256);
  // Keeps the last address that was granted, which shows that at least one large block fitted
  // before the allocator answered 0.
  uint32_t last = 0;
  while (uint32_t next = host.allocate(4096)) last = next;
  EXPECT_NE(last, 0u);
  // Once a request of this size has failed, the same request goes on failing.
  EXPECT_EQ(host.allocate(4096), 0u);
}

}  // namespace
}  // namespace mxr::bench
