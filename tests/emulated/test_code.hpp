// The machine code the tests build for themselves (see CMakeLists.txt): a function's
// bytes by name.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace mxr::test {

inline std::vector<uint8_t> test_code(const std::string& function) {
  const std::string path = std::string(MXR_TEST_CODE_DIR) + "/" + function + ".bin";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) throw std::runtime_error("no test code " + path);
  return bytes;
}

}  // namespace mxr::test
