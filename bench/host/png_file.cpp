/*
 * Reads and writes PNG files through libpng, with a Surface on the caller's side and packed rows
 * of three bytes per pixel in between. read_png and write_png own the file, the pixel buffers and
 * the exceptions; decode_rgb and encode_rgb hold the libpng calls and report failure as false plus
 * a message. A libpng error runs a callback that stores the message in the caller's buffer and
 * jumps back to the setjmp point, where the libpng structs are freed.
 */
#include "bench/host/png_file.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace mxr::bench {

namespace {

struct FileCloser {
  // The result of the close is dropped here, so write_png flushes first to catch a failed write.
  void operator()(FILE* f) const { std::fclose(f); }
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  // The error pointer is the 128-byte buffer given to png_create_write_struct; a longer message is
  // cut and still terminated.
  std::snprintf(static_cast<char*>(png_get_error_ptr(png)), 128, "%s", message);
  // libpng requires that an error handler does not return to it.
  png_longjmp(png, 1);
}

// libpng reports errors by a long jump, so its calls live in a frame of plain values.
// Returns false with the reason in error (128 bytes).
bool encode_rgb(FILE* file, uint32_t width, uint32_t height, png_bytepp rows, char* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(error, 128, "out of memory");
    return false;
  }
  // setjmp gives 0 when first called and nonzero after a jump from on_png_error, with the message
  // already in error.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Only the pointers are stored, so the rows must stay valid until png_write_png has run.
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

[[noreturn]] void on_png_read_error(png_structp png, png_const_charp message) {
  std::snprintf(static_cast<char*>(png_get_error_ptr(png)), 128, "%s", message);
  png_longjmp(png, 1);
}

// Decodes to 8-bit RGB rows; false with the reason in error (128 bytes).
bool decode_rgb(FILE* file, std::vector<png_byte>& bytes, uint32_t& width, uint32_t& height, char* error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, on_png_read_error, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(error, 128, "out of memory");
    return false;
  }
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // The conversions must be set after png_read_info and before png_read_update_info, which works
  // out the resulting row size.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  // Checked before allocation, so the pixel buffer is at most 4096 x 4096 x 3 = 50331648 bytes.
  // The row size test confirms that the conversions gave three bytes per pixel: 300 for a width of
  // 100.
  if (width == 0 || height == 0 || width > 4096 || height > 4096 || png_get_rowbytes(png, info) != width * 3) {
    std::snprintf(error, 128, "not an image the bench takes (at most 4096 x 4096)");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  bytes.assign(static_cast<size_t>(width) * height * 3, 0);
  rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = &bytes[static_cast<size_t>(y) * width * 3];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

Surface read_png(const std::string& path) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  std::vector<png_byte> bytes;
  uint32_t width = 0, height = 0;
  char error[128] = {};
  if (!decode_rgb(file.get(), bytes, width, height, error))
    throw std::runtime_error("cannot read " + path + ": " + error);
  Surface image(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const png_byte* p = &bytes[(static_cast<size_t>(y) * width + x) * 3];
      image.set_pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  return image;
}

void write_png(const Surface& surface, const std::string& path) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));

  const uint32_t width = surface.width(), height = surface.height();
  std::vector<png_byte> bytes(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < surface.pixels().size(); ++i) {
    const uint32_t c = surface.pixels()[i];
    // The casts keep the low eight bits: 0x123456 becomes 0x12, 0x34, 0x56, and bits 24 to 31 are
    // dropped.
    bytes[3 * i] = static_cast<png_byte>(c >> 16);
    bytes[3 * i + 1] = static_cast<png_byte>(c >> 8);
    bytes[3 * i + 2] = static_cast<png_byte>(c);
  }
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = &bytes[static_cast<size_t>(y) * width * 3];

  char error[128] = {};
  if (!encode_rgb(file.get(), width, height, rows.data(), error))
    throw std::runtime_error("cannot write " + path + ": " + error);
  // Written bytes may still sit in the stdio buffer; the flush brings out errors such as a full
  // disk while they can still be reported.
  if (std::fflush(file.get()) != 0)
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace mxr::bench
