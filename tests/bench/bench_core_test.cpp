// The bench's own machinery: register bus, memory map, clock and host services.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "bench.hpp"
#include "core/fault.hpp"

namespace mxr::bench {
namespace {

CallArgs words(std::vector<uint32_t> w) {
  return CallArgs([w](unsigned i) { return i < w.size() ? w[i] : 0u; });
}

uint32_t f(float x) { return std::bit_cast<uint32_t>(x); }

TEST(SfrBus, CompanionsClearSetAndInvertTheRegister) {
  SfrBus bus;
  uint32_t storage = 0x00F0;
  bus.add(plain_register("TEST", 0xBF800100, storage));
  bus.write32(0xBF800108, 0x000F);  // SET
  EXPECT_EQ(bus.read32(0xBF800100), 0x00FFu);
  bus.write32(0xBF800104, 0x00F0);  // CLR
  EXPECT_EQ(bus.read32(0xBF800100), 0x000Fu);
  bus.write32(0xBF80010C, 0x0101);  // INV
  EXPECT_EQ(bus.read32(0xBF800100), 0x010Eu);
  EXPECT_EQ(bus.read32(0xBF800108), 0u);  // companions read as 0
}

TEST(SfrBus, UndeclaredAndReadOnlyAccessesAreFaults) {
  Chip chip;
  EXPECT_THROW(chip.memory().read32(0xBF800000), FaultError);
  EXPECT_THROW(chip.memory().write32(0xBF80F220, 1), FaultError);  // DEVID is read-only
  EXPECT_THROW(chip.memory().read(0xBF80F220, 1), FaultError);     // sub-word SFR access
  EXPECT_EQ(chip.memory().read32(0xBF80F220), 0x26610053u);
}

TEST(Memory, OnlyFlashRamAndSfrsAreMapped) {
  Chip chip;
  chip.memory().write32(0xA000FFFC, 0x12345678);
  EXPECT_EQ(chip.memory().read8(0xA000FFFF), 0x12);  // little-endian
  EXPECT_THROW(chip.memory().read32(0xA000FFFE), FaultError);  // runs past RAM
  EXPECT_THROW(chip.memory().read32(0x00000000), FaultError);
  try {
    chip.memory().write8(0xA0010000, 1);
    FAIL();
  } catch (const FaultError& e) {
    EXPECT_EQ(e.fault().address, 0xA0010000u);
    EXPECT_EQ(e.fault().kind, "unmapped write");
  }
}

TEST(Package, DevidFollowsTheVariant) {
  EXPECT_EQ(Chip(Package::Pin28).system().devid() & 0x0FFFFFFF, 0x06610053u);
  EXPECT_EQ(Chip(Package::Pin44).system().devid() & 0x0FFFFFFF, 0x0661A053u);
  EXPECT_EQ(port_pin_at(Package::Pin28, 23)->analog, 12);  // RB12 / AN12
  EXPECT_EQ(port_pin_at(Package::Pin44, 23)->analog, 4);   // RB2 / AN4
  EXPECT_FALSE(port_pin_at(Package::Pin28, 13));           // VDD
}

TEST(Clock, EventsRunInOrderAndRearm) {
  Clock clock;
  std::vector<uint64_t> seen;
  clock.schedule(30, [&](uint64_t now) -> std::optional<uint64_t> {
    seen.push_back(now);
    if (now < 90) return now + 30;
    return std::nullopt;
  });
  clock.schedule(45, [&](uint64_t now) -> std::optional<uint64_t> {
    seen.push_back(now + 1000);
    return std::nullopt;
  });
  clock.advance(100);
  EXPECT_EQ(seen, (std::vector<uint64_t>{30, 1045, 60, 90}));
  EXPECT_EQ(clock.now(), 100u);
}

class HostServices : public ::testing::Test {
 protected:
  Chip chip;
  Host host{chip};
  uint64_t call(uint32_t slot, std::vector<uint32_t> args) {
    return host.call(chip.memory().read32(0x9D000000 + 4 * slot), words(std::move(args)));
  }
};

TEST_F(HostServices, FloatToIntRoundsHalfAwayFromZero) {
  const std::vector<std::pair<float, int64_t>> cases{
      {2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-0.5f, -1}, {0.0f, 0}, {1e20f, INT64_MAX},
      {-1e20f, INT64_MIN}, {std::bit_cast<float>(0x7FC00000u), 0}};
  for (const auto& [x, expected] : cases)
    EXPECT_EQ(static_cast<int64_t>(call(31, {f(x)})), expected) << x;
}

TEST_F(HostServices, FloatArithmeticIsSinglePrecision) {
  EXPECT_EQ(call(22, {f(1.5f), f(2.0f)}), f(3.0f));
  EXPECT_EQ(call(23, {f(0.1f), f(0.2f)}), f(0.1f + 0.2f));
  EXPECT_EQ(call(24, {f(1.0f), f(3.0f)}), f(-2.0f));
  EXPECT_EQ(call(25, {f(1.0f), f(3.0f)}), f(1.0f / 3.0f));
  EXPECT_EQ(static_cast<int32_t>(call(26, {f(1.0f), f(2.0f)})), -1);
  EXPECT_NE(static_cast<int32_t>(call(26, {f(2.0f), f(1.0f)})), -1);
  EXPECT_EQ(call(32, {0xFFFFFFFD, 0xFFFFFFFF}), f(-3.0f));  // a 64-bit integer in a pair
  EXPECT_EQ(call(39, {0x40490FDB}), 0x40490FDBu);
}

TEST_F(HostServices, FormatIntegerWritesDigitsAndATerminator) {
  const uint32_t buffer = host.allocate(32);
  const int64_t v = -9876543210;
  call(12, {buffer, 0, static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32), 10});
  char text[16] = {};
  std::memcpy(text, chip.memory().bytes(buffer, 12).data(), 12);
  EXPECT_STREQ(text, "-9876543210");
}

TEST_F(HostServices, DataSlotsAndPinServices) {
  EXPECT_EQ(chip.memory().read32(chip.memory().read32(0x9D000000 + 4 * 37)), 320u);  // HRes
  EXPECT_EQ(chip.memory().read32(chip.memory().read32(0x9D000000 + 4 * 38)), 240u);  // VRes
  EXPECT_EQ(call(9, {15, 6}), 0xBF886138u);  // pin 15 = RB6: LATBSET
  EXPECT_EQ(call(9, {2, 5}), 0xBF886034u);   // pin 2 = RA0: LATACLR
  EXPECT_EQ(call(10, {15}), 6u);
  call(4, {15, 8, 0});
  EXPECT_EQ(host.pin_modes().at(15), 8);
  EXPECT_THROW(host.call(0x9D000104, words({})), FaultError);  // no service there
}

TEST_F(HostServices, AllocationsAreDistinctAndFailWithZeroWhenFull) {
  const uint32_t a = host.allocate(256), b = host.allocate(1);
  EXPECT_GE(b, a + 256);
  uint32_t last = 0;
  while (uint32_t next = host.allocate(4096)) last = next;
  EXPECT_NE(last, 0u);
  EXPECT_EQ(host.allocate(4096), 0u);
}

}  // namespace
}  // namespace mxr::bench
