#include "package/writer.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "package/routine_package.hpp"
#include "package/sha256.hpp"

namespace fs = std::filesystem;

namespace mxr::package {

namespace {

std::vector<uint32_t> words_of(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> words(bytes.size() / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
               static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
  return words;
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw Error("cannot write " + path.string());
}

std::string hex_word(uint32_t w) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08X", w);
  return s;
}

}  // namespace

void write_routines(const std::string& dir, const std::vector<RoutineCode>& routines) {
  const fs::path out(dir);
  fs::remove_all(out / "bin");
  fs::create_directories(out / "bin");

  std::vector<Routine> manifest;
  std::string header =
      "/* Machine code of each routine; place it at any word-aligned address and call its\n"
      "   first word with the O32 soft-float convention. Generated; do not edit. */\n"
      "#ifndef MXR_ROUTINES_H\n#define MXR_ROUTINES_H\n\n";
  std::string listing;

  for (const RoutineCode& r : routines) {
    const std::string& name = r.signature.name;
    Routine entry{r.signature, "bin/" + name + ".bin", static_cast<uint32_t>(r.bytes.size()),
                  sha256_hex(r.bytes), 0};
    write_file(out / entry.file, std::string(r.bytes.begin(), r.bytes.end()));
    manifest.push_back(std::move(entry));

    const auto words = words_of(r.bytes);
    header +=
        "static const unsigned int mxr_" + name + "[" + std::to_string(words.size()) + "] = {";
    listing += name + "\n";
    for (size_t i = 0; i < words.size(); ++i) {
      header += (i % 6 == 0 ? "\n  " : " ") + hex_word(words[i]) + ",";
      listing +=
          hex_word(words[i]).substr(2) + ((i % 8 == 7 || i + 1 == words.size()) ? "\n" : " ");
    }
    header += "\n};\n\n";
    listing += "\n";
  }
  header += "#endif\n";
  write_file(out / kManifestFile, manifest_text(manifest));
  write_file(out / "routines.h", header);
  write_file(out / "routines.txt", listing);
  RoutinePackage::load(dir);
}

}  // namespace mxr::package
