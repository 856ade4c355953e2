// A whole package read from a folder: the input is its manifest, beside a routine file,
// a link that leads out of the folder and a file outside it. Loading and reading each
// routine's bytes either throws package::Error or gives exactly the bytes the manifest
// describes, from inside the folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "package/routine_package.hpp"
#include "package/sha256.hpp"

namespace fs = std::filesystem;

namespace {

// The folder, made once per process: dir/bin/x.bin (8 bytes), dir/bin/out.bin -> ../../secret.
const fs::path& folder() {
  static const fs::path dir = [] {
    char base[] = "/tmp/mxr-package-fuzz-XXXXXX";
    const fs::path root = mkdtemp(base);
    fs::create_directories(root / "package" / "bin");
    std::ofstream(root / "package" / "bin" / "x.bin", std::ios::binary).write("\x08\x00\xE0\x03\x00\x00\x00\x00", 8);
    std::ofstream(root / "secret", std::ios::binary).write("\x08\x00\xE0\x03\x00\x00\x00\x00", 8);
    fs::create_symlink("../../secret", root / "package" / "bin" / "out.bin");
    return root / "package";
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = folder();
  std::ofstream(dir / "manifest.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    const auto package = mxr::package::RoutinePackage::load(dir.string());
    for (const auto& r : package.routines()) {
      try {
        const auto bytes = package.code(r);
        if (bytes.size() != r.size || mxr::package::sha256_hex(bytes) != r.sha256) __builtin_trap();
        const fs::path file = fs::canonical(dir / r.file);
        if (file.parent_path() != fs::canonical(dir / "bin")) __builtin_trap();  // only x.bin is inside
      } catch (const mxr::package::Error&) {
      }
    }
  } catch (const mxr::package::Error&) {
  }
  return 0;
}
