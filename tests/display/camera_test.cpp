// Camera capture on the 44-pin chip, against the camera device: the bytes stored and
// their order, the frame chosen, the limits, and the Timer 4 interrupt afterwards.
#include <gtest/gtest.h>

#include "bench/devices/camera.hpp"
#include "bench/devices/level_pattern.hpp"
#include "bench/setup/device_catalog.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::Camera;
using bench::Pinout;

constexpr int64_t kTimedOut = -1;
constexpr int64_t kTooLarge = -2;
constexpr uint32_t kCapacity = 38400;

class CameraCapture : public OnEngine {
 protected:
  void SetUp() override {
    use_pinout(Pinout::Pin44);
    for (const char* p : {"RA0", "RC0", "RC1", "RC2", "RC3", "RC4", "RC5", "RC6", "RC7", "RC8", "RC9"})
      b().set_digital(p, bench::Port::Mode::Input);
  }
  Camera& camera(Camera::Timing t, Camera::LineSource source) {
    std::vector<bench::Pin*> data;
    for (int i = 0; i < 8; ++i) data.push_back(&b().pin("RC" + std::to_string(i)));
    return b().add_device<Camera>(b().clock(), b().pin("RA0"), b().pin("RC8"), b().pin("RC9"), data, t,
                                  std::move(source));
  }
  // Captures into an area of `size` bytes followed by 16 guard bytes.
  int64_t capture(uint32_t size, std::vector<uint8_t>* stored = nullptr) {
    std::vector<uint8_t> area(size + 16, 0xEE);
    const auto buffer = b().new_bytes(area);
    const int64_t n = b().call("ReadCamera", {buffer}).signed_value();
    const auto after = b().bytes_of(buffer);
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + size, after.end()), std::vector<uint8_t>(16, 0xEE))
        << "no byte beyond the area";
    if (stored) *stored = {after.begin(), after.begin() + size};
    return n;
  }
  bool t4_enabled() { return b().chip().interrupts().enabled(bench::irq::kT4); }
};

// Every frame's lines carry p, q, r, s; the frame number is in p.
Camera::LineSource pqrs() {
  return [](uint64_t frame, unsigned) {
    return std::vector<uint8_t>{static_cast<uint8_t>(0x10 + frame), 0x20, 0x30, 0x40};
  };
}

TEST_P(CameraCapture, PairsAreStoredSwappedLineAfterLine) {
  camera({.lines = 2, .bytes_per_line = 4}, pqrs());
  std::vector<uint8_t> stored;
  EXPECT_EQ(capture(8, &stored), 8);
  EXPECT_EQ(stored, (std::vector<uint8_t>{0x20, 0x10, 0x40, 0x30, 0x20, 0x10, 0x40, 0x30}));
}

// A camera's byte may settle a little after line valid rises: the first byte of a line is
// read after line valid has been seen high, not in that same read.
TEST_P(CameraCapture, FirstByteOfALineIsReadAfterLineValidIsSeen) {
  if (b().engine().name() == "native") GTEST_SKIP() << "the moment of each read is the emulated engine's";
  const unsigned lines = 40, bytes = 6;
  const auto line = [](uint64_t, unsigned l) {
    std::vector<uint8_t> v(bytes);
    for (unsigned k = 0; k < bytes; ++k) v[k] = static_cast<uint8_t>(l * bytes + k + 1);
    return v;
  };
  camera({.half_period_cycles = 23, .hblank = 3, .vblank = 4, .lines = lines, .bytes_per_line = bytes,
          .data_delay_cycles = 2},
         line);
  std::vector<uint8_t> stored, expected;
  EXPECT_EQ(capture(lines * bytes, &stored), lines * bytes);
  for (unsigned l = 0; l < lines; ++l)
    for (unsigned k = 0; k < bytes; ++k) expected.push_back(line(0, l)[k ^ 1]);
  EXPECT_EQ(stored, expected);
}

TEST_P(CameraCapture, FrameUnderWayIsSkipped) {
  camera({.lines = 2, .bytes_per_line = 4, .start_in_frame = true}, pqrs());
  std::vector<uint8_t> stored;
  EXPECT_EQ(capture(8, &stored), 8);
  EXPECT_EQ(stored[1], 0x11) << "frame 1, the first whole one";
}

TEST_P(CameraCapture, FrameWithoutLineValidStoresNothing) {
  camera({.lines = 3, .bytes_per_line = 0}, pqrs());
  std::vector<uint8_t> stored;
  EXPECT_EQ(capture(8, &stored), 0);
  EXPECT_EQ(stored, std::vector<uint8_t>(8, 0xEE));
}

TEST_P(CameraCapture, TimerFourInterruptEndsEnabledOnEveryWayOut) {
  for (const bool before : {false, true}) {
    for (const bool stall : {false, true}) {
      SetUp();
      Camera::Timing t{.lines = 2, .bytes_per_line = 4};
      if (stall) t.stall_after = 6;
      camera(t, pqrs());
      b().chip().interrupts().set_enabled(bench::irq::kT4, before);
      EXPECT_EQ(capture(8), stall ? kTimedOut : 8);
      EXPECT_TRUE(t4_enabled()) << "before " << before << ", stall " << stall;
    }
  }
  SetUp();  // no camera at all
  b().chip().interrupts().set_enabled(bench::irq::kT4, false);
  EXPECT_EQ(capture(8), kTimedOut);
  EXPECT_TRUE(t4_enabled());
}

TEST_P(CameraCapture, StalledCameraEndsTheCallWithTheBytesSoFar) {
  // Frame 0 starts after its blank; the camera stops inside its second line.
  camera({.lines = 2, .bytes_per_line = 4, .stall_after = 6}, pqrs());
  std::vector<uint8_t> stored;
  EXPECT_EQ(capture(8, &stored), kTimedOut);
  // The first line's two pairs and the one pair of the second that came whole; nothing
  // is written after the stall.
  EXPECT_EQ(stored, (std::vector<uint8_t>{0x20, 0x10, 0x40, 0x30, 0x20, 0x10, 0xEE, 0xEE}));
}

// A camera that stops with its pixel clock low just after a line has begun: the wait for
// the clock to rise runs out, and the line's first byte, read before that wait, stays
// stored.
TEST_P(CameraCapture, ACameraStoppedWithItsClockLowKeepsThePairsFirstByte) {
  using bench::Drive;
  using bench::LevelPattern;
  const auto hold = [&](const char* pin, std::vector<LevelPattern::Step> steps) {
    b().add_device<LevelPattern>(b().clock(), b().pin(pin), std::move(steps));
  };
  hold("RA0", {{0, Drive::High}, {200, Drive::Low}});  // a frame begins
  hold("RC8", {{0, Drive::Low}, {400, Drive::High}});  // and its first line
  hold("RC9", {{0, Drive::Low}});
  for (int i = 0; i < 8; ++i)
    hold(("RC" + std::to_string(i)).c_str(), {{0, (0x5A >> i & 1) != 0 ? Drive::High : Drive::Low}});
  std::vector<uint8_t> stored;
  EXPECT_EQ(capture(4, &stored), kTimedOut);
  EXPECT_EQ(stored, (std::vector<uint8_t>{0xEE, 0x5A, 0xEE, 0xEE}));
  EXPECT_TRUE(t4_enabled());
}

// A slow camera is waited out: a 10 kHz pixel clock (200 us a pair), 2 ms between lines
// and a frame blank of 20 ms.
TEST_P(CameraCapture, ASlowCameraIsWaitedOut) {
  camera({.half_period_cycles = 2'000, .hblank = 20, .vblank = 200, .lines = 2, .bytes_per_line = 4},
         pqrs());
  std::vector<uint8_t> stored;
  EXPECT_EQ(capture(8, &stored), 8);
  EXPECT_EQ(stored[1], 0x10) << "frame 0";
}

// The frame sync falls and stays low, and line valid never rises: the wait for a line
// runs out and the call ends timed out, well within a second of chip time.
TEST_P(CameraCapture, ALineThatNeverComesEndsTheCallTimedOut) {
  camera({.hblank = 1u << 30, .lines = 1, .bytes_per_line = 4}, pqrs());
  b().chip().interrupts().set_enabled(bench::irq::kT4, false);
  const auto buffer = b().new_bytes(std::vector<uint8_t>(8, 0xEE));
  const bench::CallResult r = b().call("ReadCamera", {buffer});
  EXPECT_EQ(r.signed_value(), kTimedOut);
  EXPECT_LT(r.cycles, b().clock().cycles_in_us(1e6));
  EXPECT_EQ(b().bytes_of(buffer), std::vector<uint8_t>(8, 0xEE));
  EXPECT_TRUE(t4_enabled());
}

TEST_P(CameraCapture, WholeSmallFrameFitsAndALargerOneStopsAtTheCapacity) {
  // 160 x 120 two-byte pixels fit exactly; one line more does not.
  for (const unsigned lines : {120u, 121u}) {
    SetUp();
    bench::attach_device(b(), "camera:pclk=1MHz,hblank=4,vblank=8,lines=" + std::to_string(lines));
    std::vector<uint8_t> stored;
    const int64_t n = capture(kCapacity, &stored);
    if (lines == 121) {
      EXPECT_EQ(n, kTooLarge);
      continue;
    }
    ASSERT_EQ(n, kCapacity);
    // RGB565 high byte first on the wire, so low byte first in memory; frame 0.
    for (unsigned y = 0; y < 120; y += 17)
      for (unsigned x = 0; x < 160; x += 13) {
        const uint32_t c = Camera::pattern_colour(x, y, 0);
        const uint32_t v = (c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F);
        const size_t at = 2 * (y * 160 + x);
        EXPECT_EQ(stored[at] | stored[at + 1] << 8, v) << x << "," << y;
      }
  }
}

// A pixel clock at half of SYSCLK under the slow profile: the routine loses bytes and
// misses every 50 ns frame sync pulse, so the capture runs on frame after frame. However
// the bytes come, nothing is stored past the capacity.
TEST_P(CameraCapture, ACameraTooFastForTheLoopStillStopsAtTheCapacity) {
  if (b().engine().name() == "native") GTEST_SKIP() << "the routine's speed is the emulated engine's";
  b().set_timing(bench::TimingProfile::slow());
  camera({.half_period_cycles = 1, .hblank = 8, .vblank = 1, .lines = 4, .bytes_per_line = 320}, pqrs());
  EXPECT_EQ(capture(kCapacity), kTooLarge);
}

MXR_ON_EVERY_ENGINE(CameraCapture);

}  // namespace
}  // namespace mxr::test
