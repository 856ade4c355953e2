// Writes the routine files of a package: each routine's bytes, the manifest, a C header
// and a text listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/manifest.hpp"

namespace mxr::package {

struct RoutineCode {
  Signature signature;
  std::vector<uint8_t> bytes;  // entry at offset 0
};

// Writes bin/<name>.bin (bin/ is replaced), manifest.json, routines.h and routines.txt to
// dir, in the routines' order, then reads the package back as a host would; throws Error
// when a file cannot be written or the result is no valid package.
void write_routines(const std::string& dir, const std::vector<RoutineCode>& routines);

}  // namespace mxr::package
