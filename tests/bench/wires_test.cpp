// Pins as lines, the devices on them, the trace of their changes and its VCD form.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>

#include "bench/bench.hpp"
#include "bench/core/vcd.hpp"
#include "bench/setup/device_catalog.hpp"
#include "bench/devices/held_level.hpp"
#include "bench/devices/level_pattern.hpp"
#include "tests/support/sigrok.hpp"

namespace mxr::bench {
namespace {

using Edges = std::vector<Trace::Edge>;

// One row of the table below: the state of each driver on the line, the pull, and what the pin
// must then report. A row with no drivers leaves the line to the pull alone.
struct LineCase {
  const char* what;
  std::vector<Drive> drivers;
  Pin::Pull pull;
  bool level, contended, floating;
};

TEST(Pin, LevelFollowsDriversAndPulls) {
  using P = Pin::Pull;
  // The rows pin down the precedence: a driver that is High or Low beats a pull, an Off driver
  // counts as absent, and a pull keeps the line from floating. High against Low reads as low and
  // is contended, while a driver working against a mere pull is not.
  const LineCase cases[] = {
      {"nobody", {}, P::None, false, false, true},
      {"pull-up alone", {Drive::Off}, P::Up, true, false, false},
      {"open drain low against the pull-up", {Drive::Low, Drive::Off}, P::Up, false, false, false},
      {"pushed high", {Drive::Off, Drive::High}, P::None, true, false, false},
      {"pushed high over a pull-down", {Drive::High}, P::Down, true, false, false},
      {"pushed both ways", {Drive::High, Drive::Low}, P::Up, false, true, false},
      {"pull-down alone", {}, P::Down, false, false, false},
  };
  for (const auto& c : cases) {
    Clock clock;
    Pin pin("RB5", clock);
    pin.set_external_pull(c.pull);
    // Every state gets a driver of its own, so two states in a row meet on the line instead of the
    // second replacing the first.
    for (Drive d : c.drivers) pin.drive(pin.add_driver("d"), d);
    EXPECT_EQ(pin.level(), c.level) << c.what;
    EXPECT_EQ(pin.contended(), c.contended) << c.what;
    EXPECT_EQ(pin.floating(), c.floating) << c.what;
  }
}

TEST(Pin, ListenersHearEachChangeOnceWithItsCycle) {
  Clock clock;
  Pin pin("RA0", clock);
  const auto d = pin.add_driver("device");
  std::vector<std::pair<uint64_t, bool>> heard;
  // The subscription lasts as long as the returned handle, so it has to be kept in a variable.
  auto s = pin.subscribe([&](const Pin&, bool level, uint64_t cycle) { heard.push_back({cycle, level}); });
  clock.advance(10);
  pin.set_chip_pull(Pin::Pull::Up);  // 0 -> 1
  clock.advance(5);
  pin.drive(d, Drive::High);  // still 1: nothing to hear
  pin.drive(d, Drive::Low);   // 1 -> 0 at 15
  pin.drive(d, Drive::Off);   // back to the pull-up
  EXPECT_EQ(heard, (std::vector<std::pair<uint64_t, bool>>{{10, true}, {15, false}, {15, true}}));
  // A driver that is Off stays registered but is not named among those driving the line.
  EXPECT_EQ(pin.driven_by(), std::vector<std::string>{});
  pin.drive(d, Drive::Low);
  EXPECT_EQ(pin.driven_by(), std::vector<std::string>{"device"});

  s = {};  // unsubscribed
  pin.drive(d, Drive::Off);
  // Three edges were checked above and the fall before the unsubscribe is the fourth. The release
  // just now raises the line again and would have been a fifth.
  EXPECT_EQ(heard.size(), 4u);
}

// The change made inside a callback has to wait until the current one has reached the remaining
// listeners. If it were delivered at once, the second listener would hear false before true. The
// order of the two subscriptions matters here, since the one that answers must be called first.
TEST(Pin, AListenerThatDrivesThePinIsHeardAfterTheChangeItAnswers) {
  Clock clock;
  Pin pin("RB7", clock);
  const auto chip = pin.add_driver("chip");
  const auto echo = pin.add_driver("echo");
  // The first listener pulls the line low as soon as it sees it rise; the second must
  // still hear the rise before the fall.
  auto first = pin.subscribe([&](const Pin&, bool level, uint64_t) {
    if (level) pin.drive(echo, Drive::Low);
  });
  std::vector<bool> second;
  auto s = pin.subscribe([&](const Pin&, bool level, uint64_t) { second.push_back(level); });
  pin.drive(chip, Drive::High);
  EXPECT_EQ(second, (std::vector<bool>{true, false}));
  // The chip still drives High while the echo holds Low, so the line is low and contended.
  EXPECT_TRUE(pin.contended());
}

TEST(Devices, HeldLevelDrivesUntilRemoved) {
  Bench b;
  Pin& pin = b.pin("RB5");
  pin.set_external_pull(Pin::Pull::Up);
  {
    // The inner scope ends the device's life, and its destructor must release the pin for the
    // pull-up to show.
    HeldLevel low(b.clock(), pin, false);
    EXPECT_FALSE(pin.level());
    EXPECT_EQ(pin.driven_by(), std::vector<std::string>{"level"});
    low.set(true);
    EXPECT_TRUE(pin.level());
    low.set(false);
  }
  EXPECT_TRUE(pin.level());  // let go: the pull-up again
  EXPECT_THROW(b.pin("RC0"), std::invalid_argument);  // the 28-pin chip has no port C
  EXPECT_THROW(b.pin("RA7"), std::invalid_argument);
  Bench b44(Pinout::Pin44);
  EXPECT_EQ(b44.pin("RC9").name(), "RC9");
}

// A device hears the pins it wires, its own edges included, and none of a pin it only
// drives; a pin wired in both ways is driven and heard once.
TEST(Devices, ADeviceHearsThePinsItWiresButNotThoseItOnlyDrives) {
  struct Listener : Device {
    Listener(Clock& clock, Pin& in, Pin& out, Pin& both) : Device(clock) {
      wire("in", in);
      wire_output("out", out);
      wire_output("both, driven", both);
      wire("both, heard", both);
      drive(in, Drive::High);
      drive(out, Drive::High);
      drive(both, Drive::High);
    }
    std::string_view kind() const override { return "listener"; }
    void on_change(const Pin& pin, bool level, uint64_t) override { heard.push_back(pin.name() + (level ? "+" : "-")); }
    std::vector<std::string> heard;
  };
  Bench b;
  Pin &in = b.pin("RB2"), &out = b.pin("RB3"), &both = b.pin("RB4");
  Listener device(b.clock(), in, out, both);
  const auto other = out.add_driver("other");
  out.drive(other, Drive::Low);
  EXPECT_EQ(device.heard, (std::vector<std::string>{"RB2+", "RB4+"}));
  EXPECT_EQ(both.driven_by(), std::vector<std::string>{"listener"});
}

TEST(Devices, PatternsStepAtTheirCyclesInTimeOrder) {
  Bench b;
  b.clock().advance(1000);  // patterns count from the moment they are wired
  Trace& trace = b.start_trace();
  // Two steps share offset 50: equal times are accepted and applied in list order, so RA0 falls
  // and rises within one cycle.
  auto& a = b.add_device<LevelPattern>(
      b.clock(), b.pin("RA0"),
      std::vector<LevelPattern::Step>{{0, Drive::High}, {50, Drive::Low}, {50, Drive::High}, {120, Drive::Off}});
  b.add_device<LevelPattern>(b.clock(), b.pin("RB3"),
                             std::vector<LevelPattern::Step>{{30, Drive::High}, {100, Drive::Low}});
  EXPECT_TRUE(b.pin("RA0").level());  // a step at 0 applies at once
  b.clock().advance(60);
  // At offset 60 the steps at 0, 50 and 50 have been applied and the one at 120 is still to come.
  EXPECT_EQ(a.done(), 3u);
  b.clock().advance(100);
  EXPECT_FALSE(b.pin("RA0").level());  // let go, and nothing pulls it up

  std::vector<std::string> order;
  for (const auto& c : trace.changes()) order.push_back(c.pin->name() + "@" + std::to_string(c.cycle));
  // Offsets are added to the wiring cycle, 1000, and the changes of both pins merge by time.
  // Letting RA0 go at 1120 counts as a change because the undriven line falls from high to low.
  EXPECT_EQ(order, (std::vector<std::string>{"RA0@1000", "RB3@1030", "RA0@1050", "RA0@1050", "RB3@1100",
                                             "RA0@1120"}));
  EXPECT_THROW(LevelPattern(b.clock(), b.pin("RB4"), {{10, Drive::High}, {5, Drive::Low}}),
               std::invalid_argument);
}

TEST(Devices, ARemovedDeviceLeavesNoWorkBehind) {
  Bench b;
  Pin& pin = b.pin("RB9");
  pin.set_external_pull(Pin::Pull::Up);
  auto pattern = std::make_unique<LevelPattern>(b.clock(), pin, std::vector<LevelPattern::Step>{{100, Drive::Low}});
  // The step at cycle 100 is still pending when the device goes. Had it stayed in the clock's
  // queue, it would run on a destroyed object; had it taken effect, the pull-up would no longer
  // read high.
  pattern.reset();
  b.clock().advance(200);
  EXPECT_TRUE(pin.level());
}

TEST(Devices, TheCatalogAttachesKindsByNameWithTimesAtTheSysclk) {
  Bench b;
  b.set_clocks(48'000'000, 1);
  Trace& trace = b.start_trace();
  attach_device(b, "level:pin=23,level=1");  // physical pin 23: RB12, analog after reset
  // An analog-selected pin reads 0 in the port, so a 1 here also shows that attaching the device
  // made the pin digital.
  EXPECT_EQ(b.chip().port('B')->read_port() & (1u << 12), 1u << 12);
  // Times are converted at the 48 MHz set above: 2.5 us is 120 cycles, 200c is plain cycles and 1
  // ms is 48,000 cycles, just inside the advance that follows.
  attach_device(b, "pattern:pin=RB7,1@2.5us,0@200c,z@1ms");
  b.clock().advance(48'001);
  EXPECT_EQ(trace.of("RB7"), (Edges{{120, true}, {200, false}}));  // z: let go, floating low
  // Refused in turn: steps that go back in time, a key given twice, and a time whose cycle count,
  // 4.8e37, does not fit in 64 bits.
  EXPECT_THROW(attach_device(b, "pattern:pin=RB8,1@5us,0@1us"), std::invalid_argument);
  EXPECT_THROW(attach_device(b, "level:pin=RB8,level=1,level=0"), std::invalid_argument);
  EXPECT_THROW(attach_device(b, "pattern:pin=RB8,1@1e30s"), std::invalid_argument);
}

// A small trace: two pins, changes at known cycles (RB5 twice within one cycle).
struct SmallTrace {
  // The bench must be declared before the trace, which is a reference obtained from it during
  // initialization.
  Bench b;
  Trace& trace = b.start_trace();
  explicit SmallTrace(uint32_t sysclk_hz) {
    b.clock().set_sysclk_hz(sysclk_hz);
    auto ra0 = b.pin("RA0").add_driver("t");
    auto rb5 = b.pin("RB5").add_driver("t");
    b.clock().advance(3);
    b.pin("RA0").drive(ra0, Drive::High);
    b.clock().advance(1);
    b.pin("RB5").drive(rb5, Drive::High);
    b.pin("RB5").drive(rb5, Drive::Low);
    b.pin("RB5").drive(rb5, Drive::High);
    b.clock().advance(40);
    b.pin("RA0").drive(ra0, Drive::Low);
    // Nothing changes in these last 6 cycles, so the end of the recording, cycle 50, lies apart
    // from the last edge at 44.
    b.clock().advance(6);
  }
  std::string vcd() {
    std::ostringstream out;
    write_vcd(out, trace, VcdOptions{b.clock().sysclk_hz(), b.clock().now()});
    return out.str();
  }
};

// The trace keeps each change's cycle, pin and level exactly, for as many pins as it
// takes and at cycles far past 32 bits; more pins than it can name are refused.
TEST(Trace, ReadsBackEveryChangeOfUpToItsMostPins) {
  Clock clock;
  std::deque<Pin> lines;
  std::vector<Pin*> pins;
  for (size_t i = 0; i <= Trace::kMaxPins; ++i) pins.push_back(&lines.emplace_back("P" + std::to_string(i), clock));
  EXPECT_THROW(Trace(clock, pins), std::invalid_argument);
  pins.pop_back();
  Pin &first = *pins.front(), &last = *pins.back();
  const auto a = first.add_driver("a"), b = last.add_driver("b");
  clock.advance((uint64_t{1} << 41) + 3);
  Trace trace(clock, pins);
  last.drive(b, Drive::High);
  clock.advance(1);
  first.drive(a, Drive::High);
  last.drive(b, Drive::Low);
  const uint64_t t = (uint64_t{1} << 41) + 3;
  const std::vector<Trace::Change> expected{{t, &last, true}, {t + 1, &first, true}, {t + 1, &last, false}};
  EXPECT_EQ(std::vector<Trace::Change>(trace.changes().begin(), trace.changes().end()), expected);
  EXPECT_EQ(trace.changes().size(), 3u);
  EXPECT_EQ(trace.changes().back(), expected.back());
}

TEST(Vcd, OneWirePerChangedPinAtNanosecondResolution) {
  // One cycle lasts 25 ns here, so cycles 3, 4, 44 and 50 become 75, 100, 1100 and 1250. The last
  // stamp carries no change and only marks the end time.
  SmallTrace t(40'000'000);
  EXPECT_EQ(t.trace.of("RB5"), (Edges{{4, true}, {4, false}, {4, true}}));
  EXPECT_EQ(t.vcd(),
            "$version mx-routines bench $end\n"
            "$comment SYSCLK 40000000 Hz; time 0 is cycle 0 $end\n"
            "$timescale 1 ns $end\n"
            "$var wire 1 ! RA0 $end\n"
            "$var wire 1 \" RB5 $end\n"
            "$enddefinitions $end\n"
            "#0\n0!\n0\"\n"
            "#75\n1!\n"
            "#100\n1\"\n"  // three changes within one cycle: the level they end at
            "#1100\n0!\n"
            "#1250\n");
}

TEST(Vcd, EveryCycleKeepsATimeOfItsOwnAt48MHz) {
  SmallTrace t(48'000'000);
  const std::string vcd = t.vcd();
  // Cycle 3 at 62.5 ns, 4 at 83.3 ns, 44 at 916.7 ns, 50 at 1041.7 ns.
  for (const char* stamp : {"\n#63\n", "\n#83\n", "\n#917\n", "\n#1042\n"})
    EXPECT_NE(vcd.find(stamp), std::string::npos) << stamp << " in\n" << vcd;
  std::ostringstream coarse;
  // The third option is the timescale in nanoseconds: 10 is accepted and 5 refused, as VCD allows
  // only 1, 10 or 100 of a unit.
  write_vcd(coarse, t.trace, VcdOptions{48'000'000, t.b.clock().now(), 10});
  EXPECT_NE(coarse.str().find("$timescale 10 ns $end\n"), std::string::npos);
  EXPECT_THROW(write_vcd(coarse, t.trace, VcdOptions{48'000'000, 0, 5}), std::invalid_argument);
}

// The edges of a VCD as sigrok-cli reads them, "name@ns=level", from its own VCD output.
std::vector<std::string> sigrok_edges(const std::string& path) {
  const auto run = test::run_sigrok({"-i", path, "-I", "vcd", "-O", "vcd"});
  EXPECT_EQ(run.status, 0) << run.out;
  std::map<std::string, std::string> names;  // code -> pin
  std::vector<std::string> edges;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string w;
    words >> w;
    if (w == "$var") {
      std::string type, width, code, name;
      words >> type >> width >> code >> name;
      names[code] = name;
    } else if (!w.empty() && w[0] == '#') {
      // Changes are expected on the same line as their time stamp. After "#75", the word "1!"
      // splits into level 1 and code "!", which the $var lines map to RA0, giving "RA0@75=1".
      const std::string time = w.substr(1);
      while (words >> w) edges.push_back(names[w.substr(1)] + "@" + time + "=" + w[0]);
    }
  }
  return edges;
}

TEST(Vcd, SigrokReadsTheEdgesAndTimesOfTheTrace) {
  MXR_NEED_SIGROK();
  for (uint32_t hz : {40'000'000u, 48'000'000u, 50'000'000u}) {
    SmallTrace t(hz);
    const std::string path = test::temp_path("trace-" + std::to_string(hz) + ".vcd");
    write_vcd_file(path, t.trace, VcdOptions{hz, t.b.clock().now()});
    std::vector<std::string> expected;
    // Adding half of hz before dividing rounds to the nearest nanosecond: cycle 3 at 48 MHz is
    // 62.5 ns and becomes 63.
    const auto ns = [hz](uint64_t cycle) { return std::to_string((cycle * 1'000'000'000 + hz / 2) / hz); };
    expected.push_back("RA0@0=0");
    expected.push_back("RB5@0=0");
    expected.push_back("RA0@" + ns(3) + "=1");
    // RB5 changes three times in cycle 4, but the file holds only the level it ends at, so one
    // edge is expected.
    expected.push_back("RB5@" + ns(4) + "=1");
    expected.push_back("RA0@" + ns(44) + "=0");
    EXPECT_EQ(sigrok_edges(path), expected) << hz << " Hz";
  }
}

// A clock a peripheral puts on a pin is written as edges from the cycle it came on, at
// most VcdClock::kMaxEdges of them, and the file's comment says how many and where they
// stop; sigrok reads them.
TEST(Vcd, AClockOnAPinIsWrittenAsBoundedEdges) {
  SmallTrace t(40'000'000);
  const Pin* rb6 = &t.b.pin("RB6");
  std::ostringstream out;
  // 10 MHz from cycle 2: a rising edge at 50 ns, then one every 50 ns before the end (1250 ns).
  write_vcd(out, t.trace, VcdOptions{40'000'000, t.b.clock().now(), 1, {{rb6, 10e6, 2}}});
  const std::string vcd = out.str();
  EXPECT_NE(vcd.find("$comment RB6 carries a 10000000 Hz clock from cycle 2: 24 edges written $end\n"),
            std::string::npos)
      << vcd;
  EXPECT_NE(vcd.find("$var wire 1 # RB6 $end\n"), std::string::npos) << vcd;
  EXPECT_NE(vcd.find("#50\n1#\n#75\n1!\n"), std::string::npos) << vcd;
  EXPECT_NE(vcd.find("#100\n1\"\n0#\n"), std::string::npos) << vcd;

  std::ostringstream capped;
  write_vcd(capped, t.trace, VcdOptions{40'000'000, 40'000'000, 1, {{rb6, 20e6, 0}}});
  EXPECT_NE(capped.str().find("100000 edges written (at most 100000 a clock: the rest of the trace "
                              "shows none)"),
            std::string::npos);

  if (!test::sigrok_available()) return;
  const std::string path = test::temp_path("clock.vcd");
  write_vcd_file(path, t.trace, VcdOptions{40'000'000, t.b.clock().now(), 1, {{rb6, 10e6, 2}}});
  const auto edges = sigrok_edges(path);
  EXPECT_EQ(std::count_if(edges.begin(), edges.end(),
                          [](const std::string& e) { return e.starts_with("RB6@"); }),
            1 + 24)  // its level at 0, then each edge
      << path;
}

}  // namespace
}  // namespace mxr::bench
