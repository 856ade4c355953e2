// SPI1 as a master: the status a program polls in each buffer mode, the buffers' limits,
// and the lines on the pins (clock rate, bit order, data in).
#include <gtest/gtest.h>

#include "bench/bench.hpp"
#include "bench/core/fault.hpp"
#include "bench/devices/held_level.hpp"
#include "tests/support/sfr_names.hpp"

namespace mxr::bench {
namespace {

using sfr::SPI1CON;
using sfr::SPI1STAT;
using test::SfrNames;

constexpr uint32_t kSrmt = SPI1STAT::SRMT.mask;
constexpr uint32_t kTbe = SPI1STAT::SPITBE.mask;
constexpr uint32_t kTbf = SPI1STAT::SPITBF.mask;
constexpr uint32_t kRbf = SPI1STAT::SPIRBF.mask;
constexpr uint32_t kRbe = SPI1STAT::SPIRBE.mask;
constexpr uint32_t kRov = SPI1STAT::SPIROV.mask;
constexpr uint32_t kBusy = SPI1STAT::SPIBUSY.mask;

class Spi1 : public ::testing::Test {
 protected:
  // Master, mode 0, the buffer mode asked for, SCK = PBCLK / (2 x (brg + 1)).
  void start(bool enhanced, uint32_t brg = 1) {
    r.write("SPI1CON", 0);
    r.write("SPI1BRG", brg);
    r.write("SPI1CON", (SPI1CON::MSTEN | SPI1CON::CKE).value | (enhanced ? SPI1CON::ENHBUF.mask : 0));
    r.write("SPI1CONSET", SPI1CON::ON.mask);
    b.chip().spi1().route_data(&b.pin("RB13"), &b.pin("RB5"));
  }
  uint32_t stat() { return r.read("SPI1STAT"); }
  uint64_t word() { return b.chip().spi1().word_cycles(); }

  Bench b;
  SfrNames r{b.chip()};
};

TEST_F(Spi1, EnhancedModeCountsItsFifosAndTellsWhenAllIsSent) {
  start(true);
  EXPECT_EQ(stat() & (kSrmt | kTbe | kRbe), kSrmt | kTbe | kRbe);
  for (uint32_t v : {0x11, 0x22, 0x33}) r.write("SPI1BUF", v);
  // The first word is shifting; two wait in the FIFO.
  EXPECT_EQ(SPI1STAT::TXBUFELM.of(stat()), 2u);
  EXPECT_EQ(stat() & (kSrmt | kTbe | kBusy), kBusy);
  b.clock().advance(3 * word() - 1);
  EXPECT_EQ(stat() & kSrmt, 0u) << "the last bit is still going out";
  b.clock().advance(1);
  EXPECT_EQ(stat() & (kSrmt | kTbe | kBusy | kRbe), kSrmt | kTbe);
  EXPECT_EQ(SPI1STAT::RXBUFELM.of(stat()), 3u);
  for (int i = 0; i < 3; ++i) r.read("SPI1BUF");
  EXPECT_EQ(stat() & kRbe, kRbe);
}

TEST_F(Spi1, FullBuffersLoseWordsAsTheChipDoes) {
  start(true);
  // One word in the shift register and 16 in the FIFO; the 18th write is lost.
  for (int i = 0; i < 18; ++i) r.write("SPI1BUF", static_cast<uint32_t>(i));
  EXPECT_EQ(stat() & kTbf, kTbf);
  EXPECT_EQ(b.chip().spi1().lost_writes(), 1u);
  b.clock().advance(17 * word());
  // 17 words came in and only 16 fit: the overflow flag stays until written 0.
  EXPECT_EQ(stat() & (kRov | kRbf), kRov | kRbf);
  r.write("SPI1STATCLR", kRov);
  EXPECT_EQ(stat() & kRov, 0u);
}

TEST_F(Spi1, StandardModeShowsNoShiftRegisterStatus) {
  start(false);
  r.write("SPI1BUF", 0xA5);
  EXPECT_EQ(stat() & kTbe, kTbe) << "the word moved to the shift register at once";
  r.write("SPI1BUF", 0x5A);
  EXPECT_EQ(stat() & (kTbe | kTbf), kTbf);
  b.clock().advance(10 * word());
  // SRMT and SPIRBE are valid in enhanced buffer mode only: here they never read 1.
  EXPECT_EQ(stat() & (kSrmt | kRbe), 0u);
  EXPECT_EQ(stat() & (kRbf | kRov), kRbf | kRov) << "the second word found the receive buffer full";
  EXPECT_EQ(SPI1STAT::RXBUFELM.of(stat()), 0u);
}

TEST_F(Spi1, ClockRateBitOrderAndDataIn) {
  for (const auto& [pbdiv, brg] : {std::pair{1u, 0u}, std::pair{2u, 3u}}) {
    SCOPED_TRACE("PBDIV " + std::to_string(pbdiv) + ", BRG " + std::to_string(brg));
    Bench bench;
    bench.set_clocks(40'000'000, pbdiv);
    SfrNames regs(bench.chip());
    regs.write("SPI1BRG", brg);
    regs.write("SPI1CON", (SPI1CON::MSTEN | SPI1CON::CKE | SPI1CON::ENHBUF).value);
    regs.write("SPI1CONSET", SPI1CON::ON.mask);
    bench.chip().spi1().route_data(&bench.pin("RB13"), &bench.pin("RB5"));
    bench.add_device<HeldLevel>(bench.clock(), bench.pin("RB5"), true);
    Trace& trace = bench.start_trace();
    const uint64_t start = bench.clock().now();
    regs.write("SPI1BUF", 0xB4);
    bench.clock().advance(100 * pbdiv * (brg + 1));
    // SDO at each rising SCK edge, most significant bit first; edges every (BRG + 1)
    // PBCLK cycles.
    const uint64_t half = uint64_t{brg + 1} * pbdiv;
    uint32_t sent = 0;
    unsigned rising = 0;
    for (const auto& e : trace.of("RB14")) {
      EXPECT_EQ((e.cycle - start) % half, 0u);
      if (!e.level) continue;
      ++rising;
      bool sdo = trace.initial(bench.pin("RB13"));
      for (const auto& d : trace.of("RB13"))
        if (d.cycle <= e.cycle) sdo = d.level;
      sent = sent << 1 | (sdo ? 1 : 0);
    }
    EXPECT_EQ(rising, 8u);
    EXPECT_EQ(sent, 0xB4u);
    EXPECT_EQ(regs.read("SPI1BUF"), 0xFFu) << "SDI held high";
    EXPECT_EQ(trace.of("RB14").back().cycle - start, 16 * half);
  }
}

// Every clock polarity and phase, with 8-, 16- and 32-bit words: SCK idles at CKP, each bit
// is on SDO at its sampling edge (away from idle with CKE = 1, back to idle with CKE = 0),
// and SDO looped back to SDI brings the word in again.
TEST_F(Spi1, EachClockModeAndWordSizeSamplesWhatItSends) {
  struct Mode {
    bool ckp, cke;
  };
  struct Size {
    uint32_t con, bits, word;
  };
  for (const Mode m : {Mode{false, true}, Mode{false, false}, Mode{true, true}, Mode{true, false}})
    for (const Size z : {Size{0, 8, 0xB4}, Size{SPI1CON::MODE16.mask, 16, 0xC3A5},
                         Size{SPI1CON::MODE32.mask | SPI1CON::MODE16.mask, 32, 0x8E1F05A9}}) {
      SCOPED_TRACE("CKP " + std::to_string(m.ckp) + ", CKE " + std::to_string(m.cke) + ", " +
                   std::to_string(z.bits) + " bits");
      Bench bench;
      SfrNames regs(bench.chip());
      regs.write("SPI1CON", SPI1CON::MSTEN.mask | SPI1CON::ENHBUF.mask | z.con | (m.ckp ? SPI1CON::CKP.mask : 0) |
                                (m.cke ? SPI1CON::CKE.mask : 0));
      regs.write("SPI1CONSET", SPI1CON::ON.mask);
      bench.chip().spi1().route_data(&bench.pin("RB13"), &bench.pin("RB13"));
      EXPECT_EQ(bench.pin("RB14").level(), m.ckp) << "SCK idles at CKP";
      Trace& trace = bench.start_trace();
      regs.write("SPI1BUF", z.word);
      bench.clock().advance(bench.chip().spi1().word_cycles() + 10);
      uint32_t sent = 0;
      unsigned sampling = 0;
      for (const auto& e : trace.of("RB14")) {
        const bool away_from_idle = e.level != m.ckp;
        if (away_from_idle != m.cke) continue;
        ++sampling;
        bool sdo = trace.initial(bench.pin("RB13"));
        for (const auto& d : trace.of("RB13"))
          if (d.cycle <= e.cycle) sdo = d.level;
        sent = sent << 1 | (sdo ? 1 : 0);
      }
      EXPECT_EQ(sampling, z.bits);
      EXPECT_EQ(sent, z.word);
      EXPECT_EQ(bench.pin("RB14").level(), m.ckp) << "back at idle";
      EXPECT_EQ(regs.read("SPI1BUF"), z.word) << "looped back";
    }
}

// SMP picks when SDI is sampled: with SDI wired to SCK (mode 0), the middle of each bit's
// output time is the rising edge (SMP = 0: every bit 1), its end the falling edge after
// it (SMP = 1: every bit 0).
TEST_F(Spi1, SmpSamplesAtTheMiddleOrTheEndOfTheBit) {
  for (const auto& [smp, word] : {std::pair{0u, 0xFFu}, std::pair{SPI1CON::SMP.mask, 0x00u}}) {
    Bench bench;
    SfrNames regs(bench.chip());
    regs.write("SPI1CON", (SPI1CON::MSTEN | SPI1CON::CKE | SPI1CON::ENHBUF).value | smp);
    regs.write("SPI1CONSET", SPI1CON::ON.mask);
    bench.chip().spi1().route_data(&bench.pin("RB13"), &bench.pin("RB14"));
    regs.write("SPI1BUF", 0x5A);
    bench.clock().advance(bench.chip().spi1().word_cycles() + 10);
    EXPECT_EQ(regs.read("SPI1BUF"), word) << "SMP " << smp;
  }
}

TEST_F(Spi1, RefusesWhatItDoesNotModel) {
  start(true);
  EXPECT_THROW(r.write("SPI1CONCLR", SPI1CON::ENHBUF.mask), FaultError);
  r.write("SPI1CON", 0);
  EXPECT_THROW(r.write("SPI1CON", SPI1CON::ON.mask), FaultError) << "slave mode";
}

}  // namespace
}  // namespace mxr::bench
