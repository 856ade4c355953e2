// ReadCamera into byte areas of exactly the frame's size, placed at each offset in a word
// and fenced: each pair stored swapped, line after line, nothing past the area, for lines
// of 2 to 320 bytes and for the capacity, where a frame one pair larger stops with -2
// and leaves the first 38,400 bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/devices/camera.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::Camera;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kCapacity = 38400;

// The byte at position k of line `line` of frame 0.
uint8_t sent(unsigned line, unsigned k) { return static_cast<uint8_t>(line * 31 + k * 7 + 1); }

class CameraEdges : public OnEngine {
 protected:
  bench::CallRecord capture(unsigned lines, unsigned bytes_per_line, uint32_t area_size, uint32_t misalign) {
    use_pinout(bench::Pinout::Pin44);
    for (const char* p : {"RA0", "RC0", "RC1", "RC2", "RC3", "RC4", "RC5", "RC6", "RC7", "RC8", "RC9"})
      b().set_digital(p, bench::Port::Mode::Input);
    std::vector<bench::Pin*> data;
    for (int i = 0; i < 8; ++i) data.push_back(&b().pin("RC" + std::to_string(i)));
    Camera::Timing t;
    t.lines = lines;
    t.bytes_per_line = bytes_per_line;
    t.hblank = 4;
    t.vblank = 8;
    b().add_device<Camera>(b().clock(), b().pin("RA0"), b().pin("RC8"), b().pin("RC9"), data, t,
                           [bytes_per_line](uint64_t, unsigned line) {
                             Bytes out;
                             for (unsigned k = 0; k < bytes_per_line; ++k) out.push_back(sent(line, k));
                             return out;
                           });
    Value area = Value::area(Bytes(area_size, 0xEE));
    area.misalign = misalign;
    bench::CallOptions apart;
    apart.placement = bench::CallOptions::Placement::Apart;
    return b().call("ReadCamera", {area}, apart);
  }

  // What the area holds after the first n bytes of the frame were stored.
  static Bytes stored(unsigned bytes_per_line, uint32_t n, uint32_t area_size) {
    Bytes out(area_size, 0xEE);
    for (uint32_t i = 0; i < n; ++i) {
      const unsigned line = i / bytes_per_line, k = i % bytes_per_line;
      out[i ^ 1] = sent(line, k);  // pairs swapped
    }
    return out;
  }
};

TEST_P(CameraEdges, FramesFillAreasOfTheirExactSizeAtEveryOffset) {
  struct Case {
    unsigned lines, bytes_per_line;
  };
  for (const Case& c : std::vector<Case>{{1, 2}, {3, 2}, {2, 6}, {5, 10}, {2, 320}}) {
    for (uint32_t misalign = 0; misalign < 4; ++misalign) {
      const uint32_t size = c.lines * c.bytes_per_line;
      const std::string where = std::to_string(c.lines) + " lines of " + std::to_string(c.bytes_per_line) +
                                ", misalign " + std::to_string(misalign);
      const bench::CallRecord r = capture(c.lines, c.bytes_per_line, size, misalign);
      ASSERT_FALSE(r.fault.has_value()) << where << ": " << r.fault->report();
      EXPECT_EQ(r.signed_result(), size) << where;
      ASSERT_EQ(r.changed.size(), 1u) << where;
      EXPECT_EQ(r.changed[0].now.bytes, stored(c.bytes_per_line, size, size)) << where;
    }
  }
}

TEST_P(CameraEdges, TheCapacityIsFilledExactlyAndNotPassed) {
  for (uint32_t misalign : {1u, 2u}) {
    // 120 lines of 320 bytes: the capacity exactly.
    bench::CallRecord r = capture(120, 320, kCapacity, misalign);
    ASSERT_FALSE(r.fault.has_value()) << r.fault->report();
    EXPECT_EQ(r.signed_result(), kCapacity) << misalign;
    ASSERT_EQ(r.changed.size(), 1u);
    EXPECT_EQ(r.changed[0].now.bytes, stored(320, kCapacity, kCapacity)) << misalign;
    // One line of two bytes more: -2, with the first 38,400 bytes stored.
    r = capture(19201, 2, kCapacity, misalign);
    ASSERT_FALSE(r.fault.has_value()) << r.fault->report();
    EXPECT_EQ(r.signed_result(), -2) << misalign;
    ASSERT_EQ(r.changed.size(), 1u);
    EXPECT_EQ(r.changed[0].now.bytes, stored(2, kCapacity, kCapacity)) << misalign;
  }
}

MXR_ON_EVERY_ENGINE(CameraEdges);

}  // namespace
}  // namespace mxr::test
