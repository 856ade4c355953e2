// A picture drawn with cairo and written as a PNG or an SVG file, chosen by the file's
// extension, or kept as PNG bytes in memory.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mxr::pictures {

// A picture: its size in pixels and what draws it.
struct Picture {
  int width, height;
  std::function<void(cairo_t*)> draw;
};

// Whether the name ends in .png or .svg (any case); std::invalid_argument otherwise.
void check_picture_name(const std::string& path);
// Writes the picture; throws std::runtime_error naming the file when it cannot be written.
void write_picture(const Picture& picture, const std::string& path);
std::vector<uint8_t> png_bytes(const Picture& picture);

// Text in the pictures' one font, at a size in pixels, its left end at x on the baseline y;
// returns its width.
double text_at(cairo_t* cr, double x, double y, double size, const std::string& text);
double text_width(cairo_t* cr, double size, const std::string& text);
// A 0xRRGGBB colour as cairo's source.
void set_colour(cairo_t* cr, uint32_t rgb);

}  // namespace mxr::pictures
