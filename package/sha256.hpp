#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mxr::package {

// The SHA-256 digest of the bytes as lowercase hex.
std::string sha256_hex(const std::vector<uint8_t>& bytes);

}  // namespace mxr::package
