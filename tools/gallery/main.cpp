// mxr-gallery FILE: draws every graphics primitive by calling the packaged routines on a
// bench (Bench::call, as the host calls them) and writes the display as a PNG image.
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "bench/bench.hpp"
#include "bench/engines/factory.hpp"
#include "bench/host/png_file.hpp"

namespace {

using mxr::Value;
using mxr::bench::Bench;

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xE03030, kGreen = 0x30B040, kBlue = 0x3050E0,
                   kYellow = 0xF0C020, kPurple = 0x9040C0, kGrey = 0x808080;

// A call that stops leaves the picture unfinished: it fails the gallery.
void call(Bench& b, const char* routine, const std::vector<Value>& values) {
  const auto r = b.call(routine, values);
  if (r.fault) throw std::runtime_error(r.fault->report());
}

void call(Bench& b, const char* routine, std::initializer_list<int64_t> ints) {
  std::vector<Value> values;
  for (int64_t v : ints) values.push_back(Value::integer(v));
  call(b, routine, values);
}

void fbezier(Bench& b, std::initializer_list<float> points, int64_t colour) {
  std::vector<Value> values;
  for (float f : points) values.push_back(Value::real(f));
  values.push_back(Value::integer(colour));
  call(b, "fbezier", values);
}

// One image, in panels left to right and top to bottom.
void draw_gallery(Bench& b) {
  // Triangles: filled and outlined, filled only, outlined only; a batch of four.
  call(b, "triangle", {20, 100, 70, 20, 110, 90, 0, kRed});
  call(b, "triangle", {130, 100, 150, 25, 200, 70, kBlue, kBlue});
  call(b, "triangle", {220, 30, 300, 50, 240, 105, kGreen, -1});
  call(b, "triangles",
       {Value::integer(4), Value::ints({320, 360, 400, 440}), Value::ints({100, 30, 100, 30}),
        Value::ints({340, 380, 420, 460}), Value::ints({30, 100, 30, 100}), Value::ints({360, 400, 440, 470}),
        Value::ints({100, 30, 100, 60}), Value::ints({kRed, kGreen, kBlue, kYellow})});

  // Ellipses: outlined, filled with an outline, a filled circle, a flat one.
  call(b, "Ellipse", {60, 170, 45, 28, kPurple, -1});
  call(b, "Ellipse", {170, 170, 50, 30, 0, kYellow});
  call(b, "Ellipse", {265, 170, 32, 32, kGreen, kGreen});
  call(b, "Ellipse", {330, 170, 4, 40, kBlue, -1});

  // Bezier curves: integer control points and float ones.
  call(b, "bezier", {370, 210, 390, 110, 450, 230, 470, 130, kRed});
  call(b, "bezier", {380, 200, 480, 140, 360, 140, 460, 200, kBlue});
  fbezier(b, {20.5f, 300.f, 60.f, 215.f, 110.5f, 325.f, 150.f, 235.f}, kPurple);

  // Wide anti-aliased lines at several angles and widths: dark cores, edges fading to
  // the background.
  const int64_t cx = 300, cy = 265;
  const int64_t ends[][2] = {{120, 0}, {110, 45}, {85, 85}, {45, 110}, {0, 55}};
  int64_t width = 1;
  for (const auto& e : ends) {
    call(b, "WideBlackLine",
         {cx - 120, cy + 40, cx - 120 + e[0], cy + 40 - e[1], width, kWhite, 0, 0, 0});
    width += 2;
  }
  call(b, "WideBlackLine", {335, 298, 375, 238, 6, kWhite, 0, 0, 0});
  call(b, "WideBlackLine", {390, 298, 470, 250, 3, kWhite, 0, 0, 0});
  call(b, "WideBlackLine", {330, 312, 470, 312, 2, kGrey, kGrey, 0, 0});  // one colour
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mxr-gallery FILE.png\n");
    return 2;
  }
  // The shipped code: the package's machine code on the emulated engine.
  auto engine = mxr::bench::make_engine("emulated");
  try {
    Bench b(mxr::bench::Pinout::Pin28, std::move(engine));
    b.host().set_resolution(480, 320);
    b.host().surface().clear(kWhite);
    draw_gallery(b);
    mxr::bench::write_png(b.host().surface(), argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxr-gallery: %s\n", e.what());
    return 1;
  }
  std::printf("gallery: %s, drawn on the emulated engine\n", argv[1]);
  return 0;
}
