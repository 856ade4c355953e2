// A routine package as a host (or any third party) reads it: the manifest and each
// routine's bytes, checked against the manifest's size and digest once, when it is
// loaded, and kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "package/manifest.hpp"

namespace mxr::package {

class RoutinePackage {
 public:
  // Reads dir/manifest.json and checks it and every routine's file, keeping their bytes;
  // throws Error naming the folder and, where they apply, the routine and the field at
  // fault.
  static RoutinePackage load(const std::string& dir);
  // The package the build wrote ($MXR_PACKAGE when set).
  static std::string default_dir();

  const std::string& dir() const { return dir_; }
  const std::vector<Routine>& routines() const { return routines_; }
  const Routine* find(std::string_view name) const;
  // The routine's bytes as load() read and checked them: its file in the package folder
  // (no link leading out of it) with the manifest's size and digest. Throws Error when r
  // is not a routine of this package as its manifest gives it (another name, file, size
  // or digest).
  const std::vector<uint8_t>& code(const Routine& r) const;

 private:
  // The file's bytes, read now and checked against r.
  std::vector<uint8_t> read_code(const Routine& r) const;

  std::string dir_;
  std::vector<Routine> routines_;
  std::vector<std::vector<uint8_t>> code_;  // routines_[i]'s bytes
};

}  // namespace mxr::package
