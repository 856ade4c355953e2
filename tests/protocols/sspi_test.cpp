// sspi against an SPI receiver in each mode.
#include <gtest/gtest.h>

#include "bench/devices/spi_receiver.hpp"
#include "tests/protocols/protocols_support.hpp"

namespace mxr::test {
namespace {

using bench::SpiReceiver;

// Each line is given twice: by name for wiring the bench, and by port and pin number for the call.
// Port 0 is A, 1 is B and 2 is C, so RB5 is port 1, pin 5. Both forms must mean the same pin
// unless a test passes a bad index on purpose.
struct Lines {
  const char* data = "RB5";
  const char* clk = "RB6";
  int64_t dataport = 1, datapin = 5, clkport = 1, clkpin = 6;
};

class Sspi : public ProtocolBench {
 protected:
  // Belongs to the current bench. use_pinout() replaces that bench, so attach() must run again
  // before this pointer is used.
  SpiReceiver* receiver = nullptr;

  // The pins outputs, the clock at the mode's idle level, then the receiver wired.
  void attach(unsigned mode, bool msb_first, Lines l = {}) {
    b().host().make_output(pin(l.clk), SpiReceiver::idle_level(mode));
    b().host().make_output(pin(l.data), false);
    receiver = &b().add_device<SpiReceiver>(b().clock(), pin(l.clk), pin(l.data),
                                            SpiReceiver::Options{mode, msb_first});
  }
  int64_t send(int64_t order, const std::vector<uint8_t>& bytes, Lines l = {}) {
    return b()
        .call("sspi", {b().new_int(order), b().new_int(l.dataport), b().new_int(l.datapin),
                       b().new_int(l.clkport), b().new_int(l.clkpin), b().new_counted(bytes)})
        .signed_value();
  }
};

TEST_P(Sspi, EveryModeReceivesTheBytesInEitherOrder) {
  const std::vector<uint8_t> text{0x01, 0xA5, 0x3C};
  for (unsigned mode = 0; mode < 4; ++mode)
    for (int64_t order : {1, 0}) {
      use_pinout(bench::Pinout::Pin28);
      attach(mode, order != 0);
      start_trace();
      EXPECT_EQ(send(order, text), 24);
      EXPECT_EQ(receiver->bytes(), text) << "mode " << mode << " order " << order;
      // One pulse away from the idle level per bit, each at least a tick of Timer 1 at
      // 1:8 long, the clock back at idle.
      const auto clock = b().trace()->of("RB6");
      ASSERT_EQ(clock.size(), 48u);
      EXPECT_NE(clock.front().level, SpiReceiver::idle_level(mode));
      EXPECT_EQ(pin("RB6").level(), SpiReceiver::idle_level(mode));
      const uint64_t tick = 8 * b().clock().pbdiv();
      for (size_t e = 0; e < clock.size(); e += 2)
        ASSERT_GE(clock[e + 1].cycle - clock[e].cycle, tick) << "pulse " << e / 2;
    }
}

// 1 << 32 has a zero low word, so it would come out lsb first if just 32 bits of the order were
// tested.
TEST_P(Sspi, OrderSelectsTheFirstBitByTheWholeValue) {
  const std::vector<bool> msb_first{0, 0, 0, 0, 0, 0, 0, 1}, lsb_first{1, 0, 0, 0, 0, 0, 0, 0};
  const std::pair<int64_t, std::vector<bool>> cases[] = {{1, msb_first},
                                                         {2, msb_first},
                                                         {-1, msb_first},
                                                         {int64_t{1} << 32, msb_first},
                                                         {0, lsb_first}};
  for (const auto& [order, bits] : cases) {
    use_pinout(bench::Pinout::Pin28);
    attach(0, true);
    EXPECT_EQ(send(order, {0x01}), 8);
    EXPECT_EQ(receiver->bits(), bits) << order;
  }
}

TEST_P(Sspi, LinesOnOnePortOrTwoAndThePinsLowFiveBits) {
  const Lines cases[] = {
      {"RA0", "RB6", 0, 0, 1, 6}, {"RB5", "RA1", 1, 5, 0, 1}, {"RB5", "RB6", 1, 32 + 5, 1, 6}};
  for (const Lines& l : cases) {
    use_pinout(bench::Pinout::Pin28);
    attach(1, true, l);
    EXPECT_EQ(send(1, {0xC3, 0x5A}, l), 16);
    EXPECT_EQ(receiver->bytes(), (std::vector<uint8_t>{0xC3, 0x5A})) << l.data << " " << l.clk;
  }
  // Pin 16 + 5 is bit 21, which no port has: RB5 is never driven.
  use_pinout(bench::Pinout::Pin28);
  attach(1, true);
  EXPECT_EQ(send(1, {0xC3}, {"RB5", "RB6", 1, 16 + 5, 1, 6}), 8);
  EXPECT_EQ(receiver->bytes(), (std::vector<uint8_t>{0x00}));
  use_pinout(bench::Pinout::Pin44);
  const Lines port_c{"RC1", "RC2", 2, 1, 2, 2};
  attach(3, false, port_c);
  send(0, {0x96}, port_c);
  EXPECT_EQ(receiver->bytes(), (std::vector<uint8_t>{0x96}));
}

TEST_P(Sspi, NothingToSendOrPortIndexesAbove2GiveNoPulse) {
  const std::pair<std::vector<uint8_t>, Lines> cases[] = {
      {{}, Lines{}},
      {{0xFF}, Lines{"RB5", "RB6", 3, 5, 1, 6}},
      {{0xFF}, Lines{"RB5", "RB6", 1, 5, 0xFFFFFFFF, 6}}};
  for (const auto& [text, l] : cases) {
    use_pinout(bench::Pinout::Pin28);
    attach(0, true);
    start_trace();
    EXPECT_EQ(send(1, text, l), 0);
    EXPECT_TRUE(b().trace()->changes().empty());
    // An empty text with good ports still starts the timer; a bad index must return before that.
    EXPECT_EQ(b().chip().timer1().on(), text.empty()) << "Timer 1 is untouched for a bad index";
  }
}

// Timer 1 at 1:8, its count and the pins' SET, CLR and INV registers are all a call
// writes: never LATx itself, nor TRISx.
TEST_P(Sspi, WritesTimer1At1To8ItsCountAndThePinsCompanionsOnly) {
  attach(0, true);
  // Watches from here on, after attach() has set up the pins. 0x80 is a one followed by zeros, so
  // the data pin needs both LATBSET and LATBCLR.
  const RegisterWrites writes(b().chip().sfr());
  EXPECT_EQ(send(1, {0x80}), 8);
  EXPECT_EQ(writes.distinct(),
            (std::vector<std::string>{"T1CON=0x8010", "LATBSET", "LATBINV", "TMR1", "LATBCLR"}));
}

// sigrok's spi decoder, set to the receiver's mode and order, reads the bytes it received.
TEST_P(Sspi, SigrokReadsWhatTheReceiverReceived) {
  MXR_NEED_SIGROK();
  for (unsigned mode = 0; mode < 4; ++mode) {
    use_pinout(bench::Pinout::Pin28);
    // Modes 0 and 2 go msb first, 1 and 3 lsb first, so four runs cover both orders.
    const bool msb = mode % 2 == 0;
    attach(mode, msb);
    start_trace();
    send(msb, {0x12, 0xFE, 0x80});
    b().clock().advance(us(1));  // the trace goes on past the last edge
    const std::string vcd = save_trace("spi.vcd", 10);
    std::vector<std::string> expected;
    for (uint8_t byte : receiver->bytes()) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      expected.push_back(hex);
    }
    // Without this, a receiver and a decoder that both saw nothing would agree.
    ASSERT_EQ(expected.size(), 3u);
    const std::string decoder = "spi:clk=RB6:mosi=RB5:cpol=" + std::to_string(mode / 2) +
                                ":cpha=" + std::to_string(mode % 2) +
                                ":bitorder=" + (msb ? "msb-first" : "lsb-first");
    EXPECT_EQ(sigrok_annotations({"-i", vcd, "-I", "vcd", "-P", decoder, "-A", "spi=mosi-data"}),
              expected)
        << "mode " << mode;
  }
}

MXR_ON_EVERY_ENGINE(Sspi);

}  // namespace
}  // namespace mxr::test
