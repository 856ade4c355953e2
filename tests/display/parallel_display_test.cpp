// The 8-bit parallel display bus and the 16-bit word on the 44-pin chip, checked at the
// devices on the pins: the controller's record, window and panel, and the word's states.
#include <gtest/gtest.h>

#include "routines/platform/contract/wiring.hpp"
#include "bench/core/vcd.hpp"
#include "bench/setup/device_catalog.hpp"
#include "bench/devices/word_receiver.hpp"
#include "tests/display/display_support.hpp"
#include "tests/support/engines.hpp"
#include "tests/support/sigrok.hpp"

namespace mxr::test {
namespace {

using bench::Pinout;

// Tests of the 8-bit bus drive the routines through define() and region(), then read what the
// attached controller took from the pins. Its byte record grows over a whole test, so a test that
// looks at one call notes the record's size first and compares only what follows.
class ParallelDisplay : public OnEngine {
 protected:
  void SetUp() override {
    use_pinout(Pinout::Pin44);
    // attach_device returns a more general device reference. The downcast holds only while the
    // settings string names the dcs-bus device.
    display_ = static_cast<bench::BusDcsDisplay*>(&bench::attach_device(b(), "dcs-bus:width=320,height=240"));
  }
  // Returns the routine's own result, which the orientation test expects to be DISPLAY_ORIENTATION
  // unchanged, even for values outside 1 to 4.
  int64_t define(int64_t x, int64_t y, int64_t w, int64_t h) {
    return b().call("defineregion", {b().new_int(x), b().new_int(y), b().new_int(w), b().new_int(h)})
        .signed_value();
  }
  // Returns the count the routine reports: the length of the string, without any zeros sent to
  // complete a pixel.
  int64_t region(const std::vector<uint8_t>& bytes) {
    return b().call("DisplayRegion", {b().new_counted(bytes)}).signed_value();
  }
  bench::DcsController& dcs() { return display_->controller(); }
  bench::BusDcsDisplay* display_ = nullptr;
};

// Orientations 1 and 3 keep the axes, and 3 also flips y: 240 - 20 - 4 = 216. Orientations 2 and 4
// swap them: 2 sends y from 240 - 10 - 5 = 225, 4 sends x from 320 - 20 - 4 = 296. The values 0
// and -3 give the same window as 4. LCD_CS matters for 1 and 3 only: from 7 up it mirrors x, so 10
// becomes 320 - 10 - 5 = 305 under orientation 1, while 3 goes from 305 back to 10.
TEST_P(ParallelDisplay, WindowFollowsTheOrientationTable) {
  struct Case {
    int orientation, lcd_cs;
    uint32_t x1, x2, y1, y2;  // as sent
  };
  // Window (10, 20) of 5 x 4 on a 320 x 240 panel.
  const std::vector<Case> cases{
      {1, 0, 10, 14, 20, 23},    {1, 7, 305, 309, 20, 23},   {1, 100, 305, 309, 20, 23},
      {1, -1, 10, 14, 20, 23},   {2, 0, 20, 23, 225, 229},   {2, 7, 20, 23, 225, 229},
      {3, 0, 305, 309, 216, 219}, {3, 6, 305, 309, 216, 219}, {3, 7, 10, 14, 216, 219},
      {4, 0, 296, 299, 10, 14},  {0, 9, 296, 299, 10, 14},   {-3, 0, 296, 299, 10, 14},
  };
  // The expected windows are the same for both resolutions, so the routine has to find the long
  // and the short side whichever way round they are given.
  for (const auto& [h, v] : {std::pair{320u, 240u}, std::pair{240u, 320u}}) {
    b().host().set_resolution(h, v);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(h) + "x" + std::to_string(v) + " orientation " + std::to_string(c.orientation) +
                   " LCD_CS " + std::to_string(c.lcd_cs));
      // The signed cast keeps -3 negative, and the result compared below must come back as -3 too.
      b().host().options().DISPLAY_ORIENTATION = static_cast<signed char>(c.orientation);
      b().host().options().LCD_CS = static_cast<signed char>(c.lcd_cs);
      const size_t from = dcs().bytes().size();
      EXPECT_EQ(define(10, 20, 5, 4), c.orientation);
      EXPECT_EQ(record_of(dcs(), from), window_record(c.x1, c.x2, c.y1, c.y2));
      // The opening ends with the 2C command, so the controller must be left ready to take pixels.
      EXPECT_TRUE(dcs().writing());
    }
  }
  EXPECT_TRUE(b().host().calls().empty()) << "nothing is called";
  EXPECT_TRUE(b().pin("RC9").level()) << "the strobe ends high";
}

// The strings carry 10, 0, 2 and 9 pixels, so the first one ends three pixels into the window's
// second row. The next pixel must land at (103, 51): the position carries over between calls, and
// an empty string neither sends a byte nor moves it.
TEST_P(ParallelDisplay, RegionBytesFillTheWindowInStringOrder) {
  b().host().options().DISPLAY_ORIENTATION = 1;
  define(100, 50, 7, 3);  // 21 pixels: 63 bytes over three strings
  const auto colour = [](int i) { return uint32_t(0x1F2E3D * (i + 1)) & 0xFFFFFF; };
  std::vector<uint8_t> all;
  for (int i = 0; i < 21; ++i) all.insert(all.end(), {uint8_t(colour(i) >> 16), uint8_t(colour(i) >> 8), uint8_t(colour(i))});
  const size_t from = dcs().bytes().size();
  EXPECT_EQ(region({all.begin(), all.begin() + 30}), 30);
  EXPECT_EQ(region({}), 0);
  EXPECT_EQ(region({all.begin() + 30, all.begin() + 36}), 6);
  EXPECT_EQ(region({all.begin() + 36, all.end()}), 27);
  std::vector<std::string> sent;
  for (uint8_t v : all) sent.push_back(data_byte(v));
  EXPECT_EQ(record_of(dcs(), from), sent);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(dcs().panel().pixel(100 + i % 7, 50 + i / 7), as_rgb666(colour(i))) << i;
}

TEST_P(ParallelDisplay, PartialLastPixelIsCompletedWithZeros) {
  define(0, 0, 4, 1);
  // Three bytes make a pixel, so four bytes need two zeros, five need one and a single byte needs
  // two. Only the byte record is compared, not the panel.
  for (const auto& [text, sent] :
       {std::pair<std::vector<uint8_t>, std::vector<std::string>>{{1, 2, 3, 4}, {"D01", "D02", "D03", "D04", "D00", "D00"}},
        {{1, 2, 3, 4, 5}, {"D01", "D02", "D03", "D04", "D05", "D00"}},
        {{9}, {"D09", "D00", "D00"}}}) {
    const size_t from = dcs().bytes().size();
    EXPECT_EQ(region(text), static_cast<int64_t>(text.size()));
    EXPECT_EQ(record_of(dcs(), from), sent);
  }
}

// A controller latches the byte and D/C as the strobe rises and needs them settled
// before: RC0 to RC8 change only while the strobe is high, never as it rises.
TEST_P(ParallelDisplay, EachByteIsOnTheBusBeforeItsStrobeFalls) {
  b().start_trace();
  b().host().options().DISPLAY_ORIENTATION = 1;
  define(1, 2, 2, 1);
  region({0xA5, 0x5A, 0xC3, 0x3C, 0x81, 0x18});
  const bench::Pin& wr = b().pin("RC9");
  bool strobe_low = false;
  size_t rises = 0;
  // Changes are walked in order while tracking the strobe's level, which is taken to be high when
  // the trace starts. A change on another traced pin during a low pulse fails the test.
  for (const auto& c : b().trace()->changes()) {
    if (c.pin == &wr) {
      strobe_low = !c.level;
      rises += c.level;
    } else {
      EXPECT_FALSE(strobe_low) << c.pin->name() << " changed with the strobe low, at cycle " << c.cycle;
    }
  }
  // One rise for each recorded byte, 17 in all: 11 for the window and 6 for the region. The whole
  // record can be compared because nothing was sent before the trace began.
  EXPECT_EQ(rises, dcs().bytes().size());
}

TEST_P(ParallelDisplay, LogicAnalyserDecodesTheBus) {
  MXR_NEED_SIGROK();
  b().start_trace();
  b().host().options().DISPLAY_ORIENTATION = 1;
  define(1, 2, 2, 1);
  region({0xA5, 0x5A, 0xC3, 0x3C, 0x81, 0x18});
  // The record is copied before the extra strobe pulse below, since a controller that latches on
  // the rising edge may count that pulse as another byte. D/C is low for a command, hence 0.
  std::vector<uint32_t> recorded_bytes, recorded_dc;
  for (const auto& byte : dcs().bytes()) {
    recorded_bytes.push_back(byte.value);
    recorded_dc.push_back(byte.command ? 0 : 1);
  }
  // The decoder prints a write at the next strobe edge: one more pulse shows the last.
  b().clock().advance(10);
  b().chip().sfr().write32(sfr::PortC::LAT::address + sfr::kClrOffset, 1u << wiring::parallel_bus::kWrBit);
  b().clock().advance(10);
  b().chip().sfr().write32(sfr::PortC::LAT::address + sfr::kSetOffset, 1u << wiring::parallel_bus::kWrBit);
  b().clock().advance(10);
  const std::string path = temp_path("bus.vcd");
  bench::write_vcd_file(path, *b().trace(), {b().clock().sysclk_hz(), b().clock().now() + 10});
  // Decodes the given channels as one number for each rising strobe edge, the first channel being
  // bit 0. The prefix "parallel-1: " is 12 characters long, and the hexadecimal value follows it.
  const auto decode = [&](const std::vector<std::string>& channels) {
    std::string decoder = "parallel:clk=RC9:clock_edge=rising";
    for (size_t i = 0; i < channels.size(); ++i) decoder += ":d" + std::to_string(i) + "=" + channels[i];
    const auto run = run_sigrok({"-i", path, "-I", "vcd", "-P", decoder, "-A", "parallel=items"});
    std::vector<uint32_t> items;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("parallel-1: ", 0) == 0) items.push_back(std::stoul(line.substr(12), nullptr, 16));
    return items;
  };
  const auto bytes = decode({"RC0", "RC1", "RC2", "RC3", "RC4", "RC5", "RC6", "RC7"});
  // RC8 is decoded on its own as a one-bit bus, which gives the D/C level at the same edges as the
  // data bytes.
  const auto dc = decode({"RC8"});
  EXPECT_EQ(bytes, recorded_bytes);
  EXPECT_EQ(dc, recorded_dc);
}

class WordOut : public OnEngine {
 protected:
  void SetUp() override {
    use_pinout(Pinout::Pin44);
    word_ = static_cast<bench::WordReceiver*>(&bench::attach_device(b(), "word:"));
  }
  void pins(int64_t word) { b().call("pins", {b().new_int(word)}); }
  // Takes the words recorded from index `from` on, so that each call's passing states can be
  // checked apart from earlier ones.
  std::vector<uint16_t> states_since(size_t from) {
    std::vector<uint16_t> out;
    for (size_t i = from; i < word_->states().size(); ++i) out.push_back(word_->states()[i].word);
    return out;
  }
  bench::WordReceiver* word_ = nullptr;
};

TEST_P(WordOut, WordReachesItsSixteenPinsThroughTheIntermediateStates) {
  // Other port A pins keep their levels throughout.
  for (const char* other : {"RA0", "RA1", "RA4"}) b().host().make_output(b().pin(other), true);
  size_t from = word_->states().size();
  pins(0xFFFF);
  EXPECT_EQ(word_->word(), 0xFFFF);
  // Port C gives bits 9:0 (03FF), then bits 11:10 make 0FFF and bits 15:12 make FFFF. Clearing
  // port A's bits leaves no state here because they were already low.
  EXPECT_EQ(states_since(from), (std::vector<uint16_t>{0x03FF, 0x0FFF, 0xFFFF}));
  from = word_->states().size();
  pins(0x0400);
  // Port C first, then port A's six bits cleared, then bits 11:10 and 15:12.
  EXPECT_EQ(states_since(from), (std::vector<uint16_t>{0xFC00, 0x0000, 0x0400}));
  from = word_->states().size();
  pins((int64_t{0x7} << 32) | 0xA5C3);  // the low word only
  EXPECT_EQ(word_->word(), 0xA5C3);
  for (const char* other : {"RA0", "RA1", "RA4"}) EXPECT_TRUE(b().pin(other).level()) << other;
  // Port C's latch keeps the ten bits for RC0 to RC9: A5C3 & 03FF = 01C3.
  EXPECT_EQ(b().chip().port('C')->lat(), 0x01C3u) << "port C takes the whole value";
}

MXR_ON_EVERY_ENGINE(ParallelDisplay);
MXR_ON_EVERY_ENGINE(WordOut);

}  // namespace
}  // namespace mxr::test
