// ps2 against a PS/2 device on open-drain clock and data lines.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "bench/devices/level_pattern.hpp"
#include "bench/devices/ps2_device.hpp"
#include "tests/protocols/protocols_support.hpp"

namespace mxr::test {
namespace {

using bench::Ps2Device;

// Data on RB7 (port 1, pin 7), clock on RB8 (port 1, pin 8) unless a case says otherwise.
struct Lines {
  const char* data = "RB7";
  const char* clk = "RB8";
  int64_t dataport = 1, datapin = 7, clkport = 1, clkpin = 8;
};

class Ps2 : public ProtocolBench {
 protected:
  struct Received {
    int64_t result;
    std::vector<uint8_t> d;  // the whole host string's bytes, length byte first
    uint64_t cycles;
  };
  Ps2Device* device = nullptr;

  void attach(Ps2Device::Options o, Lines l = {}) {
    b().set_digital(l.clk, bench::Port::Mode::Input);
    b().set_digital(l.data, bench::Port::Mode::Input);
    device = &b().add_device<Ps2Device>(b().clock(), pin(l.clk), pin(l.data), o);
  }
  Received call(int64_t msec, int64_t cpu = 40, Lines l = {}) {
    const auto d = b().new_bytes({0xEE, 0xEE, 0xEE, 0xEE});  // a string with room for three bytes
    const auto r =
        b().call("ps2", {d, b().new_int(msec), b().new_int(cpu), b().new_int(l.dataport),
                         b().new_int(l.datapin), b().new_int(l.clkport), b().new_int(l.clkpin)});
    return {r.signed_value(), b().bytes_of(d), r.cycles};
  }
  static Ps2Device::Options packet(std::vector<uint8_t> bytes) {
    Ps2Device::Options o;
    o.bytes = std::move(bytes);
    return o;
  }
};

TEST_P(Ps2, PacketsOfOneToThreeBytesAreStoredAndOthersRejected) {
  auto with = [](Ps2Device::Options o, auto change) {
    change(o);
    return o;
  };
  const std::vector<uint8_t> untouched{0xEE, 0xEE, 0xEE, 0xEE};
  struct Case {
    const char* what;
    Ps2Device::Options sent;
    int64_t result;
    std::vector<uint8_t> d;
  };
  const Case cases[] = {
      {"a key's make code", packet({0x1C}), 1, {1, 0x1C, 0xEE, 0xEE}},
      {"an extended key", packet({0xE0, 0x75}), 2, {2, 0xE0, 0x75, 0xEE}},
      {"a mouse packet", packet({0x08, 0x01, 0xFF}), 3, {3, 0x08, 0x01, 0xFF}},
      {"wrong parity is accepted",
       with(packet({0xE0, 0x75}), [](auto& o) { o.wrong_parity = true; }),
       2,
       {2, 0xE0, 0x75, 0xEE}},
      {"the slowest clock",
       with(packet({0xF0, 0x1C}), [](auto& o) { o.clock_khz = 10; }),
       2,
       {2, 0xF0, 0x1C, 0xEE}},
      {"the fastest clock",
       with(packet({0xF0, 0x1C}), [](auto& o) { o.clock_khz = 16.7; }),
       2,
       {2, 0xF0, 0x1C, 0xEE}},
      {"bytes 2 ms apart",
       with(packet({0x12, 0x34, 0x56}), [](auto& o) { o.gap_us = 2000; }),
       3,
       {3, 0x12, 0x34, 0x56}},
      {"four bytes", packet({0x08, 0x10, 0x20, 0x30}), 0, untouched},
      {"silence", packet({}), 0, untouched},
  };
  for (const Case& c : cases) {
    use_pinout(bench::Pinout::Pin28);
    attach(c.sent);
    const Received r = call(10);
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(r.d, c.d) << c.what;
  }
}

TEST_P(Ps2, LinesOnAnyPortsAndThePinsLowFiveBits) {
  const Lines cases[] = {
      {"RA0", "RB8", 0, 0, 1, 8},
      {"RB7", "RA4", 1, 7, 0, 4},
      {"RB7", "RB8", (int64_t{1} << 32) + 1, 7 + 32, 1, 8},
  };
  for (const Lines& l : cases) {
    use_pinout(bench::Pinout::Pin28);
    attach(packet({0x5A}), l);
    EXPECT_EQ(call(10, 40, l).result, 1) << l.data << " " << l.clk;
  }
  // Data pin 16 + 7 is bit 23, which no port has: every sample reads 0.
  use_pinout(bench::Pinout::Pin28);
  attach(packet({0x5A}));
  EXPECT_EQ(call(10, 40, {"RB7", "RB8", 1, 16 + 7, 1, 8}).d, (std::vector<uint8_t>{1, 0x00, 0xEE, 0xEE}));
  use_pinout(bench::Pinout::Pin44);
  const Lines port_c{"RC4", "RC5", 2, 4, 2, 5};
  attach(packet({0x5A}), port_c);
  EXPECT_EQ(call(10, 40, port_c).d, (std::vector<uint8_t>{1, 0x5A, 0xEE, 0xEE}));
}

// Each start window is cpu x 125 ticks of 1:8; msec 0 returns at once.
TEST_P(Ps2, TheStartWaitIsMsecWindowsOfCpuTimes125Ticks) {
  attach(packet({}));
  struct Case {
    int64_t msec, cpu;
    double ms;
  };
  const Case cases[] = {{3, 40, 3}, {5, 20, 2.5}, {2, (int64_t{1} << 32) + 40, 2}, {0, 40, 0}};
  for (const Case& c : cases) {
    const Received r = call(c.msec, c.cpu);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.d, (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_NEAR(b().clock().microseconds(r.cycles) / 1000, c.ms, 0.01)
        << c.msec << " windows of cpu " << c.cpu;
  }
  // msec 0 with a device sending: still nothing.
  use_pinout(bench::Pinout::Pin28);
  Ps2Device::Options o = packet({0x1C});
  o.start_us = 0;
  attach(o);
  EXPECT_EQ(call(0).result, 0);
}

// Timer 1 at 1:8 and its count are all a call writes: the lines are only read.
TEST_P(Ps2, WritesTimer1At1To8AndItsCountOnly) {
  for (const auto& sent : {packet({0xE0, 0x75}), packet({})}) {
    use_pinout(bench::Pinout::Pin28);
    attach(sent);
    const RegisterWrites writes(b().chip().sfr());
    EXPECT_EQ(call(3).result, static_cast<int64_t>(sent.bytes.size()));
    EXPECT_EQ(writes.distinct(), (std::vector<std::string>{"T1CON=0x8010", "TMR1"}));
  }
}

// A clock that falls and stays low is no transmission: the routine gives up after the
// longest low phase it waits out, 500 ticks (100 us at 40 MHz).
TEST_P(Ps2, AClockHeldLowAfterTheStartEdgeEndsTheCall) {
  b().set_digital("RB8", bench::Port::Mode::Input);
  pin("RB8").set_external_pull(bench::Pin::Pull::Up);
  b().add_device<bench::LevelPattern>(
      b().clock(), pin("RB8"),
      std::vector<bench::LevelPattern::Step>{{us(200), bench::Drive::Low}});
  const Received r = call(10);
  EXPECT_EQ(r.result, 0);
  EXPECT_NEAR(b().clock().microseconds(r.cycles), 200 + 100, 5);
}

// Port indexes above 2 would reach past port C: nothing is touched, not even Timer 1.
TEST_P(Ps2, PortIndexesAbove2TouchNothing) {
  for (const Lines& l :
       {Lines{"RB7", "RB8", 3, 7, 1, 8}, Lines{"RB7", "RB8", 1, 7, 0x7FFFFFFF, 8}}) {
    use_pinout(bench::Pinout::Pin28);
    attach(packet({0x1C}));
    const Received r = call(10, 40, l);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.d, (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_FALSE(b().chip().timer1().on());
  }
}

// sigrok's ps2 decoder reads each frame of the device's stimulus as the byte and parity
// the device recorded. Its 0.5.3 release completes a frame only at a twelfth falling clock
// edge and takes the next frame's start bit for it, so each frame is decoded from its own
// stretch of the trace, closed by the short clock pulse a host's inhibit would give.
std::string frame_vcd(const std::string& vcd, double first_us, double last_us,
                      const std::string& clk) {
  std::istringstream in(vcd);
  std::string out, line, code;
  bool body = false;
  double t = 0;
  while (std::getline(in, line)) {
    if (!body) {
      out += line + "\n";
      if (line.rfind("$var", 0) == 0 && line.find(" " + clk + " ") != std::string::npos)
        code = line.substr(12, line.find(' ', 12) - 12);
      body = line.rfind("$enddefinitions", 0) == 0;
      continue;
    }
    if (line[0] == '#') t = std::stod(line.substr(1));
    if (t == 0 || (t >= first_us && t <= last_us)) out += line + "\n";
  }
  const int end = static_cast<int>(last_us);
  out += "#" + std::to_string(end + 20) + "\n0" + code + "\n#" + std::to_string(end + 60) + "\n1" +
         code + "\n#" + std::to_string(end + 100) + "\n";
  return out;
}

TEST_P(Ps2, SigrokReadsEachFrameTheDeviceSent) {
  MXR_NEED_SIGROK();
  for (bool wrong_parity : {false, true}) {
    use_pinout(bench::Pinout::Pin28);
    start_trace();
    Ps2Device::Options o = packet({0xE0, 0x75, 0x00});
    o.clock_khz = 16.7;
    o.wrong_parity = wrong_parity;
    attach(o);
    ASSERT_EQ(call(10).result, 3);
    std::ifstream whole(save_trace("ps2.vcd", 1000));
    const std::string vcd((std::istreambuf_iterator<char>(whole)),
                          std::istreambuf_iterator<char>());
    ASSERT_EQ(device->sent().size(), 3u);
    for (size_t f = 0; f < device->sent().size(); ++f) {
      const auto& frame = device->sent()[f];
      const std::string path = temp_path("ps2-frame" + std::to_string(f) + ".vcd");
      std::ofstream(path) << frame_vcd(vcd, b().clock().microseconds(frame.first_cycle) - 1,
                                       b().clock().microseconds(frame.last_cycle) + 5, "RB8");
      char data[16];
      std::snprintf(data, sizeof data, "Data: %02x", frame.byte);
      const bool parity_ok = bench::Ps2Device::odd_parity(frame.byte) == frame.parity;
      EXPECT_EQ(sigrok_annotations(
                    {"-i", path, "-I", "vcd", "-P", "ps2:clk=RB8:data=RB7", "-A", "ps2=fields"}),
                (std::vector<std::string>{"Start bit", data,
                                          parity_ok ? "Parity OK" : "Parity error", "Stop bit"}))
          << "frame " << f;
    }
  }
}

MXR_ON_EVERY_ENGINE(Ps2);

}  // namespace
}  // namespace mxr::test
