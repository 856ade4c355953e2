// mxr-diff as someone checking a change of routine code runs it: two packages that hold the
// same bytes agree, and a routine whose bytes now do something else is caught at a call,
// its first, however many worker processes share the cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "package/routine_package.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/package_copy.hpp"

namespace {

using mxr::test::CliRun;

CliRun diff(const std::string& before, const std::string& after, const std::string& routines) {
  return mxr::test::run_command(std::string(MXR_DIFF) + " " + before + " " + after + " --cases 100 " + routines);
}

TEST(Diff, TheSamePackageAgreesWithItself) {
  const std::string package = mxr::package::RoutinePackage::default_dir();
  const CliRun r = diff(package, package, "combsort Ellipse readADC DisplayBuffer");
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* routine : {"combsort", "Ellipse", "readADC", "DisplayBuffer"})
    EXPECT_NE(r.out.find(std::string(routine)), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("differs"), std::string::npos) << r.out;
}

TEST(Diff, ARoutineThatNowDoesSomethingElseIsCaught) {
  mxr::test::PackageCopy copy;
  // clockon's entry now holds clockoff's bytes: the same parameters, other behaviour
  auto& routines = copy.manifest()["routines"];
  auto& on = routines[copy.index_of("clockon")];
  const auto& off = routines[copy.index_of("clockoff")];
  for (const char* field : {"file", "size", "sha256", "entry"}) on[field] = off[field];
  copy.save();
  // Every case of clockon differs; with four workers its later chunks run beside the
  // first, and what is reported is still its first case, after powerof2's agreement.
  std::string one_process;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const CliRun r = diff(mxr::package::RoutinePackage::default_dir(), copy.dir(),
                          std::string("--jobs ") + jobs + " powerof2 clockon");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("powerof2         100 cases agree"), 0u) << r.out;
    EXPECT_NE(r.out.find("clockon: case 0 differs"), std::string::npos) << r.out;
    if (one_process.empty()) one_process = r.out;
    EXPECT_EQ(r.out, one_process);
  }
}

// The form that checks a change of the bench: one package, the routines named after it,
// one line per case.
TEST(Diff, DigestsOfTheNamedRoutinesOnly) {
  const CliRun r = mxr::test::run_command(std::string(MXR_DIFF) + " --digests " +
                                          mxr::package::RoutinePackage::default_dir() +
                                          " --cases 3 powerof2 combsort");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("powerof2 0 "), 0u) << r.out;
  EXPECT_NE(r.out.find("\ncombsort 2 "), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6) << r.out;
}

}  // namespace
