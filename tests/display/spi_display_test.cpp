// Pixels streamed to a display controller on SPI1, checked at the controller: the bytes
// it took (and, on the wire, what a logic analyser decodes), its panel, and the chip
// select and D/C lines.
#include <gtest/gtest.h>

#include <fstream>

#include "bench/core/vcd.hpp"
#include "bench/setup/device_catalog.hpp"
#include "tests/display/display_support.hpp"
#include "tests/support/engines.hpp"
#include "tests/support/sigrok.hpp"

namespace mxr::test {
namespace {

using bench::Pinout;

class SpiDisplay : public OnEngine {
 protected:
  void SetUp() override { wire(Pinout::Pin28); }

  // A controller with a 64 x 32 panel, chip select on RB7 and D/C on RB8, both idle high.
  void wire(Pinout p, uint32_t brg = 1) {
    use_pinout(p);
    b().host().open_spi(brg);
    b().host().make_output(b().pin("RB7"), true);
    b().host().make_output(b().pin("RB8"), true);
    cs_ = pinout::physical_pin(p, 'B', 7);
    dc_ = pinout::physical_pin(p, 'B', 8);
    b().host().options().LCD_CS = static_cast<signed char>(cs_);
    b().host().options().LCD_CD = static_cast<signed char>(dc_);
    bench::Spi& spi = b().chip().spi1();
    display_ = &b().add_device<bench::SpiDcsDisplay>(b().clock(), b().pin("RB7"), b().pin("RB8"), spi.sck(),
                                                     *spi.sdo(), 64, 32);
  }

  // D/C goes before chip select in the argument list. No byte count is passed, so pixels has to
  // hold 2 * w * h bytes whenever that is positive.
  int64_t bitmap(int64_t x, int64_t y, int64_t w, int64_t h, const std::vector<uint8_t>& pixels) {
    return b().call("DisplayBitmap", {b().new_int(dc_), b().new_int(cs_), b().new_bytes(pixels), b().new_int(x),
                                      b().new_int(y), b().new_int(w), b().new_int(h)})
        .signed_value();
  }
  int64_t set_region(int64_t x, int64_t y, int64_t w, int64_t h) {
    return b().call("SetRegion", {b().new_int(x), b().new_int(y), b().new_int(w), b().new_int(h)}).signed_value();
  }
  int64_t buffer(const std::vector<uint8_t>& triples) {
    return b().call("DisplayBuffer", {b().new_counted(triples)}).signed_value();
  }

  bench::DcsController& dcs() { return display_->controller(); }
  bool cs_high() { return b().pin("RB7").level(); }
  bool dc_high() { return b().pin("RB8").level(); }
  // The host services called so far, as "name(args)".
  std::vector<std::string> services() {
    std::vector<std::string> out;
    for (const auto& c : b().host().calls()) {
      std::string s = c.name + "(";
      for (size_t i = 0; i < c.args.size(); ++i) s += (i ? "," : "") + std::to_string(static_cast<int32_t>(c.args[i]));
      out.push_back(s + ")");
    }
    return out;
  }

  // Each byte was shifted out completely before the next was written (bytes queued in the
  // FIFO would follow each other with no gap) and was read back once: nothing lost, nothing
  // left in the receive FIFO.
  void expect_each_byte_alone() {
    const bench::Spi& spi = b().chip().spi1();
    EXPECT_EQ(spi.lost_writes(), 0u);
    const uint32_t stat = b().chip().sfr().read32(sfr::SPI1STAT::address);
    EXPECT_EQ(sfr::SPI1STAT::RXBUFELM.of(stat), 0u) << "every byte read back";
    EXPECT_EQ(stat & sfr::SPI1STAT::SPIROV.mask, 0u);
    const auto& taken = dcs().bytes();
    for (size_t i = 1; i < taken.size(); ++i) EXPECT_GT(taken[i].cycle - taken[i - 1].cycle, spi.word_cycles()) << i;
  }

  int cs_ = 0, dc_ = 0;
  bench::SpiDcsDisplay* display_ = nullptr;
};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(SpiDisplay, BitmapLandsInTheWindowOnBothPackages) {
  for (const Pinout p : {Pinout::Pin28, Pinout::Pin44}) {
    SCOPED_TRACE(p == Pinout::Pin28 ? "28-pin" : "44-pin");
    wire(p);
    // Four by two pixels, RGB565 high byte first.
    const std::vector<uint32_t> rgb565{0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410, 0x1234, 0xFEDC};
    std::vector<uint8_t> bytes;
    for (uint32_t v : rgb565) bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
    bitmap(10, 20, 4, 2, bytes);

    std::vector<std::string> pixels;
    for (uint8_t v : bytes) pixels.push_back(data_byte(v));
    EXPECT_EQ(record_of(dcs()), with(window_record(10, 13, 20, 21), pixels));
    for (int i = 0; i < 8; ++i) {
      const uint32_t v = rgb565[i];
      EXPECT_EQ(dcs().panel().pixel(10 + i % 4, 20 + i / 4),
                widen(v >> 11, 5) << 16 | widen((v >> 5) & 0x3F, 6) << 8 | widen(v & 0x1F, 5));
    }
    EXPECT_EQ(dcs().pixels_written(), 8u);
    EXPECT_TRUE(cs_high() && dc_high());
    const std::string cs = std::to_string(cs_), dc = std::to_string(dc_);
    EXPECT_EQ(services(), (std::vector<std::string>{"PinBitNumber(" + cs + ")", "PinBitNumber(" + dc + ")",
                                                    "PinPortRegister(" + cs + ",5)", "PinPortRegister(" + cs + ",6)",
                                                    "PinPortRegister(" + dc + ",6)", "PinPortRegister(" + dc + ",5)"}));
    expect_each_byte_alone();
  }
}

// Each byte of a rectangle goes alone at the fastest SCK, whatever the core and bus cost:
// SPI1BUF written, SPI1STAT read until it shows SRMT, SPI1BUF read once, and only then
// the next byte written; the pixel bytes in buffer order after the window's eleven.
TEST_P(SpiDisplay, EachBitmapByteIsWrittenWaitedOutAndReadBackOnce) {
  using sfr::SPI1BUF;
  using sfr::SPI1STAT;
  for (const bench::TimingProfile& profile :
       {bench::TimingProfile::fast(), bench::TimingProfile::typical(), bench::TimingProfile::slow()}) {
    SCOPED_TRACE(profile.name);
    wire(Pinout::Pin28, 0);  // SCK = PBCLK / 2
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 2 * 5 * 3; ++i) pixels.push_back(static_cast<uint8_t>(0xC3 + 29 * i));
    bench::CallOptions options;
    options.log = true;
    options.timing = profile;
    const bench::CallRecord r =
        b().call("DisplayBitmap", {Value::integer(dc_), Value::integer(cs_), Value::area(pixels), Value::integer(3),
                                   Value::integer(4), Value::integer(5), Value::integer(3)},
                 options);
    ASSERT_FALSE(r.fault) << r.fault->report();
    EXPECT_EQ(r.spi_sck_hz, b().clock().pbclk_hz() / 2.0);
    enum class Byte { Done, Shifting, Out } state = Byte::Done;
    std::vector<uint8_t> written;
    for (const bench::LogEntry& e : r.log) {
      const bool read = e.kind == bench::LogEntry::Kind::SfrRead;
      if (e.address == SPI1BUF::address && !read) {
        EXPECT_EQ(state, Byte::Done) << "byte " << written.size() << " written before the last was read back";
        written.push_back(static_cast<uint8_t>(e.value));
        state = Byte::Shifting;
      } else if (e.address == SPI1STAT::address && read) {
        EXPECT_EQ(state, Byte::Shifting) << "SPI1STAT read after SRMT showed, byte " << written.size();
        if (e.value & SPI1STAT::SRMT.mask) state = Byte::Out;
      } else if (e.address == SPI1BUF::address) {
        EXPECT_EQ(state, Byte::Out) << "SPI1BUF read before SRMT or twice, byte " << written.size();
        state = Byte::Done;
      }
    }
    EXPECT_EQ(state, Byte::Done);
    ASSERT_EQ(written.size(), 11u + pixels.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 11, written.end()), pixels);
    expect_each_byte_alone();
  }
}

TEST_P(SpiDisplay, WindowBytesAreTheLow16BitsOfStartAndLast) {
  struct Case {
    int64_t x, w;
    uint32_t first, last;  // as sent
  };
  // The last position is start + size - 1, cut to 16 bits: 300 + 20 - 1 = 319 = 0x013F, and 0 - 3
  // - 1 = -4 goes out as 0xFFFC. A width of 0 puts the last column one below the first, yet the
  // window is still sent.
  const std::vector<Case> cases{{300, 20, 0x012C, 0x013F}, {65536 + 5, 1, 0x0005, 0x0005},
                                {-1, 1, 0xFFFF, 0xFFFF},     {7, 0, 0x0007, 0x0006},
                                {0, -3, 0x0000, 0xFFFC},     {(int64_t{1} << 32) | 2, 3, 0x0002, 0x0004}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const size_t from = dcs().bytes().size();
    bitmap(c.x, c.x, c.w, 1, std::vector<uint8_t>(c.w > 0 ? 2 * c.w : 0, 0x55));
    // The same start serves for x and y, and a height of 1 makes the last row equal to the first.
    auto expected = window_record(c.first, c.last, c.first, c.first);
    if (c.w > 0) expected = with(expected, std::vector<std::string>(2 * c.w, "D55"));
    EXPECT_EQ(record_of(dcs(), from), expected);
    EXPECT_TRUE(cs_high());
  }
  // No pixel byte when the height is 0, or when width x height is negative.
  for (const auto& [w, h] : {std::pair{4, 0}, std::pair{-2, 3}}) {
    const size_t from = dcs().bytes().size();
    bitmap(1, 1, w, h, {});
    // Just the length is compared, so the zeros given to window_record do not matter: the window
    // bytes must be there with nothing after them.
    EXPECT_EQ(record_of(dcs(), from).size(), window_record(0, 0, 0, 0).size()) << w << "x" << h;
    EXPECT_TRUE(cs_high());
  }
}

TEST_P(SpiDisplay, StreamedRectangleLandsAsTheImage) {
  // A 10 x 9 window of 90 pixels: 85 in one full string, then 5.
  b().host().options().LCD_CD = static_cast<signed char>(dc_);
  EXPECT_EQ(set_region(3, 4, 10, 9), dc_);
  EXPECT_EQ(record_of(dcs()), window_record(3, 12, 4, 12));
  EXPECT_FALSE(cs_high()) << "chip select stays low for the stream";
  EXPECT_TRUE(dc_high());
  const std::string cs = std::to_string(cs_), dc = std::to_string(dc_);
  EXPECT_EQ(services(), (std::vector<std::string>{"PinBitNumber(" + cs + ")", "PinBitNumber(" + dc + ")",
                                                  "PinPortRegister(" + cs + ",5)", "PinPortRegister(" + dc + ",6)",
                                                  "PinPortRegister(" + dc + ",5)"}));
  const auto colour = [](int i) { return uint32_t(i * 0x030507) & 0xFFFFFF; };
  std::vector<uint8_t> all;
  for (int i = 0; i < 90; ++i) all.insert(all.end(), {uint8_t(colour(i) >> 16), uint8_t(colour(i) >> 8), uint8_t(colour(i))});
  EXPECT_EQ(buffer({all.begin(), all.begin() + 255}), 255);
  EXPECT_EQ(buffer({}), 0);
  EXPECT_EQ(buffer({all.begin() + 255, all.end()}), 15);
  EXPECT_FALSE(cs_high());
  b().host().calls().clear();
  b().call("CompleteDisplay");
  EXPECT_TRUE(cs_high());
  EXPECT_EQ(services(), (std::vector<std::string>{"PinBitNumber(" + cs + ")", "PinPortRegister(" + cs + ",6)"}));
  for (int i = 0; i < 90; ++i) EXPECT_EQ(dcs().panel().pixel(3 + i % 10, 4 + i / 10), as_rgb565(colour(i))) << i;
  EXPECT_EQ(dcs().pixels_written(), 90u);
  expect_each_byte_alone();
}

TEST_P(SpiDisplay, BufferPacksEachTripleIntoOnePixel) {
  set_region(0, 0, 64, 32);
  struct Case {
    std::vector<uint8_t> text;
    std::vector<std::string> sent;
  };
  // Low bits are dropped without rounding: 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10 pack
  // to 0x11AA, sent high byte first. That is why 7, 3, 7 comes out as black.
  const std::vector<Case> cases{
      {{0x12, 0x34, 0x56}, {"D11", "DAA"}},
      {{0xFF, 0xFF, 0xFF}, {"DFF", "DFF"}},
      {{0x07, 0x03, 0x07}, {"D00", "D00"}},
      {{0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}, {"DF8", "D00", "D07", "DE0"}},
      // A last pixel the string ends inside is completed with zeros.
      {{0x12, 0x34, 0x56, 0xFF}, {"D11", "DAA", "DF8", "D00"}},
      {{0x12, 0x34, 0x56, 0xFF, 0xFF}, {"D11", "DAA", "DFF", "DE0"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    const size_t from = dcs().bytes().size();
    // The count returned is of string bytes: four bytes return 4 although they fill two pixels.
    EXPECT_EQ(buffer(c.text), static_cast<int64_t>(c.text.size()));
    EXPECT_EQ(record_of(dcs(), from), c.sent) << c.text.size() << " bytes";
  }
}

TEST_P(SpiDisplay, LogicAnalyserDecodesTheControllersBytes) {
  MXR_NEED_SIGROK();
  wire(Pinout::Pin28, 0);  // SCK = PBCLK / 2
  // Tracing starts after wire() has driven the idle levels, so RB7 should show two changes, the
  // fall and rise of this transfer.
  b().start_trace();
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 12; ++i) pixels.push_back(static_cast<uint8_t>(0x3C + 37 * i));
  // Column 258 lies off the 64-wide panel, which does no harm because this test compares bytes,
  // not pixels. It gives the column start a non-zero high byte, 0x0102.
  bitmap(258, 1, 3, 2, pixels);
  const std::string path = temp_path("bitmap.vcd");
  bench::write_vcd_file(path, *b().trace(), {b().clock().sysclk_hz(), b().clock().now() + 100});
  // Each decoder's lines "NAME-1: XX" as record_of writes them, with `kind` for C or D.
  const auto decode = [&path](const std::string& decoder, const std::string& annotation, char kind) {
    const auto run = run_sigrok({"-i", path, "-I", "vcd", "-P", decoder, "-A", annotation});
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string prefix = decoder.substr(0, decoder.find(':')) + "-1: ";
    std::vector<std::string> out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(kind + line.substr(prefix.size()));
    return out;
  };
  std::vector<std::string> bytes, commands, data;
  for (const std::string& taken : record_of(dcs())) {
    // The plain SPI decoder is not given the D/C line, so its expected list marks command bytes
    // with D as well.
    bytes.push_back("D" + taken.substr(1));
    (taken[0] == 'C' ? commands : data).push_back(taken);
  }
  EXPECT_EQ(decode("spi:clk=RB14:mosi=RB13:cs=RB7:cpol=0:cpha=0", "spi=mosi-data", 'D'), bytes);
  // The window takes three commands, the first two followed by four data bytes each, which makes
  // 11; 3 x 2 pixels of two bytes make 12.
  EXPECT_EQ(bytes.size(), 11u + 12u);
  // The display decoder tells commands from data by D/C, as the controller did.
  const std::string display = "st7735:cs=RB7:clk=RB14:mosi=RB13:dc=RB8";
  EXPECT_EQ(decode(display, "st7735=command", 'C'), commands);
  EXPECT_EQ(decode(display, "st7735=data", 'D'), data);
  EXPECT_EQ(commands, (std::vector<std::string>{"C2A", "C2B", "C2C"}));
  // Chip select frames the whole transfer: low before the first clock edge, high only
  // after the last one.
  const auto cs = b().trace()->of("RB7");
  const auto sck = b().trace()->of("RB14");
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_LT(cs.front().cycle, sck.front().cycle);
  EXPECT_GT(cs.back().cycle, sck.back().cycle);
}

MXR_ON_EVERY_ENGINE(SpiDisplay);

}  // namespace
}  // namespace mxr::test
