// The linked firmware image: each function's bytes, read with libelf.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mxr::firmware {

struct Function {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

// Every function symbol of the image with its code; throws std::runtime_error when the
// file is not a readable ELF image.
std::map<std::string, Function> read_functions(const std::string& path);

}  // namespace mxr::firmware
