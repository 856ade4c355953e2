// A copy of the package the build wrote, in a folder of its own, for tests that change
// its manifest or its files. The folder goes with the object.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace mxr::test {

class PackageCopy {
 public:
  PackageCopy();
  ~PackageCopy();
  PackageCopy(const PackageCopy&) = delete;
  PackageCopy& operator=(const PackageCopy&) = delete;

  std::string dir() const { return dir_.string(); }
  std::filesystem::path path(const std::string& relative) const { return dir_ / relative; }
  nlohmann::json& manifest() { return manifest_; }
  // The index of the routine of that name in the manifest's list.
  size_t index_of(const std::string& routine) const;
  // Writes the manifest as edited.
  void save() const;
  // Adds a routine whose file is a copy of an existing routine's, under another name
  // and with the parameters given; saves the manifest.
  void add_routine(const std::string& name, const std::string& code_of, nlohmann::json params,
                   const std::string& result);

 private:
  std::filesystem::path dir_;
  nlohmann::json manifest_;
};

}  // namespace mxr::test
