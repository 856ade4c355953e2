// The LED chain as a receiver: what it reads from pulses of known widths.
#include "bench/devices/led_chain.hpp"

#include <gtest/gtest.h>

#include "bench/core/clock.hpp"
#include "bench/core/pin.hpp"
#include "bench/devices/level_pattern.hpp"

namespace mxr::bench {
namespace {

// A line driven by a pattern of pulses, each (high ns, low ns), at 40 MHz (25 ns a cycle).
struct Line {
  Clock clock;
  Pin pin{"RB5", clock};
  LedChain chain;
  std::unique_ptr<LevelPattern> pattern;
  explicit Line(size_t leds) : chain(clock, pin, leds) {}
  void send(const std::vector<std::pair<double, double>>& pulses) {
    std::vector<LevelPattern::Step> steps;
    uint64_t t = 0;
    for (auto [high, low] : pulses) {
      steps.push_back({t, Drive::High});
      t += static_cast<uint64_t>(high / 25);
      steps.push_back({t, Drive::Low});
      t += static_cast<uint64_t>(low / 25);
    }
    pattern = std::make_unique<LevelPattern>(clock, pin, steps);
    clock.advance(t + 1);
  }
  // Each bit's nominal WS2812B pulse.
  static std::vector<std::pair<double, double>> bits(uint32_t value, int n = 24) {
    std::vector<std::pair<double, double>> p;
    for (int i = n - 1; i >= 0; --i)
      p.push_back((value >> i & 1) ? std::pair{800.0, 450.0} : std::pair{400.0, 850.0});
    return p;
  }
};

TEST(LedChain, LatchesOnlyAfterALowLongerThanTheResetTime) {
  Line l(2);
  auto train = Line::bits(0x123456);
  train.back().second = 40'000;  // 40 us low: not yet a latch
  auto second = Line::bits(0xABCDEF);
  second.back().second = 60'000;
  train.insert(train.end(), second.begin(), second.end());
  l.send(train);
  ASSERT_EQ(l.chain.latched().size(), 1u);
  EXPECT_EQ(l.chain.latched()[0], (std::vector<uint32_t>{0x123456, 0xABCDEF}));
  ASSERT_EQ(l.chain.violations().size(), 1u);  // the 40 us gap is a low phase outside its window
  EXPECT_EQ(l.chain.violations()[0].bit, 23u);
  EXPECT_DOUBLE_EQ(l.chain.violations()[0].low_ns, 40'000);
}

TEST(LedChain, BitsBeyondTheChainArePassedOnAndAShortTrainKeepsTheRest) {
  Line l(1);
  auto train = Line::bits(0x00FF00);
  auto more = Line::bits(0x777777);
  train.insert(train.end(), more.begin(), more.end());
  train.back().second = 60'000;
  l.send(train);
  ASSERT_EQ(l.chain.latched().size(), 1u);
  EXPECT_EQ(l.chain.latched()[0], (std::vector<uint32_t>{0x00FF00}));
}

TEST(LedChain, ReportsEveryPulseOutsideItsWindowWithItsWidths) {
  Line l(1);
  auto train = Line::bits(0xC00000);
  train[0] = {975, 450};  // a 1 with a high phase too long
  train[1] = {800, 650};  // a 1 with a low phase too long
  train[2] = {575, 850};  // a 0 too long high to be safe (still below the 600 ns threshold)
  train[3] = {200, 850};  // a 0 too short high
  train.back().second = 60'000;
  l.send(train);
  const auto& v = l.chain.violations();
  ASSERT_EQ(v.size(), 4u);
  const std::tuple<size_t, bool, double, double> expected[] = {
      {0, true, 975, 450}, {1, true, 800, 650}, {2, false, 575, 850}, {3, false, 200, 850}};
  for (size_t i = 0; i < 4; ++i) {
    const auto [bit, one, high, low] = expected[i];
    EXPECT_EQ(v[i].bit, bit);
    EXPECT_EQ(v[i].one, one) << i;
    EXPECT_DOUBLE_EQ(v[i].high_ns, high) << i;
    EXPECT_DOUBLE_EQ(v[i].low_ns, low) << i;
  }
  EXPECT_EQ(l.chain.latched()[0], (std::vector<uint32_t>{0xC00000}));
}

}  // namespace
}  // namespace mxr::bench
