// A routine package as a host (or any third party) reads it: the manifest and each
// routine's bytes, checked against the manifest's size and digest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mxr/package/manifest.hpp"

namespace mxr::package {

class RoutinePackage {
 public:
  // Reads dir/manifest.json and checks it and every routine's file; throws Error naming
  // the folder and, where they apply, the routine and the field at fault.
  static RoutinePackage load(const std::string& dir);
  // The package the build wrote ($MXR_PACKAGE when set).
  static std::string default_dir();

  const std::string& dir() const { return dir_; }
  const std::vector<Routine>& routines() const { return routines_; }
  const Routine* find(std::string_view name) const;
  // The routine's bytes, read now: throws Error when its file is missing, lies outside the
  // package folder (a link included) or differs from r's size or digest.
  std::vector<uint8_t> code(const Routine& r) const;

 private:
  std::string dir_;
  std::vector<Routine> routines_;
};

}  // namespace mxr::package
