// Writes the package a host loads: the image, each routine's bytes, the manifest, a C
// header and a text listing.
#pragma once

#include <string>

namespace mxr::firmware {

// Throws std::runtime_error when the image and the catalog disagree.
void write_package(const std::string& image_path, const std::string& out_dir);

}  // namespace mxr::firmware
