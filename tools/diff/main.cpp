// mxr-diff: runs the same random and edge-case calls on two packages on the emulated
// engine and reports the first call whose behaviour differs.
//
//   mxr-diff BEFORE_DIR AFTER_DIR [--cases N] [--seed S] [ROUTINE...]
//   mxr-diff --digests PACKAGE_DIR [--twice] [--cases N] [--seed S] [ROUTINE...]
//
// Exit status 0 when every case agrees, 1 when one differs, 2 on bad usage. With
// --digests it runs one package and prints each case's observation as a digest
// (instructions and cycles included), for comparing two builds of the bench on the same
// package: `diff` of their outputs names the first case they run differently. --twice
// observes each case's second call on its bench, made where the first placed the routine.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "tools/diff/cases.hpp"
#include "tools/diff/observation.hpp"

int main(int argc, char** argv) {
  using namespace mxr::diff;
  CLI::App app{"Compares two packages' routines call by call on the emulated engine"};
  std::string before, after, digests;
  uint64_t cases = 5000, seed = 1;
  bool twice = false;
  std::vector<std::string> routines;
  app.add_option("--digests", digests, "print each case's digest on this package instead of comparing two");
  app.add_flag("--twice", twice, "with --digests: observe each case's second call on its bench");
  app.add_option("--cases", cases, "calls per routine");
  app.add_option("--seed", seed, "seed of the case generator");
  app.add_option("before", before, "the package folder before the change");
  app.add_option("after", after, "the package folder after the change");
  app.add_option("routines", routines, "routines to compare (default: every covered one)");
  CLI11_PARSE(app, argc, argv);
  if (!digests.empty()) {  // the positionals are routines
    for (const std::string* name : {&after, &before})
      if (!name->empty()) routines.insert(routines.begin(), *name);
  } else if (after.empty()) {
    std::fprintf(stderr, "mxr-diff: give two package folders, or --digests and one\n");
    return 2;
  }
  if (routines.empty()) routines = covered_routines();

  if (!digests.empty()) {
    try {
      for (const std::string& routine : routines)
        for (uint64_t i = 0; i < cases; ++i)
          std::printf("%s %llu %s\n", routine.c_str(), static_cast<unsigned long long>(i),
                      digest(observe(digests, make_case(routine, seed, i), twice ? 2 : 1)).c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "mxr-diff: %s\n", e.what());
      return 2;
    }
    return 0;
  }

  int status = 0;
  try {
    for (const std::string& routine : routines) {
      uint64_t stopped = 0;
      std::string difference;
      uint64_t i = 0;
      for (; i < cases && difference.empty(); ++i) {
        const Case c = make_case(routine, seed, i);
        const Observation old_run = observe(before, c);
        difference = first_difference(old_run, observe(after, c));
        stopped += !old_run.result.has_value();
        if (!difference.empty())
          std::printf("%s: case %llu differs: %s\n  %s\n", routine.c_str(),
                      static_cast<unsigned long long>(i), difference.c_str(), c.describe().c_str());
      }
      if (difference.empty())
        std::printf("%-16s %llu cases agree (%llu of them stopped alike)\n", routine.c_str(),
                    static_cast<unsigned long long>(cases),
                    static_cast<unsigned long long>(stopped));
      else
        status = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxr-diff: %s\n", e.what());
    return 2;
  }
  return status;
}
