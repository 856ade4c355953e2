// mxr-diff: runs the same random and edge-case calls on two packages on the emulated
// engine and reports the first call whose behaviour differs.
//
//   mxr-diff BEFORE_DIR AFTER_DIR [--cases N] [--seed S] [--jobs N] [ROUTINE...]
//   mxr-diff --digests PACKAGE_DIR [--twice] [--cases N] [--seed S] [--jobs N] [ROUTINE...]
//
// Exit status 0 when every case agrees, 1 when one differs, 2 on bad usage. With
// --digests it runs one package and prints each case's observation as a digest
// (instructions and cycles included), for comparing two builds of the bench on the same
// package: `diff` of their outputs names the first case they run differently. --twice
// observes each case's second call on its bench, made where the first placed the routine.
// The cases run in --jobs worker processes (one per core by default); the output is the
// same whatever their number.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <utility>

#include "package/routine_package.hpp"
#include "routines/description/description.hpp"
#include "tools/diff/cases.hpp"
#include "tools/diff/run.hpp"
#include "tools/workers/workers.hpp"

int main(int argc, char** argv) {
  using namespace mxr::diff;
  CLI::App app{"Compares two packages' routines call by call on the emulated engine"};
  std::string before, after, digests;
  RunSettings s;
  s.jobs = mxr::tools::available_cores();
  bool twice = false;
  app.add_option("--digests", digests, "print each case's digest on this package instead of comparing two");
  app.add_flag("--twice", twice, "with --digests: observe each case's second call on its bench");
  app.add_option("--cases", s.cases, "calls per routine");
  app.add_option("--seed", s.seed, "seed of the case generator");
  app.add_option("--jobs", s.jobs, "worker processes (default: one per core)")->check(CLI::Range(1u, 1024u));
  app.add_option("before", before, "the package folder before the change");
  app.add_option("after", after, "the package folder after the change");
  app.add_option("routines", s.routines, "routines to compare (default: every covered one)");
  CLI11_PARSE(app, argc, argv);
  if (!digests.empty()) {  // the positionals are routines
    for (std::string* name : {&after, &before})
      if (!name->empty()) s.routines.insert(s.routines.begin(), std::exchange(*name, {}));
  } else if (after.empty()) {
    std::fprintf(stderr, "mxr-diff: give two package folders, or --digests and one\n");
    return 2;
  }
  if (s.routines.empty()) s.routines = covered_routines();

  // What would stop every case, said before any runs.
  try {
    for (const std::string& routine : s.routines)
      if (mxr::describe::find(routine) == nullptr) throw std::invalid_argument("no description of " + routine);
    for (const std::string* dir : {&digests, &before, &after})
      if (!dir->empty()) mxr::package::RoutinePackage::load(*dir);
    return digests.empty() ? compare(s, before, after) : print_digests(s, digests, twice ? 2 : 1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxr-diff: %s\n", e.what());
    return 2;
  }
}
