/*
 * Loads a package's manifest into a list of routines, which find searches by name. The code bytes
 * are not kept: each call to code reads the file again and compares its size, then its SHA-256
 * digest, with the manifest.
 */
#include "routine_package.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "sha256.hpp"

namespace mxr::bench {

std::string RoutinePackage::default_dir() {
  if (const char* dir = std::getenv("MXR_PACKAGE")) return dir;
  return MXR_DEFAULT_PACKAGE_DIR;
}

RoutinePackage RoutinePackage::load(const std::string& dir) {
  std::ifstream in(dir + "/manifest.json");
  if (!in) throw std::runtime_error("no package at " + dir + " (run make to build it)");
  RoutinePackage package;
  package.dir_ = dir;
  // Missing keys and wrong types surface as JSON exceptions and are rethrown with the directory
  // named. The unknown-format error is not a JSON exception, so it passes through unchanged.
  try {
    const auto manifest = nlohmann::json::parse(in);
    if (manifest.at("format") != 1) throw std::runtime_error("unknown package format");
    for (const auto& r : manifest.at("routines")) {
      PackagedRoutine routine{r.at("name"), r.at("file"), r.at("size"), r.at("sha256"),
                              r.at("entry"), {}, r.at("result") == "signed"};
      for (const auto& p : r.at("params")) routine.params.push_back({p.at("name"), p.at("kind")});
      package.routines_.push_back(std::move(routine));
    }
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error("bad manifest in " + dir + ": " + e.what());
  }
  return package;
}

const PackagedRoutine* RoutinePackage::find(const std::string& name) const {
  // The first match wins if a name occurs twice. The pointer refers into routines_, so it must not
  // outlive the package.
  for (const auto& r : routines_)
    if (r.name == name) return &r;
  return nullptr;
}

std::vector<uint8_t> RoutinePackage::code(const PackagedRoutine& r) const {
  std::ifstream in(dir_ + "/" + r.file, std::ios::binary);
  if (!in) throw std::runtime_error("missing " + r.file + " in the package");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != r.size) throw std::runtime_error(r.file + ": size differs from the manifest");
  if (sha256_hex(bytes) != r.sha256) throw std::runtime_error(r.file + ": digest differs from the manifest");
  return bytes;
}

}  // namespace mxr::bench
