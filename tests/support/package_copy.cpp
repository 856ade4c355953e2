/*
 * Gives a test its own copy of the default package to change. The constructor copies the folder
 * and parses the manifest into memory; edits to that parsed manifest reach the folder through
 * save(), which add_routine() calls itself.
 */
#include "tests/support/package_copy.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "package/routine_package.hpp"

namespace fs = std::filesystem;

namespace mxr::test {

PackageCopy::PackageCopy() {
  static std::atomic<int> copies{0};
  // The process id keeps parallel test processes apart, the counter the copies within one process.
  dir_ = fs::path(testing::TempDir()) /
         ("mxr_package_" + std::to_string(getpid()) + "_" + std::to_string(copies++));
  fs::remove_all(dir_);
  fs::copy(package::RoutinePackage::default_dir(), dir_, fs::copy_options::recursive);
  std::ifstream in(dir_ / package::kManifestFile);
  manifest_ = nlohmann::json::parse(in);
}

PackageCopy::~PackageCopy() {
  std::error_code ignored;
  // With an error_code a failed removal is reported without throwing, since an exception leaving a
  // destructor would end the program.
  fs::remove_all(dir_, ignored);
}

size_t PackageCopy::index_of(const std::string& routine) const {
  const auto& list = manifest_.at("routines");
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].at("name") == routine) return i;
  throw std::invalid_argument("no routine " + routine + " in the package");
}

void PackageCopy::save() const {
  std::ofstream out(dir_ / package::kManifestFile);
  out << manifest_.dump(2) << "\n";
  if (!out) throw std::runtime_error("cannot write the manifest of " + dir());
}

void PackageCopy::add_routine(const std::string& name, const std::string& code_of,
                              nlohmann::json params, const std::string& result) {
  // A copy of the entry, so fields not replaced below carry over from code_of.
  nlohmann::json entry = manifest_.at("routines").at(index_of(code_of));
  const std::string file = "bin/" + name + ".bin";
  // Throws if the target exists, so adding the same name twice fails before the manifest changes.
  fs::copy_file(dir_ / entry.at("file").get<std::string>(), dir_ / file);
  entry["name"] = name;
  entry["file"] = file;
  entry["params"] = std::move(params);
  entry["result"] = result;
  manifest_["routines"].push_back(std::move(entry));
  save();
}

}  // namespace mxr::test
