// The shipped package as a host (or any third party) reads it: the manifest and each
// routine's bytes, checked against the manifest's size and digest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mxr::bench {

struct PackagedParam {
  std::string name;
  std::string kind;  // int, uint, uword, float, bytes
};

struct PackagedRoutine {
  std::string name;
  std::string file;
  uint32_t size = 0;
  std::string sha256;
  uint32_t entry = 0;
  std::vector<PackagedParam> params;
  bool result_signed = true;
};

class RoutinePackage {
 public:
  // Reads dir/manifest.json; throws std::runtime_error with the reason when it cannot.
  static RoutinePackage load(const std::string& dir);
  // The package the build wrote.
  static std::string default_dir();

  const std::string& dir() const { return dir_; }
  const std::vector<PackagedRoutine>& routines() const { return routines_; }
  const PackagedRoutine* find(const std::string& name) const;
  // The routine's bytes; throws when the file is missing or its size or digest differ.
  std::vector<uint8_t> code(const PackagedRoutine& r) const;

 private:
  std::string dir_;
  std::vector<PackagedRoutine> routines_;
};

}  // namespace mxr::bench
