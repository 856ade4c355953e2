#include "package/routine_package.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "package/sha256.hpp"

namespace fs = std::filesystem;

namespace mxr::package {

std::string RoutinePackage::default_dir() {
  if (const char* dir = std::getenv("MXR_PACKAGE")) return dir;
  return MXR_DEFAULT_PACKAGE_DIR;
}

RoutinePackage RoutinePackage::load(const std::string& dir) {
  std::ifstream in(fs::path(dir) / kManifestFile);
  if (!in) {
    // The build's own folder before a build is a matter of running make; a folder the user
    // named is told apart by what it lacks.
    if (dir == MXR_DEFAULT_PACKAGE_DIR) throw Error("no package at " + dir + " (run make to build it)");
    std::error_code e;
    if (!fs::is_directory(dir, e)) throw Error("no package at " + dir + ": no such folder");
    throw Error("no package at " + dir + ": the folder has no " + std::string(kManifestFile));
  }
  std::ostringstream text;
  text << in.rdbuf();
  RoutinePackage package;
  package.dir_ = dir;
  package.routines_ = parse_manifest(text.str(), dir);
  for (const Routine& r : package.routines_) package.code_.push_back(package.read_code(r));
  return package;
}

const Routine* RoutinePackage::find(std::string_view name) const {
  // The pointer refers into routines_, so it must not outlive the package.
  for (const auto& r : routines_)
    if (r.name == name) return &r;
  return nullptr;
}

const std::vector<uint8_t>& RoutinePackage::code(const Routine& r) const {
  const Place place{dir_, r.name};
  const Routine* loaded = find(r.name);
  if (loaded == nullptr) place.refuse("name", "no routine " + r.name + " in the package");
  const char* differs = loaded->file != r.file     ? "file"
                        : loaded->size != r.size     ? "size"
                        : loaded->sha256 != r.sha256 ? "sha256"
                                                     : nullptr;
  if (differs != nullptr) place.refuse(differs, "not as the manifest the package was loaded with gives it");
  return code_[static_cast<size_t>(loaded - routines_.data())];
}

std::vector<uint8_t> RoutinePackage::read_code(const Routine& r) const {
  const Place place{dir_, r.name};
  std::error_code error;
  const fs::path folder = fs::canonical(dir_, error);
  if (error) place.refuse("", "the folder cannot be read: " + error.message());
  // The file as the links lead to it, which must still lie in the folder.
  const fs::path path = fs::canonical(folder / r.file, error);
  if (error) place.refuse("file", "no file " + r.file + " in the package");
  if (std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first != folder.end())
    place.refuse("file", r.file + " leads out of the package folder, to " + path.string());
  if (!fs::is_regular_file(path)) place.refuse("file", r.file + " is no regular file");
  const auto size = fs::file_size(path);
  if (size != r.size)
    place.refuse("size", r.file + " holds " + std::to_string(size) + " bytes, the manifest says " +
                             std::to_string(r.size));

  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (!in || bytes.size() != r.size) place.refuse("file", r.file + " cannot be read");
  if (sha256_hex(bytes) != r.sha256)
    place.refuse("sha256", "the digest of " + r.file + " differs from the manifest's");
  return bytes;
}

}  // namespace mxr::package
