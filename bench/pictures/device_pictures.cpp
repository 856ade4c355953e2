/*
 * Builds Pictures from a surface, an LED chain and a camera capture. Each builder works out the
 * size and copies the data it needs at once, then returns a draw function that runs later on
 * whatever cairo context it is given. Surfaces reach cairo through draw_image, which copies their
 * pixels into a temporary cairo image. camera_order is a separate step for the caller: it puts a
 * stored byte area into the order draw_camera_capture expects.
 */
#include "bench/pictures/device_pictures.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace mxr::pictures {

namespace {

constexpr double kFont = 12;

// A surface as a cairo image, drawn at (x, y) scaled by a whole factor without smoothing.
void draw_image(cairo_t* cr, const bench::Surface& image, double x, double y, int scale) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(image.width()),
                                                  static_cast<int>(image.height()));
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  // cairo chooses the stride, which may be more than four bytes times the width, so rows are
  // addressed through it.
  const int stride = cairo_image_surface_get_stride(s);
  for (uint32_t row = 0; row < image.height(); ++row) {
    auto* line = reinterpret_cast<uint32_t*>(data + row * stride);
    for (uint32_t col = 0; col < image.width(); ++col) line[col] = image.pixels()[row * image.width() + col] & 0xFFFFFF;
  }
  // cairo must be told when pixels are written directly: a flush before the writes and this call
  // after them.
  cairo_surface_mark_dirty(s);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Scaling after the translation leaves x and y in unscaled units, while each image pixel covers
  // scale x scale of them.
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

}  // namespace

Picture draw_surface(const bench::Surface& surface) {
  // The picture may be drawn after the surface has changed or gone, so it keeps its own copy;
  // copies of the picture share that one.
  auto copy = std::make_shared<bench::Surface>(surface);
  return {static_cast<int>(surface.width()), static_cast<int>(surface.height()),
          [copy](cairo_t* cr) { draw_image(cr, *copy, 0, 0, 1); }};
}

Picture draw_led_strip(const bench::LedChain& chain) {
  constexpr double kPitch = 64, kRadius = 22, kRowHeight = 84, kMargin = 16, kLabel = 70;
  constexpr size_t kMostRows = 32;
  const auto& all = chain.latched();
  // Of 40 latches, rows holds the 9th to the 40th, first becomes 8 and the top label reads "latch
  // 9".
  const std::vector<std::vector<uint32_t>> rows(all.end() - std::min(all.size(), kMostRows), all.end());
  const size_t leds = rows.empty() ? 1 : rows.front().size();
  // Eight LEDs give 2 x 16 + 70 + 8 x 64 = 614 pixels; at least one LED's width is kept when there
  // are none.
  const int width = static_cast<int>(2 * kMargin + kLabel + std::max<size_t>(leds, 1) * kPitch);
  const int height = static_cast<int>(2 * kMargin + std::max<size_t>(rows.size(), 1) * kRowHeight);
  const size_t first = all.size() - rows.size();
  return {width, height, [rows, first](cairo_t* cr) {
            set_colour(cr, 0x181818);
            cairo_paint(cr);
            if (rows.empty()) {
              set_colour(cr, 0xC0C0C0);
              text_at(cr, kMargin, kMargin + kRowHeight / 2, kFont, "nothing latched");
              return;
            }
            for (size_t r = 0; r < rows.size(); ++r) {
              const double top = kMargin + r * kRowHeight;
              set_colour(cr, 0xC0C0C0);
              text_at(cr, kMargin, top + kRadius + 6, kFont, "latch " + std::to_string(first + r + 1));
              for (size_t i = 0; i < rows[r].size(); ++i) {
                const double cx = kMargin + kLabel + i * kPitch + kPitch / 2, cy = top + kRadius + 4;
                const uint32_t rgb = bench::LedChain::rgb(rows[r][i]);
                set_colour(cr, rgb);
                // The text drawn before leaves a current point, and without a new path the arc
                // would be joined to it by a line.
                cairo_new_path(cr);
                cairo_arc(cr, cx, cy, kRadius, 0, 6.283185307);
                // The path is kept for the outline below, which makes a black LED visible on the
                // dark ground.
                cairo_fill_preserve(cr);
                set_colour(cr, 0x707070);
                cairo_set_line_width(cr, 1.5);
                cairo_stroke(cr);
                char label[8];
                std::snprintf(label, sizeof label, "#%06X", rgb);
                set_colour(cr, 0xC0C0C0);
                const double w = text_width(cr, kFont - 1, label);
                text_at(cr, cx - w / 2, top + 2 * kRadius + 24, kFont - 1, label);
              }
            }
          }};
}

std::vector<uint8_t> camera_order(std::span<const uint8_t> area) {
  std::vector<uint8_t> bytes(area.begin(), area.end());
  // An odd last byte has no partner and stays in place: 1 2 3 4 5 becomes 2 1 4 3 5.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

Picture draw_camera_capture(const bench::Camera& camera, std::span<const uint8_t> bytes) {
  if (!camera.format()) throw std::invalid_argument("the camera was not told the format of its lines");
  const uint64_t frame = camera.last_frame_shown().value_or(0);
  auto source = std::make_shared<bench::Surface>(*camera.frame_image(frame));
  auto captured = std::make_shared<bench::Surface>(bench::Camera::image_of(bytes, source->width(), *camera.format()));
  constexpr double kMargin = 16, kCaption = 26;
  // Enlarges small images towards 320 pixels: a width of 160 gives 2, a width of 8 gives 40, cut
  // to 16, and a width of 640 gives 0, raised to 1. The inner maximum prevents a division by zero.
  const int scale = std::clamp(320 / static_cast<int>(std::max(source->width(), 1u)), 1, 16);
  const double w = source->width() * scale;
  // The two images may differ in height, so the taller one sets the room for both.
  const double h = std::max(source->height(), captured->height()) * scale;
  const int width = static_cast<int>(3 * kMargin + 2 * w);
  const int height = static_cast<int>(2 * kMargin + kCaption + h);
  const std::string left = "captured: " + std::to_string(bytes.size()) + " bytes";
  const std::string right = "camera: frame " + std::to_string(frame);
  return {width, height, [=](cairo_t* cr) {
            set_colour(cr, 0xF4F4F4);
            cairo_paint(cr);
            set_colour(cr, 0x202020);
            text_at(cr, kMargin, kMargin + 12, kFont, left);
            text_at(cr, 2 * kMargin + w, kMargin + 12, kFont, right);
            draw_image(cr, *captured, kMargin, kMargin + kCaption, scale);
            draw_image(cr, *source, 2 * kMargin + w, kMargin + kCaption, scale);
          }};
}

}  // namespace mxr::pictures
