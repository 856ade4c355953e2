// Pulses against a chain of addressable LEDs.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "bench/core/fault.hpp"
#include "bench/devices/led_chain.hpp"
#include "tests/protocols/protocols_support.hpp"

namespace mxr::test {
namespace {

using bench::LedChain;

constexpr uint8_t kScratchFill = 0xA5;

class Pulses : public ProtocolBench {
 protected:
  LedChain* chain = nullptr;
  bench::HostValue sarray;  // the scratch buffer of the last call

  // An LED chain on RB5, the pin an output driven low as the host leaves it.
  void attach(size_t leds, const char* pin_name = "RB5") {
    b().host().make_output(pin(pin_name), false);
    chain = &b().add_device<LedChain>(b().clock(), pin(pin_name), leds);
  }
  // The host values of a call that sends these values as numleds LEDs on port B pin 5.
  std::vector<bench::HostValue> arguments(const std::vector<int64_t>& values, int64_t numleds) {
    sarray =
        b().new_bytes(std::vector<uint8_t>(24 * std::max<size_t>(values.size(), 1), kScratchFill));
    const auto parray = b().new_ints(values.empty() ? std::vector<int64_t>{0} : values);
    return {b().new_int(numleds), b().new_int(1), b().new_int(5), parray, sarray};
  }
  // Calls Pulses and lets the line stay low long enough for the chain to latch.
  int64_t send(const std::vector<bench::HostValue>& args) {
    const int64_t r = b().call("Pulses", args).signed_value();
    b().clock().advance(us(chain->latch_us() + 1));
    return r;
  }
  int64_t send(const std::vector<int64_t>& values, int64_t numleds, int64_t portname = 1,
               int64_t mypin = 5) {
    auto args = arguments(values, numleds);
    args[1] = b().new_int(portname);
    args[2] = b().new_int(mypin);
    return send(args);
  }
  // A fresh 28-pin bench at this SYSCLK (PBDIV 1).
  void fresh_bench(uint32_t sysclk) {
    use_pinout(bench::Pinout::Pin28);
    b().set_clocks(sysclk, 1);
  }
  // The longest chain whose train runs with Timer 4 live at this SYSCLK, found by trying.
  size_t longest_live_chain(uint32_t sysclk) {
    fresh_bench(sysclk);
    attach(28);
    bench::Timer& t4 = b().chip().timer4();
    size_t live = 0;
    for (size_t leds = 1; leds <= 28; ++leds) {
      bool stopped = false;
      auto watch = pin("RB5").subscribe(
          [&](const bench::Pin&, bool, uint64_t) { stopped = stopped || !t4.on(); });
      send(std::vector<int64_t>(leds, 0), static_cast<int64_t>(leds));
      if (stopped) break;
      live = leds;
    }
    return live;
  }
  std::vector<uint32_t> last_latched() {
    return chain->latched().empty() ? std::vector<uint32_t>{} : chain->latched().back();
  }
};

TEST_P(Pulses, TheChainLatchesEachLedsLow24BitsInOrder) {
  struct Case {
    const char* what;
    std::vector<int64_t> values;
    std::vector<uint32_t> latched;
  };
  const Case cases[] = {
      {"one LED, the first and last bits set", {0x800001}, {0x800001}},
      {"bits above 23 ignored", {int64_t(0xFF123456), -1}, {0x123456, 0xFFFFFF}},
      {"three LEDs", {0x102030, 0xFF00FF, 0x000000}, {0x102030, 0xFF00FF, 0x000000}},
  };
  for (const Case& c : cases) {
    use_pinout(bench::Pinout::Pin28);
    attach(c.values.size());
    EXPECT_EQ(send(c.values, static_cast<int64_t>(c.values.size())),
              24 * static_cast<int64_t>(c.values.size()))
        << c.what;
    ASSERT_EQ(chain->latched().size(), 1u) << c.what;
    EXPECT_EQ(chain->latched()[0], c.latched) << c.what;
    EXPECT_FALSE(pin("RB5").level()) << c.what;
    // The scratch buffer holds the train: a byte 0 or 1 per bit, each LED's bit 23 first.
    std::vector<uint8_t> train;
    for (uint32_t v : c.latched)
      for (int bit = 23; bit >= 0; --bit) train.push_back(v >> bit & 1);
    EXPECT_EQ(b().bytes_of(sarray), train) << c.what;
  }
}

TEST_P(Pulses, PortCodeIsTheWholeValue) {
  struct Case {
    const char* pin;
    int64_t portname, mypin;
  };
  for (const Case& c :
       {Case{"RA3", 0, 3}, Case{"RA3", (int64_t{1} << 32) + 1, 3}, Case{"RB5", 1, 32 + 5}}) {
    use_pinout(bench::Pinout::Pin28);
    attach(1, c.pin);
    EXPECT_EQ(send({0xA5A5A5}, 1, c.portname, c.mypin), 24);
    EXPECT_EQ(last_latched(), (std::vector<uint32_t>{0xA5A5A5})) << c.pin << " " << c.portname;
  }
  use_pinout(bench::Pinout::Pin44);
  attach(1, "RC7");
  send({0x5A5A5A}, 1, 2, 7);
  EXPECT_EQ(last_latched(), (std::vector<uint32_t>{0x5A5A5A}));
}

TEST_P(Pulses, NoLedsNoPulseAndTheLineDrivenLow) {
  for (int64_t n : {int64_t{0}, int64_t{-1}, -(int64_t{1} << 32)}) {
    use_pinout(bench::Pinout::Pin28);
    b().host().make_output(pin("RB5"), true);  // left high: the routine drives it low
    chain = &b().add_device<LedChain>(b().clock(), pin("RB5"), 1);
    start_trace();
    EXPECT_EQ(send({0xFFFFFF}, n), 0) << n;
    const auto edges = b().trace()->of("RB5");
    ASSERT_EQ(edges.size(), 1u) << n;
    EXPECT_FALSE(edges[0].level);
    EXPECT_TRUE(chain->latched().empty());
    EXPECT_EQ(b().bytes_of(sarray), std::vector<uint8_t>(24, kScratchFill)) << "nothing unpacked";
  }
}

// Timer 4 and the host's tick as the train's edges found them.
struct Timer4AtEdges {
  std::vector<uint32_t> counts;
  std::vector<bool> running;
  std::vector<uint64_t> ticks;  // ticks the host had served
};

// A train that a tick period holds runs with Timer 4 live, started where it ends before
// the next tick (here after waiting for the period to wrap); a longer one stops Timer 4,
// which holds its count through the train and resumes from it after.
TEST_P(Pulses, AShortTrainWaitsForTheTickALongOneStopsTimer4) {
  for (size_t leds : {size_t{1}, size_t{28}}) {
    use_pinout(bench::Pinout::Pin28);
    attach(leds);
    bench::Timer& t4 = b().chip().timer4();
    ASSERT_TRUE(t4.on());
    t4.write_tmr(leds == 1 ? t4.period() - 1 : 300);  // the short train: the tick is near
    const uint64_t ticks_before = b().host().tick().served();
    Timer4AtEdges seen;
    auto listening = pin("RB5").subscribe([&](const bench::Pin&, bool, uint64_t) {
      seen.counts.push_back(t4.count());
      seen.running.push_back(t4.on());
      seen.ticks.push_back(b().host().tick().served());
    });
    const std::vector<int64_t> values(leds, 0x0F0F0F);
    EXPECT_EQ(send(values, static_cast<int64_t>(leds)), static_cast<int64_t>(24 * leds));
    EXPECT_EQ(last_latched(), std::vector<uint32_t>(leds, 0x0F0F0F));
    ASSERT_EQ(seen.counts.size(), 2 * 24 * leds);
    EXPECT_TRUE(t4.on()) << leds;
    EXPECT_EQ(seen.ticks.front(), seen.ticks.back()) << leds << " LEDs: no tick in the train";
    if (leds == 1) {
      EXPECT_EQ(seen.running, std::vector<bool>(seen.running.size(), true));
      EXPECT_EQ(seen.ticks.front(), ticks_before + 1) << "the tick came first";
    } else {
      EXPECT_EQ(seen.running, std::vector<bool>(seen.running.size(), false));
      EXPECT_EQ(seen.counts.front(), seen.counts.back())
          << "Timer 4 held its count through the train";
      EXPECT_GT(t4.count(), seen.counts.back()) << "and resumed from it";
    }
  }
}

// Timer 1 at 1:1, its count and the pin's SET and CLR registers are what a call writes;
// a train too long for a tick period also stops Timer 4 before the train and starts it
// after, each by one whole write of T4CON with only ON changed.
TEST_P(Pulses, WritesTimer1At1To1ThePinsSetAndClearAndForLongTrainsT4Con) {
  constexpr uint32_t kOn = sfr::T4CON::ON.mask;
  const uint32_t t4con = b().chip().sfr().named("T4CON")->read();
  ASSERT_EQ(t4con & kOn, kOn) << "the host runs Timer 4";
  char stopped[24], running[24];
  std::snprintf(stopped, sizeof stopped, "T4CON=0x%04X", t4con & ~kOn);
  std::snprintf(running, sizeof running, "T4CON=0x%04X", t4con);
  const std::pair<size_t, std::vector<std::string>> cases[] = {
      {1, {"T1CON=0x8000", "LATBSET", "TMR1", "LATBCLR"}},
      {28, {"T1CON=0x8000", stopped, "LATBSET", "TMR1", "LATBCLR", running}}};
  for (const auto& [leds, expected] : cases) {
    use_pinout(bench::Pinout::Pin28);
    attach(leds);
    const RegisterWrites writes(b().chip().sfr());
    EXPECT_EQ(send(std::vector<int64_t>(leds, 0x800001), static_cast<int64_t>(leds)),
              static_cast<int64_t>(24 * leds));
    EXPECT_EQ(writes.distinct(), expected) << leds << " LEDs";
  }
}

// A stopped Timer 4 brings no tick: the train runs at once, whatever the count, and
// Timer 4 stays stopped at its count.
TEST_P(Pulses, AStoppedTimer4IsLeftStopped) {
  for (size_t leds : {size_t{1}, size_t{28}}) {
    use_pinout(bench::Pinout::Pin28);
    attach(leds);
    bench::Timer& t4 = b().chip().timer4();
    t4.write_tmr(t4.period() - 1);
    t4.write_con(t4.instance().tckps_mask);  // stopped, its prescale kept
    const uint64_t start = b().clock().now();
    EXPECT_EQ(send(std::vector<int64_t>(leds, 0xFFFFFF), static_cast<int64_t>(leds)),
              static_cast<int64_t>(24 * leds));
    EXPECT_EQ(last_latched(), std::vector<uint32_t>(leds, 0xFFFFFF));
    EXPECT_FALSE(t4.on()) << leds;
    EXPECT_EQ(t4.count(), t4.period() - 1) << leds;
    // No wait: the call took the train, the latch gap and little more.
    EXPECT_LT(b().clock().now() - start, us(chain->latch_us() + 2 + 24 * leds * 3.2)) << leds;
  }
}

// The host's tick never lands in a train, wherever in its period the train is asked for:
// at 40 and 48 MHz, for the longest chain that runs with Timer 4 live and for 28 LEDs
// (which stops it). A call at every count of the tick period: every bit is read as sent by
// the chain, and no tick is served between a train's first and last edge. Then calls at
// 16 counts spread over the period, traced: sigrok reads every colour as sent.
TEST_P(Pulses, TheTickNeverLandsInATrainAtAnyPhase) {
  for (uint32_t sysclk : {40'000'000u, 48'000'000u}) {
    const size_t live = longest_live_chain(sysclk);
    ASSERT_GT(live, 0u) << sysclk;
    for (size_t leds : {live, size_t{28}}) {
      // White and black in turn: a tick in a black LED's high phase would read as a 1.
      std::vector<int64_t> values(leds);
      for (size_t i = 0; i < leds; ++i) values[i] = i % 2 ? 0 : 0xFFFFFF;
      const std::vector<uint32_t> sent(values.begin(), values.end());
      fresh_bench(sysclk);
      attach(leds);
      bench::Timer& t4 = b().chip().timer4();
      // Ticks served by a call's first and by its last edge.
      uint64_t at_first = 0, at_last = 0;
      bool first_edge = true;
      auto listening = pin("RB5").subscribe([&](const bench::Pin&, bool, uint64_t) {
        at_last = b().host().tick().served();
        if (first_edge) at_first = at_last, first_edge = false;
      });
      const auto args = arguments(values, static_cast<int64_t>(leds));
      const uint32_t phases = t4.period() + 1;
      size_t misread = 0, ticked = 0;
      for (uint32_t phase = 0; phase < phases; ++phase) {
        t4.write_tmr(phase);
        first_edge = true;
        send(args);
        misread += last_latched() != sent;
        ticked += at_last != at_first;
      }
      const std::string what = std::to_string(leds) + " LEDs at " + std::to_string(sysclk);
      EXPECT_EQ(misread, 0u) << what << ": trains misread";
      EXPECT_EQ(ticked, 0u) << what << ": trains a tick landed in";

      if (!sigrok_available()) continue;
      constexpr uint32_t kTraced = 16;
      start_trace();
      for (uint32_t k = 0; k < kTraced; ++k) {
        t4.write_tmr(k * phases / kTraced);
        send(args);
      }
      const std::string vcd = save_trace("sweep.vcd", 10);
      const auto colours = sigrok_annotations({"-i", vcd, "-I", "vcd", "-P",
                                               "rgb_led_ws281x:din=RB5", "-A",
                                               "rgb_led_ws281x=rgb"});
      size_t differ = colours.size() == kTraced * leds ? 0 : 1;
      for (size_t i = 0; differ == 0 && i < colours.size(); ++i)
        differ += colours[i] != (values[i % leds] ? "#ffffff" : "#000000");
      EXPECT_EQ(differ, 0u) << what << ": sigrok read " << colours.size() << " colours";
    }
  }
}

// Each phase lasts its count of Timer 1 ticks (1: high 25, low 13; 0: high 5, low 20)
// plus the routine's own instructions between phases, which are the same for a 1 and a
// 0. So a 1's high phase is 20 ticks longer than a 0's and its low phase 7 ticks
// shorter. At PBCLK = SYSCLK / 8 a tick is 8 cycles, on the fast profile longer than a
// poll of TMR1, so every tick shows in the phases' lengths; they are exact up to that
// poll, well within half a tick.
TEST_P(Pulses, PhasesLastTheirTickCountsPlusTheSameOverheadForAOneAndAZero) {
  constexpr uint32_t kPbdiv = 8;
  b().set_clocks(40'000'000, kPbdiv);
  b().chip().set_timing(bench::TimingProfile::fast());
  attach(2);
  start_trace();
  const std::vector<int64_t> values{0xF0F0F0, 0x0F0F0F};
  EXPECT_EQ(send(values, 2), 48);
  // The lengths in cycles of each kind's high and low phases, from the pin's edges.
  std::set<int64_t> one_high, one_low, zero_high, zero_low;
  const auto edges = b().trace()->of("RB5");
  ASSERT_EQ(edges.size(), 2u * 48);
  for (size_t bit = 0; bit < 48; ++bit) {
    const bool one = values[bit / 24] >> (23 - bit % 24) & 1;
    const size_t rise = 2 * bit;
    (one ? one_high : zero_high).insert(int64_t(edges[rise + 1].cycle - edges[rise].cycle));
    if (rise + 2 < edges.size())
      (one ? one_low : zero_low).insert(int64_t(edges[rise + 2].cycle - edges[rise + 1].cycle));
  }
  ASSERT_EQ(one_high.size(), 1u) << "every 1 alike";
  ASSERT_EQ(zero_high.size(), 1u) << "every 0 alike";
  ASSERT_EQ(one_low.size(), 1u);
  ASSERT_EQ(zero_low.size(), 1u);
  const int64_t tick = kPbdiv;
  // The fixed overhead of each phase, as a 0 shows it.
  const int64_t high_overhead = *zero_high.begin() - 5 * tick;
  const int64_t low_overhead = *zero_low.begin() - 20 * tick;
  EXPECT_GE(high_overhead, 0);
  EXPECT_GE(low_overhead, 0);
  EXPECT_NEAR(*one_high.begin(), 25 * tick + high_overhead, tick / 2);
  EXPECT_NEAR(*one_low.begin(), 13 * tick + low_overhead, tick / 2);
}

// The tick window allows a bit 128 PBCLK cycles; under every timing profile, at 40 and
// 48 MHz, no bit of an all-white train (the longest bits) takes more.
TEST_P(Pulses, NoBitTakesMoreThanTheTickWindowAllows) {
  for (const std::string& profile : bench::TimingProfile::names())
    for (uint32_t sysclk : {40'000'000u, 48'000'000u}) {
      fresh_bench(sysclk);
      b().set_timing(bench::TimingProfile::named(profile));
      attach(4);
      start_trace();
      send(std::vector<int64_t>(4, 0xFFFFFF), 4);
      const auto edges = b().trace()->of("RB5");
      uint64_t longest = 0;
      for (size_t i = 2; i < edges.size(); i += 2)
        longest = std::max(longest, edges[i].cycle - edges[i - 2].cycle);
      EXPECT_LE(longest, 128u) << profile << " at " << sysclk;
      EXPECT_GT(longest, 38u) << "the counts alone take 38";
    }
}

// sigrok's rgb_led_ws281x decoder reads the train as the colours the chain latched (it
// shows a 24-bit value G, R, B as #rrggbb).
TEST_P(Pulses, SigrokReadsTheColoursTheChainLatched) {
  MXR_NEED_SIGROK();
  attach(3);
  start_trace();
  send({0x102030, 0xFF00FF, 0x800001}, 3);
  const std::string vcd = save_trace("leds.vcd", 10);
  std::vector<std::string> expected;
  for (uint32_t v : last_latched()) {
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", v >> 8 & 0xFF, v >> 16 & 0xFF, v & 0xFF);
    expected.push_back(rgb);
  }
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(sigrok_annotations({"-i", vcd, "-I", "vcd", "-P", "rgb_led_ws281x:din=RB5", "-A",
                                "rgb_led_ws281x=rgb"}),
            expected);
}

MXR_ON_EVERY_ENGINE(Pulses);

}  // namespace
}  // namespace mxr::test
