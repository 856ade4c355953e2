// A differential run in worker processes: the cases of every routine, numbered routine
// by routine, handed out in chunks; the workers' answers are put back in case order, so
// that what is printed is what one process going through the cases would print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mxr::diff {

struct RunSettings {
  std::vector<std::string> routines;  // each must have a description
  uint64_t cases = 5000;              // per routine
  uint64_t seed = 1;
  unsigned jobs = 1;                  // worker processes
};

// Runs each case on both packages and prints, routine by routine, that its cases agree
// or its first case that differs. Returns 0 when all agree, 1 at a difference, 2 when a
// case could not be run (the reason on standard error).
int compare(const RunSettings& s, const std::string& before, const std::string& after);

// Prints each case's digest on one package, one line per case in order ("routine index
// digest"); with `calls` = 2 of the second call on the case's bench. Returns 0, or 2 when
// a case could not be run.
int print_digests(const RunSettings& s, const std::string& package_dir, int calls);

}  // namespace mxr::diff
