#include "package_writer.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "catalog.hpp"
#include "package/sha256.hpp"
#include "elf_image.hpp"

namespace fs = std::filesystem;

namespace mxr::firmware {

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
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string hex_word(uint32_t w) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08X", w);
  return s;
}

}  // namespace

void write_package(const std::string& image_path, const std::string& out_dir) {
  const auto functions = read_functions(image_path);
  for (const auto& [name, f] : functions)
    if (name != "main" && catalog::find(name) == nullptr)
      throw std::runtime_error("the image has a function no routine declares: " + name);

  const fs::path out(out_dir);
  fs::remove_all(out / "bin");
  fs::create_directories(out / "bin");
  fs::copy_file(image_path, out / "routines.elf", fs::copy_options::overwrite_existing);

  nlohmann::ordered_json manifest{{"format", 1},
                                  {"chip", "PIC32MX170F256"},
                                  {"abi", "o32-soft-float"},
                                  {"routines", nlohmann::ordered_json::array()}};
  std::string header =
      "/* Machine code of each routine; place it at any word-aligned address and call its\n"
      "   first word with the O32 soft-float convention. Generated; do not edit. */\n"
      "#ifndef MXR_ROUTINES_H\n#define MXR_ROUTINES_H\n\n";
  std::string listing;

  for (const catalog::Routine& r : catalog::routines()) {
    auto it = functions.find(r.name);
    if (it == functions.end()) throw std::runtime_error("routine missing from the image: " + r.name);
    const std::vector<uint8_t>& bytes = it->second.bytes;
    const std::string file = "bin/" + r.name + ".bin";
    write_file(out / file, std::string(bytes.begin(), bytes.end()));

    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    for (const auto& p : r.params) params.push_back({{"name", p.name}, {"kind", catalog::kind_name(p.kind)}});
    manifest["routines"].push_back({{"name", r.name},
                                    {"file", file},
                                    {"size", bytes.size()},
                                    {"sha256", sha256_hex(bytes)},
                                    {"entry", 0},
                                    {"params", params},
                                    {"result", r.result_signed ? "signed" : "unsigned"}});

    const auto words = words_of(bytes);
    header += "static const unsigned int mxr_" + r.name + "[" + std::to_string(words.size()) + "] = {";
    listing += r.name + "\n";
    for (size_t i = 0; i < words.size(); ++i) {
      header += (i % 6 == 0 ? "\n  " : " ") + hex_word(words[i]) + ",";
      listing += hex_word(words[i]).substr(2) + ((i % 8 == 7 || i + 1 == words.size()) ? "\n" : " ");
    }
    header += "\n};\n\n";
    listing += "\n";
  }
  header += "#endif\n";
  write_file(out / "manifest.json", manifest.dump(2) + "\n");
  write_file(out / "routines.h", header);
  write_file(out / "routines.txt", listing);
}

}  // namespace mxr::firmware
