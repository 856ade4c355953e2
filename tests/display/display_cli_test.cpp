// The display and camera devices from the command line: a bitmap on a panel saved as a
// PNG, an image captured from a camera, and settings that are refused.
#include <gtest/gtest.h>

#include <string>

#include "bench/host/png_file.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/sigrok.hpp"

namespace mxr::test {
namespace {

// The tests here run the built tool as a command and judge it by its exit status, its printed text
// and, for the panel, the PNG it leaves behind. This helper puts the program path and one space in
// front, so a test spells out only the arguments.
CliRun mxr(const std::string& args) { return run_command(std::string(MXR_CLI) + " " + args); }

TEST(DisplayCli, BitmapLandsOnThePanelThatPngSaves) {
  const std::string png = temp_path("panel.png");
  // The bitmap is four RGB565 values, high byte first, for a 2 x 2 window at column 10, page 20.
  // Argument 17 goes with dc=RB8 and 16 with cs=RB7.
  const CliRun r = mxr("call DisplayBitmap 17 16 b:F800001F07E0FFFF 10 20 2 2 --device dcs-spi:cs=RB7,dc=RB8,width=40,height=30 --png " + png);
  ASSERT_EQ(r.status, 0) << r.out;
  // The window opening takes 11 bytes (three commands and eight parameter bytes) and four pixels
  // take 8 more, which makes 19.
  EXPECT_NE(r.out.find("dcs-spi: 19 bytes taken, window columns 10-11, pages 20-21, 4 pixels written"), std::string::npos)
      << r.out;
  const bench::Surface panel = bench::read_png(png);
  ASSERT_EQ(panel.width(), 40u);
  ASSERT_EQ(panel.height(), 30u);
  // Pixels run along a row before moving down: F800 and 001F fill page 20, then 07E0 and FFFF fill
  // page 21.
  EXPECT_EQ(panel.pixel(10, 20), 0xFF0000u);
  EXPECT_EQ(panel.pixel(11, 20), 0x0000FFu);
  EXPECT_EQ(panel.pixel(10, 21), 0x00FF00u);
  EXPECT_EQ(panel.pixel(11, 21), 0xFFFFFFu);
  EXPECT_EQ(panel.pixel(0, 0), 0u);
}

TEST(DisplayCli, CameraImageIsCapturedPairBySwappedPair) {
  bench::Surface image(2, 2);
  image.set_pixel(0, 0, 0xFF0000);
  image.set_pixel(1, 0, 0x00FF00);
  image.set_pixel(0, 1, 0x0000FF);
  image.set_pixel(1, 1, 0xFFFFFF);
  const std::string png = temp_path("camera.png");
  bench::write_png(image, png);
  for (const char* engine : {"emulated", "native"}) {
    const CliRun r = mxr(std::string("call ReadCamera z:8 --pin44 --engine ") + engine + " --device camera:image=" + png);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("result: 8 "), std::string::npos) << r.out;
    // In RGB565 the four pixels are F800, 07E0, 001F and FFFF. They are sent high byte first and
    // each pair is stored swapped, so F8 00 becomes 00 F8.
    EXPECT_NE(r.out.find("C: b:00F8E0071F00FFFF"), std::string::npos) << r.out;
  }
}

TEST(DisplayCli, BadSettingsAreRefusedBeforeTheCall) {
  for (const char* args : {"call defineregion 1 1 1 1 --device dcs-bus",  // no port C on the 28-pin chip
                           "call ReadCamera z:8 --pin44 --device camera:format=bgr",
                           "call ReadCamera z:8 --pin44 --device camera:image=/nonexistent.png",
                           "call ReadCamera z:8 --pin44 --device camera:image=x.png,width=4",
                           "call DisplayBitmap 17 16 b:F800 0 0 1 1 --device dcs-spi:cs=RB7,dc=RB7",
                           "call DisplayBitmap 17 16 b:F800 0 0 1 1 --device dcs-spi:cs=RB14,dc=RB8",
                           "call DisplayBitmap 17 16 b:F800 0 0 1 1 --device dcs-spi:cs=RB7,dc=RB8,sck=fast",
                           "call SetRegion 0 0 1 1 --option LCD_XX=1", "call SetRegion 0 0 1 1 --option LCD_CS=200",
                           "call defineregion 0 0 1 1 --pin44 --resolution 320by240"}) {
    const CliRun r = mxr(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    // With a start position of 0, rfind can match only at the very beginning, so the message must
    // open the output.
    EXPECT_EQ(r.out.rfind("mxr: ", 0), 0u) << args << "\n" << r.out;
  }
}

}  // namespace
}  // namespace mxr::test
