// The host's drawing surface: fills, lines, clipping, and the PNG image of it.
#include "bench/host/surface.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "bench/host/png_file.hpp"

namespace mxr::bench {
namespace {

std::string lit(Surface& s) {  // the surface as rows of '#' and '.'
  std::string out;
  for (int32_t y = 0; y < static_cast<int32_t>(s.height()); ++y) {
    for (int32_t x = 0; x < static_cast<int32_t>(s.width()); ++x) out += s.pixel(x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST(Surface, FillsCornersInclusiveInEitherOrderAndClips) {
  Surface s(6, 4);
  s.fill(4, 2, 1, 1, 0x123456);
  EXPECT_EQ(lit(s), "......\n.####.\n.####.\n......\n");
  EXPECT_EQ(s.pixel(1, 1), 0x123456u);
  s.clear();
  s.fill(3, 3, 3, 3, 1);  // equal corners: one pixel
  s.fill(-5, -5, 0, 0, 1);
  s.fill(5, INT_MIN, INT_MAX, 0, 1);
  EXPECT_EQ(lit(s), "#....#\n......\n......\n...#..\n");
  s.fill(1, 1, 1, 1, 0xFF00FF00);  // 24-bit colour: the top byte is dropped
  EXPECT_EQ(s.pixel(1, 1), 0x00FF00u);
}

TEST(Surface, LinesAreBresenhamBetweenTheEndsInclusive) {
  Surface s(7, 4);
  s.line(0, 0, 6, 3, 1, 1);  // ties move away from the start
  s.line(6, 0, 6, 0, 1, 1);  // one point
  EXPECT_EQ(lit(s), "#.....#\n.##....\n...##..\n.....##\n");
  Surface t(7, 4);
  t.line(6, 3, 0, 0, 1, 1);
  t.line(0, 3, 1, 0, 1, 1);  // steep
  EXPECT_EQ(lit(t), "##.....\n.###...\n#...##.\n#.....#\n");
}

TEST(Surface, OffScreenLinesAreClippedWithoutWalkingThem) {
  Surface s(8, 8);
  s.line(INT_MIN, INT_MIN, INT_MIN + 5, INT_MAX, 1, 1);  // wholly off the left edge
  s.line(-2000000000, 3, 2000000000, 3, 1, 1);           // across: the visible part
  std::string expected(8 * 9, '.');
  for (int y = 0; y < 8; ++y) expected[y * 9 + 8] = '\n';
  for (int x = 0; x < 8; ++x) expected[3 * 9 + x] = '#';
  EXPECT_EQ(lit(s), expected);
}

TEST(Surface, WritesAnRgbPng) {
  Surface s(3, 2);
  s.set_pixel(0, 0, 0xFF0000);
  s.set_pixel(1, 0, 0x00FF00);
  s.set_pixel(2, 1, 0x0000FF);
  const std::string path = testing::TempDir() + "surface_test_" + std::to_string(getpid()) + ".png";
  write_png(s, path);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(rgb, (std::vector<png_byte>{255, 0, 0, 0, 255, 0, 0, 0, 0,  //
                                        0, 0, 0, 0, 0, 0, 0, 0, 255}));
  std::remove(path.c_str());

  EXPECT_THROW(write_png(s, "/nonexistent-dir/x.png"), std::runtime_error);
}

}  // namespace
}  // namespace mxr::bench
