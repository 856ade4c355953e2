// Timing diagrams and device pictures, checked against what the trace and the devices
// recorded rather than against pixels: the spans a diagram draws are the devices' own
// records at the trace's edges, and a captured frame is drawn as the image it holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/devices/camera.hpp"
#include "bench/setup/device_catalog.hpp"
#include "bench/devices/dcs_display.hpp"
#include "bench/devices/dht11_sensor.hpp"
#include "bench/devices/led_chain.hpp"
#include "bench/devices/nec_sender.hpp"
#include "bench/devices/ps2_device.hpp"
#include "bench/devices/spi_receiver.hpp"
#include "bench/pictures/device_pictures.hpp"
#include "bench/pictures/timing_diagram.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::DecodedItem;
using mxr::Value;
using pictures::TimingDiagram;

// Runs routines against simulated devices and compares the diagram laid out afterwards with what
// those devices recorded. A test attaches its devices, starts the trace, runs the routine and only
// then asks for a diagram, which draws on the bench's trace, the attached devices and the clock.
// The helpers find lanes and rows by label and reduce them to texts or edge cycles that can be
// compared directly.
class Pictures : public OnEngine {
 protected:
  template <class D>
  D& attach(const std::string& text) {
    // The cast is to a reference, so a text that describes another type of device throws
    // std::bad_cast instead of giving null.
    auto& d = dynamic_cast<D&>(bench::attach_device(b(), text));
    // Only the address is kept, for diagram() to pass on; the list has to be emptied when the
    // bench is replaced.
    devices.push_back(&d);
    return d;
  }
  // Runs the host's call procedure: from when the devices are ready to when they settle.
  void run(const std::string& routine, const std::vector<Value>& values) {
    const bench::CallRecord r = b().call(routine, values);
    // A fatal assertion in a helper leaves only the helper: the test is marked failed but carries
    // on after run().
    ASSERT_FALSE(r.fault) << r.fault->report();
  }
  // An empty window asks for the whole trace. The trace is dereferenced, so start_trace() must
  // have been called on the current bench.
  TimingDiagram diagram(const pictures::TimeWindow& window = {}) {
    return pictures::lay_out_timing(*b().trace(), devices, b().clock().now(), b().clock().sysclk_hz(), window);
  }
  static const TimingDiagram::Lane& lane(const TimingDiagram& d, const std::string& label) {
    for (const auto& l : d.lanes)
      if (l.label == label) return l;
    // Throwing with the label makes a renamed or absent lane fail by name rather than as an
    // unexplained mismatch.
    throw std::runtime_error("no lane " + label);
  }
  static const TimingDiagram::Row& row(const TimingDiagram& d, const std::string& label) {
    for (const auto& r : d.rows)
      if (r.label == label) return r;
    throw std::runtime_error("no row " + label);
  }
  static std::vector<std::string> texts(const TimingDiagram::Lane& l) {
    std::vector<std::string> t;
    for (const auto& item : l.items) t.push_back(item.text);
    return t;
  }
  // The cycles of a row's edges to one level.
  static std::vector<uint64_t> edges_to(const TimingDiagram::Row& r, bool level) {
    std::vector<uint64_t> cycles;
    // An edge's level is the one the line takes at that cycle, so true selects rising edges and
    // false falling ones.
    for (const auto& e : r.edges)
      if (e.level == level) cycles.push_back(e.cycle);
    return cycles;
  }
  std::vector<const bench::Device*> devices;
};

// The digits are a minimum width filled with zeros, and the prefix comes before them: 0x01 with
// two digits gives "01", and 0x2C with prefix "C" gives "C2C".
std::string hex(uint32_t v, int digits, const char* prefix = "") {
  char text[16];
  std::snprintf(text, sizeof text, "%s%0*X", prefix, digits, v);
  return text;
}

TEST_P(Pictures, PulsesDiagramShowsTheChainsBitsAndColoursAtTheLinesEdges) {
  auto& chain = attach<bench::LedChain>("leds:pin=RB5,count=2");
  b().start_trace();
  // The byte area holds 24 bytes for each LED, one LED being 24 bits: 48 for the two here.
  run("Pulses", {Value::integer(2), Value::integer(1), Value::integer(5), Value::ints({0x800001, 0x00FF00}),
                 Value::area(std::vector<uint8_t>(48))});
  const TimingDiagram d = diagram();
  ASSERT_EQ(chain.latched().size(), 1u);
  std::vector<std::string> colours;
  // The latched words are in the order sent, green first, while the labels are red, green, blue,
  // hence the conversion before formatting.
  for (uint32_t v : chain.latched()[0]) colours.push_back(hex(bench::LedChain::rgb(v), 6, "#"));
  // The latch is an item of its own, after the colours it makes visible.
  colours.push_back("latch");
  EXPECT_EQ(texts(lane(d, "leds colours")), colours);
  EXPECT_EQ(colours[0], "#008001");  // sent green first: 0x80 green, 0x00 red, 0x01 blue

  // Each bit spans one pulse: from its rising edge on the pin to the next.
  const auto& bits = lane(d, "leds bits").items;
  const auto rises = edges_to(row(d, "RB5 din"), true);
  ASSERT_EQ(bits.size(), 48u);
  ASSERT_EQ(rises.size(), 48u);
  for (size_t i = 0; i < bits.size(); ++i) {
    EXPECT_EQ(bits[i].begin, rises[i]) << i;
    // The last bit has no following rise to end at, so only its beginning is checked.
    if (i + 1 < bits.size()) {
      EXPECT_EQ(bits[i].end, rises[i + 1]) << i;
    }
  }
  // With 24 bits to a LED, item 23 is the last bit of the first colour and item 24 the first bit
  // of the second.
  EXPECT_EQ(bits[23].text, "1");  // 0x800001 ends in a 1, 0x00FF00 begins with 8 zeros
  EXPECT_EQ(bits[24].text, "0");
}

TEST_P(Pictures, SspiDiagramShowsTheReceiversBytesFromItsSamplingEdges) {
  auto& receiver = attach<bench::SpiReceiver>("spi:clk=RB6,data=RB5,mode=0");
  b().start_trace();
  // The pin numbers 5 and 6 have to agree with RB5 for data and RB6 for the clock in the device's
  // text, or the receiver would listen on other lines.
  run("sspi", {Value::integer(1), Value::integer(1), Value::integer(5), Value::integer(1), Value::integer(6),
               Value::counted({0x01, 0xA5})});
  const TimingDiagram d = diagram();
  std::vector<std::string> bytes;
  for (uint8_t v : receiver.bytes()) bytes.push_back(hex(v, 2));
  // The fixed list proves that the intended bytes went out; the comparison after it proves that
  // the lane repeats the receiver's own record.
  EXPECT_EQ(texts(lane(d, "spi bytes")), (std::vector<std::string>{"01", "A5"}));
  EXPECT_EQ(texts(lane(d, "spi bytes")), bytes);
  const auto& bits = lane(d, "spi bits").items;
  // In mode 0 the clock idles low, so rise i and fall i bound the same high pulse.
  const auto rises = edges_to(row(d, "RB6 clk"), true), falls = edges_to(row(d, "RB6 clk"), false);
  // Two bytes of eight bits each.
  ASSERT_EQ(bits.size(), 16u);
  for (size_t i = 0; i < bits.size(); ++i) {  // mode 0: sampled while the clock is high
    EXPECT_EQ(bits[i].begin, rises[i]) << i;
    EXPECT_EQ(bits[i].end, falls[i]) << i;
    EXPECT_EQ(bits[i].text, receiver.bits()[i] ? "1" : "0") << i;
  }
}

TEST_P(Pictures, DisplayBitmapDiagramShowsTheControllersBytesAndCommands) {
  auto& display = attach<bench::SpiDcsDisplay>("dcs-spi:cs=RB7,dc=RB8");
  b().start_trace();
  // The area holds 2 x 2 pixels of two bytes each, eight bytes in all, to be placed at column 10
  // and row 20.
  run("DisplayBitmap", {Value::integer(17), Value::integer(16), Value::area({0xF8, 0x00, 0x00, 0x1F, 0x07, 0xE0, 0xFF, 0xFF}),
                        Value::integer(10), Value::integer(20), Value::integer(2), Value::integer(2)});
  const TimingDiagram d = diagram();
  const auto& c = display.controller();
  std::vector<std::string> bytes;
  // The C marks a command byte, which keeps it apart from a data byte of the same value.
  for (const auto& byte : c.bytes()) bytes.push_back(hex(byte.value, 2, byte.command ? "C" : ""));
  EXPECT_EQ(texts(lane(d, "dcs-spi bytes")), bytes);
  EXPECT_EQ(texts(lane(d, "dcs-spi commands")),
            (std::vector<std::string>{"columns " + std::to_string(c.column_start()) + "-" + std::to_string(c.column_end()),
                                      "pages " + std::to_string(c.page_start()) + "-" + std::to_string(c.page_end()),
                                      "write " + std::to_string(c.pixels_written()) + " px"}));
  // The range includes both ends: starting at 10 with a width of 2, it ends at 10 + 2 - 1 = 11.
  EXPECT_EQ(texts(lane(d, "dcs-spi commands"))[0], "columns 10-11");
  // A command runs from its byte's first clock to its last parameter's last.
  const auto& commands = lane(d, "dcs-spi commands").items;
  const auto& all = lane(d, "dcs-spi bytes").items;
  EXPECT_EQ(commands[0].begin, all[0].begin);
  // Setting the columns takes one command byte and two 16-bit bounds, five bytes in all, so its
  // last parameter is item 4.
  EXPECT_EQ(commands[0].end, all[4].end);
  // The pixel data counts as the write command's parameters, which stretches that command to the
  // last byte on the bus.
  EXPECT_EQ(commands[2].end, all.back().end);
  // Every bit costs one rise and one fall, so a byte makes 16 edges; the five bytes that set the
  // columns account for 80. An extra or lost clock pulse anywhere breaks the equality.
  EXPECT_EQ(row(d, "RB14 clk").edges.size(), 2 * 8 * c.bytes().size());
}

TEST_P(Pictures, NecDiagramShowsTheFramesBytesAsSentFromTheMarksEdges) {
  auto& sender = attach<bench::NecSender>("nec:pin=RB5,address=4,command=8");
  b().start_trace();
  run("NECreceive", {Value::integer(1), Value::integer(5)});
  const TimingDiagram d = diagram();
  std::vector<std::string> sent;
  // The expected bytes come from the sender's options, in sending order. NEC follows the address
  // and the command each with a complement, which gives four bytes and the 32 bits checked below.
  for (uint8_t v : sender.options().bytes) sent.push_back(hex(v, 2));
  EXPECT_EQ(texts(lane(d, "nec bytes")), sent);
  EXPECT_EQ(texts(lane(d, "nec frames")), (std::vector<std::string>{"leader", "stop"}));
  // A mark pulls the line low: the leader and each bit begin at a falling edge.
  const auto falls = edges_to(row(d, "RB5 ir"), false);
  const auto& bits = lane(d, "nec bits").items;
  ASSERT_EQ(bits.size(), 32u);
  ASSERT_EQ(falls.size(), 34u);  // the leader, 32 bits, the stop mark
  EXPECT_EQ(lane(d, "nec frames").items[0].begin, falls[0]);
  // Fall 0 belongs to the leader, so bit i begins at fall i + 1: bit 31 at fall 32, leaving fall
  // 33 to the stop mark.
  for (size_t i = 0; i < bits.size(); ++i) EXPECT_EQ(bits[i].begin, falls[i + 1]) << i;
}

TEST_P(Pictures, Ps2DiagramShowsEachFrameSentAndAWrongParity) {
  for (const char* parity : {"", ",parity=wrong"}) {
    // Each pass gets a bench of its own, so the second device does not share its pins with the
    // first.
    bench_ = make_bench();
    // The pointers refer to devices of the replaced bench and must be gone before the next diagram
    // is laid out.
    devices.clear();
    // The text E075 stands for two bytes, E0 and 75, and the second pass adds the wrong parity to
    // the same setup.
    auto& device = attach<bench::Ps2Device>(std::string("ps2:clk=RB8,data=RB7,bytes=E075") + parity);
    b().start_trace();
    run("ps2", {Value::counted({0, 0, 0}), Value::integer(10), Value::integer(40), Value::integer(1),
                Value::integer(7), Value::integer(1), Value::integer(8)});
    const auto& frames = lane(diagram(), "ps2 frames").items;
    ASSERT_EQ(frames.size(), device.sent().size());
    for (size_t i = 0; i < frames.size(); ++i) {
      const auto& sent = device.sent()[i];
      EXPECT_EQ(frames[i].text, hex(sent.byte, 2) + (*parity ? " parity!" : ""));
      EXPECT_EQ(frames[i].begin, sent.first_cycle);
      EXPECT_EQ(frames[i].end, sent.last_cycle);
    }
  }
}

TEST_P(Pictures, Dht11DiagramShowsTheStartSignalAndTheAnswersBytes) {
  auto& sensor = attach<bench::Dht11Sensor>("dht11:pin=RB5,humidity=45,temperature=23");
  b().start_trace();
  run("dht11conv", {Value::integer(1), Value::integer(5), Value::ints(std::vector<int64_t>(41, 0))});
  const TimingDiagram d = diagram();
  std::vector<std::string> bytes;
  // The lane is held against the bytes the sensor sent, not against what the routine stored in its
  // array.
  for (uint8_t v : sensor.bytes()) bytes.push_back(hex(v, 2));
  EXPECT_EQ(texts(lane(d, "dht11 bytes")), bytes);
  EXPECT_EQ(texts(lane(d, "dht11 frames")), (std::vector<std::string>{"start", "response"}));
  // The host's start signal runs from the line's first fall to its release; each bit
  // begins with the sensor pulling the line low.
  const auto falls = edges_to(row(d, "RB5 sda"), false), rises = edges_to(row(d, "RB5 sda"), true);
  const auto& frames = lane(d, "dht11 frames").items;
  // The host acts first on this line, so its first fall and first rise enclose the start signal.
  EXPECT_EQ(frames[0].begin, falls[0]);
  EXPECT_EQ(frames[0].end, rises[0]);
  const auto& bits = lane(d, "dht11 bits").items;
  ASSERT_EQ(bits.size(), 40u);
  // A minimum is enough, because the loop reads falls 2 to 41; further falls after the last bit
  // are allowed.
  ASSERT_GE(falls.size(), 42u);  // the start signal, the response, 40 bits
  // Falls 0 and 1 are the start signal and the response, so bit i begins at fall i + 2.
  for (size_t i = 0; i < bits.size(); ++i) EXPECT_EQ(bits[i].begin, falls[i + 2]) << i;
}

TEST_P(Pictures, AWindowShowsTheLevelsAndItemsInsideIt) {
  attach<bench::SpiReceiver>("spi:clk=RB6,data=RB5,mode=0");
  b().start_trace();
  run("sspi", {Value::integer(1), Value::integer(1), Value::integer(5), Value::integer(1), Value::integer(6),
               Value::counted({0x01, 0xA5})});
  const TimingDiagram whole = diagram();
  const auto& second = lane(whole, "spi bytes").items[1];  // A5
  // Starting 0.01 microseconds after the byte begins leaves 01 outside and cuts off A5's own
  // start. The byte must still be listed, since an item that overlaps the window is kept.
  const double from = whole.us(second.begin) + 0.01, to = whole.us(second.end) + 1;
  const TimingDiagram part = diagram({from, to});
  EXPECT_EQ(texts(lane(part, "spi bytes")), (std::vector<std::string>{"A5"}));
  // The data line stands at A5's first bit (1) at the window's start, as the trace had it.
  EXPECT_TRUE(row(part, "RB5 data").start_level);
  for (const auto& r : part.rows)
    for (const auto& e : r.edges) {
      // An edge exactly at the window's beginning is already part of the row's start level, so
      // listing it too would count it twice; one exactly at the end still belongs to the window.
      EXPECT_GT(e.cycle, part.begin);
      EXPECT_LE(e.cycle, part.end);
    }
  // A window that starts 5 microseconds after the trace has ended holds nothing to draw and is
  // refused, not drawn empty.
  EXPECT_THROW(diagram({whole.us(whole.end) + 5, {}}), std::invalid_argument);
}

TEST(PictureWindows, WindowTextIsStartColonEndInMicroseconds) {
  const auto w = pictures::parse_time_window("12.5:40");
  EXPECT_EQ(w.start_us, 12.5);
  EXPECT_EQ(w.end_us, 40);
  // A side left out stays unset and is not read as zero, so "from the beginning" and "to the end"
  // remain distinct from given times.
  EXPECT_FALSE(pictures::parse_time_window(":40").start_us);
  EXPECT_FALSE(pictures::parse_time_window("5:").end_us);
  // In turn: no colon, an end before the start, an empty span, a negative start, a word for a
  // number, text after the number, and an infinite end.
  for (const char* bad : {"40", "40:12", "5:5", "-1:4", "a:4", "1:4us", "1:inf"})
    EXPECT_THROW(pictures::parse_time_window(bad), std::invalid_argument) << bad;
}

TEST_P(Pictures, DiagramsAreWrittenAsPngOrSvgByTheirName) {
  attach<bench::LedChain>("leds:pin=RB5,count=1");
  b().start_trace();
  run("Pulses", {Value::integer(1), Value::integer(1), Value::integer(5), Value::ints({0x123456}), Value::area(std::vector<uint8_t>(24))});
  const auto picture = pictures::draw_timing_diagram(diagram());
  // The engine's name in the folder keeps runs on different engines from writing to and removing
  // each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("mxr-pictures-" + GetParam().name);
  std::filesystem::create_directories(dir);
  const auto first_bytes = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Eight bytes is the length of the PNG signature. The string starts out filled with zeros, so
    // a shorter file compares unequal instead of leaving the length to chance.
    std::string s(8, '\0');
    in.read(s.data(), 8);
    return s;
  };
  pictures::write_picture(picture, (dir / "d.png").string());
  EXPECT_EQ(first_bytes(dir / "d.png"), "\x89PNG\r\n\x1a\n");
  // The ending is matched without regard to case, so SVG selects the same writer as svg.
  pictures::write_picture(picture, (dir / "d.SVG").string());
  EXPECT_EQ(first_bytes(dir / "d.SVG").substr(0, 5), "<?xml");
  // The file holds exactly as many bytes as the in-memory encoding of the same picture.
  EXPECT_EQ(pictures::png_bytes(picture).size(), std::filesystem::file_size(dir / "d.png"));
  // An unknown ending is the caller's mistake and throws invalid_argument. A missing folder,
  // below, is a failure to write and throws runtime_error for both formats; the folder is not
  // created.
  EXPECT_THROW(pictures::write_picture(picture, (dir / "d.jpg").string()), std::invalid_argument);
  EXPECT_THROW(pictures::write_picture(picture, (dir / "no" / "d.png").string()), std::runtime_error);
  EXPECT_THROW(pictures::write_picture(picture, (dir / "no" / "d.svg").string()), std::runtime_error);
  std::filesystem::remove_all(dir);
}

// A camera's lines decode back to the image they came from: exactly for RGB565 (the
// image in RGB565 steps), within YUV 4:2:2's rounding for the other.
TEST(CameraImages, BytesInEachFormatDecodeToTheImageTheyHold) {
  bench::Surface image(4, 2);
  const uint32_t colours[] = {0xF80000, 0x00FC00, 0x0000F8, 0xFFFFFF, 0x000000, 0x840810, 0x7BEF7B, 0x203040};
  // Index i goes to column i % 4 and row i / 4, so colour 5 lands at (1, 1); the comparison below
  // uses the same mapping.
  for (int i = 0; i < 8; ++i) image.set_pixel(i % 4, i / 4, colours[i]);
  using F = bench::Camera::Format;
  for (F format : {F::Rgb565, F::Rgb565Low, F::Yuv422}) {
    std::vector<uint8_t> bytes;
    for (unsigned row = 0; row < 2; ++row) {
      // Lines are encoded one at a time and joined from the top row down, the order in which the
      // decoder takes them.
      const auto line = bench::Camera::line_of(image, row, format);
      bytes.insert(bytes.end(), line.begin(), line.end());
    }
    // Only the width is passed; the height follows from the byte count: 16 bytes at two a pixel
    // are 8 pixels, which makes 2 rows of 4.
    const bench::Surface back = bench::Camera::image_of(bytes, 4, format);
    ASSERT_EQ(back.width(), 4u);
    ASSERT_EQ(back.height(), 2u);
    if (format == F::Yuv422) {
      // Two pixels share U and V: a pair of one colour comes back within rounding.
      const uint32_t got = back.pixel(3, 0), want = 0xFFFFFF;
      for (int shift : {0, 8, 16}) EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 40);
      continue;
    }
    for (int i = 0; i < 8; ++i) {
      const uint32_t c = colours[i];
      // Keeps the top 5, 6 and 5 bits of red, green and blue. They are widened again by repeating
      // their high bits at the bottom: red 0x84 becomes 0x10 and returns as 0x80 | 0x04 = 0x84,
      // while 0xF8 becomes 0x1F and returns as 0xFF.
      const uint32_t r = (c >> 19) & 0x1F, g = (c >> 10) & 0x3F, bl = (c >> 3) & 0x1F;
      EXPECT_EQ(back.pixel(i % 4, i / 4), (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (bl << 3 | bl >> 2))
          << int(format) << " pixel " << i;
    }
  }
}

TEST_P(Pictures, ReadCamerasAreaHoldsTheFrameTheCameraShowed) {
  use_pinout(bench::Pinout::Pin44);
  auto& camera = attach<bench::Camera>("camera:width=8,height=4");  // the test pattern, rgb565
  // Two bytes for each of the 8 x 4 pixels make 64, the same number the routine returns.
  const auto area = b().new_zeroed(8 * 4 * 2);
  EXPECT_EQ(b().call("ReadCamera", {area}).signed_value(), 64);
  // The frame number is optional and is dereferenced below, so a camera that has shown no frame
  // must stop the test here.
  ASSERT_TRUE(camera.last_frame_shown());
  // The area's bytes are first put into the camera's order, since the decoder expects them as the
  // camera sent them. The format is taken from the camera, so both sides of the comparison use the
  // same one.
  const auto captured = bench::Camera::image_of(pictures::camera_order(b().bytes_of(area)), 8, *camera.format());
  const auto shown = camera.frame_image(*camera.last_frame_shown());
  ASSERT_TRUE(shown);
  EXPECT_EQ(captured.pixels(), shown->pixels());
  // The next frame differs, so the equality above also proves which frame was captured, not merely
  // that some pattern arrived.
  EXPECT_NE(captured.pixels(), camera.frame_image(*camera.last_frame_shown() + 1)->pixels());  // the pattern moves
  EXPECT_NO_THROW(pictures::png_bytes(pictures::draw_camera_capture(camera, pictures::camera_order(b().bytes_of(area)))));
}

// Parameterised tests run only once instantiated; this supplies the engines, whose names the tests
// read through GetParam(). The plain TEST cases run once and need no engine.
MXR_ON_EVERY_ENGINE(Pictures);

}  // namespace
}  // namespace mxr::test
