// A surface (the host's drawing surface, a display panel, a camera's image) as a PNG
// image: 8-bit RGB, red from bits 16 to 23 of each pixel's colour, green from bits 8 to
// 15, blue from bits 0 to 7.
#pragma once

#include <string>

#include "bench/host/surface.hpp"

namespace mxr::bench {

// Throws std::runtime_error naming the file when it cannot be written.
void write_png(const Surface& surface, const std::string& path);
// Any PNG image (grey, palette, alpha and 16-bit channels are converted; alpha is
// dropped); throws std::runtime_error naming the file when it cannot be read.
Surface read_png(const std::string& path);

}  // namespace mxr::bench
