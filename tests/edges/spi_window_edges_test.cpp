// DisplayBitmap and SetRegion with windows whose arithmetic wraps and pixel areas placed
// off their alignment and fenced, checked byte for byte at the display controller against
// what the window rules give: each coordinate's bits 15:8 and 7:0, the last column and row
// start + size - 1 in 32-bit arithmetic, and 2 x w x h pixel bytes (32-bit arithmetic)
// sent in buffer order when that count is positive.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/display/display_support.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::Pinout;

constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

class SpiWindowEdges : public OnEngine {
 protected:
  void SetUp() override {
    b().host().open_spi(1);
    b().host().make_output(b().pin("RB7"), true);
    b().host().make_output(b().pin("RB8"), true);
    cs_ = pinout::physical_pin(Pinout::Pin28, 'B', 7);
    dc_ = pinout::physical_pin(Pinout::Pin28, 'B', 8);
    b().host().options().LCD_CS = static_cast<signed char>(cs_);
    b().host().options().LCD_CD = static_cast<signed char>(dc_);
    bench::Spi& spi = b().chip().spi1();
    display_ = &b().add_device<bench::SpiDcsDisplay>(b().clock(), b().pin("RB7"), b().pin("RB8"), spi.sck(),
                                                     *spi.sdo(), 64, 32);
  }

  // The window's bytes as the rules give them for start and size (low words, signed).
  static std::vector<std::string> expected_window(int64_t x, int64_t y, int64_t w, int64_t h) {
    const auto last = [](int64_t start, int64_t size) {
      return static_cast<uint32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(size) - 1u);
    };
    return window_record(static_cast<uint32_t>(x) & 0xFFFF, last(x, w) & 0xFFFF, static_cast<uint32_t>(y) & 0xFFFF,
                         last(y, h) & 0xFFFF);
  }

  // The pixel byte count: 2 x w x h of the low words, in 32-bit arithmetic.
  static int32_t pixel_bytes(int64_t w, int64_t h) {
    return static_cast<int32_t>(2u * static_cast<uint32_t>(w) * static_cast<uint32_t>(h));
  }

  bench::CallRecord bitmap(const std::vector<uint8_t>& pixels, uint32_t misalign, int64_t x, int64_t y, int64_t w,
                           int64_t h) {
    Value area = Value::area(pixels);
    area.misalign = misalign;
    bench::CallOptions apart;
    apart.placement = bench::CallOptions::Placement::Apart;
    apart.placement_seed = misalign + 7;
    return b().call("DisplayBitmap", {Value::integer(dc_), Value::integer(cs_), area, Value::integer(x),
                                      Value::integer(y), Value::integer(w), Value::integer(h)},
                    apart);
  }

  bench::DcsController& dcs() { return display_->controller(); }
  bool cs_high() { return b().pin("RB7").level(); }
  bool dc_high() { return b().pin("RB8").level(); }

  int cs_ = 0, dc_ = 0;
  bench::SpiDcsDisplay* display_ = nullptr;
};

// Pixel areas of exactly the bytes the window takes, placed at each offset in a word and
// fenced, so that the last pixel byte is the last byte the call may read; sizes of one
// to seven pixels, and sizes whose signs or product wrap in 32 bits.
TEST_P(SpiWindowEdges, BitmapSendsExactlyItsPixelBytesFromAnyPlacement) {
  struct Case {
    int64_t x, y, w, h;
  };
  const std::vector<Case> cases{
      {0, 0, 1, 1},   {1, 2, 3, 1},  {5, 6, 1, 5},   {9, 3, 7, 1},  {0, 0, 2, 3},
      {4, 4, -1, -1},                       // both negative: one pixel, last column x - 2
      {4, 4, -3, -1},                       // three pixels
      {0, 0, 0x40000001, 2},                // 2 x w x h wraps to 4 bytes
      {0, 0, 0x40000000, 2},                // wraps to 0: no pixel byte
      {0, 0, 0x40000000, 1},                // wraps negative: no pixel byte
      {(int64_t{3} << 32) | 7, 2, (int64_t{-1} << 32) | 2, 1},  // low words only: 7, 2
  };
  for (const Case& c : cases) {
    const int32_t num = pixel_bytes(c.w, c.h);
    std::vector<uint8_t> pixels(num > 0 ? num : 0);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(0x3C + 53 * i);
    for (uint32_t misalign = 0; misalign < 4; ++misalign) {
      const std::string where = std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                                std::to_string(c.h) + ", misalign " + std::to_string(misalign);
      const size_t from = dcs().bytes().size();
      const bench::CallRecord r = bitmap(pixels, misalign, c.x, c.y, c.w, c.h);
      ASSERT_FALSE(r.fault.has_value()) << where << ": " << r.fault->report();
      std::vector<std::string> expected = expected_window(c.x, c.y, c.w, c.h);
      for (uint8_t v : pixels) expected.push_back(data_byte(v));
      EXPECT_EQ(record_of(dcs(), from), expected) << where;
      EXPECT_TRUE(cs_high() && dc_high()) << where;
      EXPECT_TRUE(r.changed.empty()) << where << ": the pixel area is only read";
    }
  }
}

// Starts and sizes at the ends of the 32-bit range: the last column and row wrap, and
// only their low 16 bits go out. SetRegion opens the same window and leaves chip select
// low and D/C high, returning LCD_CD.
TEST_P(SpiWindowEdges, WindowsAtTheEndsOfTheRangeWrapInThirtyTwoBits) {
  struct Case {
    int64_t x, y, w, h;
  };
  const std::vector<Case> cases{
      {kMax, kMin, 1, 1},       {kMax, kMax, 2, 2},     {kMin, kMin, kMin, kMin}, {kMin, 0, -1, 0},
      {-1, -2, kMax, kMin},     {0x1FFFF, 0x2FFFE, 3, 4}, {-70000, 70000, 0, -5},
  };
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                              std::to_string(c.h);
    size_t from = dcs().bytes().size();
    const bench::CallRecord r =
        b().call("SetRegion", {Value::integer(c.x), Value::integer(c.y), Value::integer(c.w), Value::integer(c.h)});
    ASSERT_FALSE(r.fault.has_value()) << where << ": " << r.fault->report();
    EXPECT_EQ(r.signed_result(), dc_) << where;
    EXPECT_EQ(record_of(dcs(), from), expected_window(c.x, c.y, c.w, c.h)) << "SetRegion " << where;
    EXPECT_FALSE(cs_high()) << where;
    EXPECT_TRUE(dc_high()) << where;
    b().call("CompleteDisplay");
    EXPECT_TRUE(cs_high()) << where;

    // DisplayBitmap with a small area when the count is not positive or small.
    const int32_t num = pixel_bytes(c.w, c.h);
    if (num > 64) continue;
    std::vector<uint8_t> pixels(num > 0 ? num : 0, 0x5A);
    from = dcs().bytes().size();
    const bench::CallRecord rb = bitmap(pixels, 1, c.x, c.y, c.w, c.h);
    ASSERT_FALSE(rb.fault.has_value()) << where << ": " << rb.fault->report();
    std::vector<std::string> expected = expected_window(c.x, c.y, c.w, c.h);
    for (uint8_t v : pixels) expected.push_back(data_byte(v));
    EXPECT_EQ(record_of(dcs(), from), expected) << "DisplayBitmap " << where;
  }
}

MXR_ON_EVERY_ENGINE(SpiWindowEdges);

}  // namespace
}  // namespace mxr::test
