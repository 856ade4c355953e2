// Formatting shared by the devices' report lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace mxr::bench {

// Bytes as hex pairs separated by spaces: "04 FB 08 F7".
inline std::string hex_bytes(const uint8_t* bytes, size_t n) {
  std::string s;
  char pair[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    s += (i ? " " : "") + std::string(pair);
  }
  return s;
}

}  // namespace mxr::bench
