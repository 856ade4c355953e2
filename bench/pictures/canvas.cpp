/*
 * Renders a Picture by handing its draw function a cairo context, then saves the result as SVG, as
 * PNG, or as PNG bytes in memory. write_picture takes the format from the path's last four
 * characters, and both it and png_bytes draw through paint, which turns a cairo failure into an
 * exception. The text and colour helpers change the context's font or source and leave it changed.
 */
#include "bench/pictures/canvas.hpp"

#include <cairo-svg.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace mxr::pictures {

namespace {

enum class Kind { Png, Svg };

// A.PNG gives Png; a path shorter than four characters counts as having no extension and throws
// like an unknown one.
Kind kind_of(const std::string& path) {
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".png") return Kind::Png;
  if (ext == ".svg") return Kind::Svg;
  throw std::invalid_argument(path + ": a picture is written as FILE.png or FILE.svg");
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

void paint(cairo_surface_t* surface, const Picture& picture) {
  cairo_t* cr = cairo_create(surface);
  picture.draw(cr);
  // A cairo context keeps its first error and ignores later drawing, so one check after the whole
  // picture covers every call. It also catches a surface that could not be created.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("drawing failed: ") +
                                                               cairo_status_to_string(status));
}

}  // namespace

void check_picture_name(const std::string& path) { kind_of(path); }

void write_picture(const Picture& picture, const std::string& path) {
  const int width = picture.width, height = picture.height;
  const Kind kind = kind_of(path);
  if (kind == Kind::Svg) {
    SurfacePtr surface(cairo_svg_surface_create(path.c_str(), width, height), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + path);
    paint(surface.get(), picture);
    // Finishing writes out the rest of the SVG, so the status is checked again afterwards for
    // write errors.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(cairo_surface_status(surface.get())));
    return;
  }
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
  paint(surface.get(), picture);
  if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> png_bytes(const Picture& picture) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height),
                     cairo_surface_destroy);
  paint(surface.get(), picture);
  std::vector<uint8_t> bytes;
  // cairo may call this many times, each with the next piece of the PNG; capturing nothing lets it
  // convert to the C function pointer cairo takes.
  const auto append = [](void* out, const unsigned char* data, unsigned int n) {
    auto* v = static_cast<std::vector<uint8_t>*>(out);
    v->insert(v->end(), data, data + n);
    return CAIRO_STATUS_SUCCESS;
  };
  if (cairo_surface_write_to_png_stream(surface.get(), append, &bytes) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot make the PNG image");
  return bytes;
}

double text_width(cairo_t* cr, double size, const std::string& text) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

double text_at(cairo_t* cr, double x, double y, double size, const std::string& text) {
  // Measuring also selects the font and size that cairo_show_text then uses, so it must come
  // first.
  const double w = text_width(cr, size, text);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
  return w;
}

void set_colour(cairo_t* cr, uint32_t rgb) {
  // cairo takes channels from 0 to 1: 0xFF8000 gives 1, about 0.502 and 0.
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

}  // namespace mxr::pictures
