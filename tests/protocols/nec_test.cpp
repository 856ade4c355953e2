// NECreceive against an NEC remote on a receiver output.
#include <gtest/gtest.h>

#include "bench/devices/level_pattern.hpp"
#include "bench/devices/nec_sender.hpp"
#include "tests/protocols/protocols_support.hpp"

namespace mxr::test {
namespace {

using bench::NecSender;

class Nec : public ProtocolBench {
 protected:
  // Wires a sender to the pin and lets it send until `into` us into the leader mark.
  void attach(const char* pin_name, NecSender::Options o, double into = 1000) {
    bench::Pin& ir = pin(pin_name);
    b().set_digital(ir.name(), bench::Port::Mode::Input);
    auto& sender = b().add_device<NecSender>(b().clock(), ir, o);
    b().clock().advance_to(sender.start_cycle() + us(into));
  }
  int64_t call(int64_t portname = 1, int64_t pinnum = 5) {
    return b().call("NECreceive", {b().new_int(portname), b().new_int(pinnum)}).signed_value();
  }
  // Calls NECreceive `into` us into the leader mark of what the sender sends.
  int64_t receive(const char* pin_name, NecSender::Options o, double into = 1000,
                  int64_t portname = 1, int64_t pinnum = 5) {
    attach(pin_name, o, into);
    return call(portname, pinnum);
  }
  static NecSender::Options frame(uint8_t address, uint8_t command) {
    NecSender::Options o;
    o.bytes = NecSender::frame_bytes(address, command);
    return o;
  }
  static NecSender::Options raw(std::array<uint8_t, 4> bytes) {
    NecSender::Options o;
    o.bytes = bytes;
    return o;
  }
};

TEST_P(Nec, FramesGiveAddressAndCommandOrTheirFailure) {
  auto with = [](NecSender::Options o, auto change) {
    change(o);
    return o;
  };
  struct Case {
    const char* what;
    NecSender::Options sent;
    double into;
    int64_t result;
  };
  const Case cases[] = {
      {"address 4, command 8", frame(4, 8), 1000, 1032},
      {"address 0, command 255: the repeat value", frame(0, 255), 1000, 255},
      {"address 0, command 0: the failure value", frame(0, 0), 1000, 0},
      {"address 255, command 0", frame(255, 0), 1000, 0xFF00},
      {"a 16-bit address", raw({0x04, 0xFA, 0x08, 0xF7}), 1000, 0},
      {"a command without its complement", raw({0x04, 0xFB, 0x08, 0xF6}), 1000, 0},
      {"a repeat frame", with(frame(0, 0), [](auto& o) { o.full_frame = false; }), 1000, 255},
      {"a full leader, one mark, silence: the repeat value",
       with(frame(4, 8), [](auto& o) { o.stop_after_bits = 1; }), 1000, 255},
      {"stops after 20 bits", with(frame(4, 8), [](auto& o) { o.stop_after_bits = 20; }), 1000, 0},
      {"the leader space never ends", with(frame(4, 8), [](auto& o) { o.stop_after_bits = 0; }),
       1000, 0},
      {"marks and spaces 10 % long", with(frame(4, 8), [](auto& o) { o.error_percent = 10; }), 1000,
       1032},
      {"marks and spaces 10 % short", with(frame(4, 8), [](auto& o) { o.error_percent = -10; }),
       1000, 1032},
      {"called as the leader begins", frame(0x5A, 0xC3), 0, 0x5AC3},
      {"called at the leader's end", frame(0x5A, 0xC3), 8990, 0x5AC3},
  };
  for (const Case& c : cases) {
    use_pinout(bench::Pinout::Pin28);
    EXPECT_EQ(receive("RB5", c.sent, c.into), c.result) << c.what;
  }
}

// A frame cut off after 20 bits gives 0 also right after a whole frame, whose spaces
// the cut-off one does not reach.
TEST_P(Nec, ACutOffFrameAfterAWholeOneGivesZero) {
  auto cut = frame(4, 8);
  cut.stop_after_bits = 20;
  EXPECT_EQ(receive("RB5", frame(4, 8)), 1032);
  EXPECT_EQ(receive("RB6", cut, 1000, 1, 6), 0);
}

TEST_P(Nec, PortCodeIsTheWholeValueAndPinTheLowFiveBits) {
  struct Case {
    const char* pin;
    int64_t portname, pinnum;
  };
  const Case cases[] = {
      {"RA2", 0, 2}, {"RA2", (int64_t{1} << 32) + 1, 2}, {"RA2", 7, 2}, {"RB5", 1, 37}};
  for (const Case& c : cases) {
    use_pinout(bench::Pinout::Pin28);
    EXPECT_EQ(receive(c.pin, frame(4, 8), 1000, c.portname, c.pinnum), 1032)
        << c.pin << " " << c.portname;
  }
  use_pinout(bench::Pinout::Pin44);
  EXPECT_EQ(receive("RC3", frame(4, 8), 1000, 2, 3), 1032) << "port C";
}

// Timer 1 at 1:8 and its count are all a call writes, whatever the outcome: no pin setup,
// no other timer, no interrupt register.
TEST_P(Nec, WritesTimer1At1To8AndItsCountOnly) {
  NecSender::Options repeat;
  repeat.full_frame = false;
  for (const NecSender::Options& o : {frame(4, 8), repeat}) {
    use_pinout(bench::Pinout::Pin28);
    attach("RB5", o);
    const RegisterWrites writes(b().chip().sfr());
    EXPECT_NE(call(), 0);
    EXPECT_EQ(writes.distinct(), (std::vector<std::string>{"T1CON=0x8010", "TMR1"}));
  }
}

TEST_P(Nec, ALeaderAt50MHzIsNotCutShort) {
  b().set_clocks(50'000'000, 1);  // 9 ms is 56250 ticks of 1:8
  EXPECT_EQ(receive("RB5", frame(4, 8), 0), 1032);
}

TEST_P(Nec, ALineThatStaysLowGivesUpAfterTwoLimits) {
  b().set_digital("RB5", bench::Port::Mode::Input);
  b().add_device<bench::LevelPattern>(
      b().clock(), pin("RB5"), std::vector<bench::LevelPattern::Step>{{0, bench::Drive::Low}});
  const auto r = b().call("NECreceive", {b().new_int(1), b().new_int(5)});
  EXPECT_EQ(r.value, 0u);
  const double ms = b().clock().microseconds(r.cycles) / 1000;
  EXPECT_GT(ms, 16.0);  // 2 x 40000 ticks of 0.2 us
  EXPECT_LT(ms, 16.5);
}

TEST_P(Nec, ARepeatFrameReturnsOneLimitAfterItsMark) {
  NecSender::Options o;
  o.full_frame = false;
  const auto start = b().clock().now();
  EXPECT_EQ(receive("RB5", o, 1000), 255);
  // The leader's last 8 ms, 2.25 ms space, 0.5625 ms mark and 8 ms of silence.
  const double ms = b().clock().microseconds(b().clock().now() - start) / 1000 - 0.5;
  EXPECT_NEAR(ms, 9 + 2.25 + 0.5625 + 8, 0.1);
}

// A data bit is 1 when its space is longer than a quarter of the leader space. The frame
// carries address 0 and command bit 0 with a space of its own; the complement byte is 0xFE,
// so a 1 read gives 1 and a 0 read a mismatch (0). Bisection finds the shortest space read
// as 1.
// Pinned under fast: the threshold found to within a few ns moves by tens of ns with the
// profile's poll costs (docs/timing.md gives it under each).
TEST_P(Nec, ABitIsOneWhenItsSpaceExceedsAQuarterOfTheLeaderSpace) {
  if (!emulated()) GTEST_SKIP() << "exact timing is the emulated engine's";
  auto read_as_one = [&](double leader_space, double space) {
    use_pinout(bench::Pinout::Pin28);
    b().set_timing(bench::TimingProfile::fast());
    bench::Pin& ir = pin("RB5");
    b().set_digital(ir.name(), bench::Port::Mode::Input);
    ir.set_external_pull(bench::Pin::Pull::Up);
    std::vector<bench::LevelPattern::Step> steps;
    double t = 100;
    auto mark_then = [&](double mark, double gap) {
      steps.push_back({us(t), bench::Drive::Low});
      steps.push_back({us(t + mark), bench::Drive::Off});
      t += mark + gap;
    };
    mark_then(9000, leader_space);
    const uint32_t bits = 0xFE000000 | 0x0000FF00;  // 0x00, 0xFF, command bit 0 swept, 0xFE
    for (int bit = 0; bit < 32; ++bit)
      mark_then(562.5, bit == 16 ? space : (bits >> bit & 1) ? 1687.5 : 562.5);
    mark_then(562.5, 0);
    b().add_device<bench::LevelPattern>(b().clock(), ir, steps);
    b().clock().advance(us(1100));
    const int64_t r = b().call("NECreceive", {b().new_int(1), b().new_int(5)}).signed_value();
    EXPECT_TRUE(r == 0 || r == 1) << r;
    return r == 1;
  };
  for (double leader_space : {4500.0, 3800.0}) {
    const double quarter = leader_space / 4;
    double low = quarter - 3, high = quarter + 3;
    ASSERT_FALSE(read_as_one(leader_space, low)) << leader_space;
    ASSERT_TRUE(read_as_one(leader_space, high)) << leader_space;
    while (high - low > 0.005) {
      const double mid = (low + high) / 2;
      (read_as_one(leader_space, mid) ? high : low) = mid;
    }
    // Strictly longer: a space equal to the quarter (within the edge detection's few
    // cycles) reads 0, one a tick (0.2 us) longer reads 1.
    EXPECT_GT(high, quarter) << "leader space " << leader_space << " us";
    EXPECT_LT(high, quarter + 0.2) << "leader space " << leader_space << " us";
  }
}

// sigrok's ir_nec decoder reads the sender's stimulus as the frame the sender recorded.
TEST_P(Nec, SigrokReadsTheFrameTheSenderSent) {
  MXR_NEED_SIGROK();
  for (double error : {0.0, 3.0}) {
    use_pinout(bench::Pinout::Pin28);
    start_trace();
    NecSender::Options o = frame(0x5A, 0xC3);
    o.error_percent = error;
    ASSERT_EQ(receive("RB5", o), 0x5AC3);
    const std::string vcd = save_trace("nec.vcd", 1000);
    char expected[4][20];
    const auto& sent = o.bytes;
    std::snprintf(expected[0], 20, "Address: 0x%02X", sent[0]);
    std::snprintf(expected[1], 20, "Address#: 0x%02X", sent[1]);
    std::snprintf(expected[2], 20, "Command: 0x%02X", sent[2]);
    std::snprintf(expected[3], 20, "Command#: 0x%02X", sent[3]);
    EXPECT_EQ(
        sigrok_annotations({"-i", vcd, "-I", "vcd", "-P", "ir_nec:ir=RB5", "-A", "ir_nec=fields"}),
        (std::vector<std::string>{"Leader code", expected[0], expected[1], expected[2],
                                  expected[3]}))
        << "error " << error << " %";
  }
}

MXR_ON_EVERY_ENGINE(Nec);

}  // namespace
}  // namespace mxr::test
