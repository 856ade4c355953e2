// The mxr commands. Each returns the process exit status (kExit*), prints its output on
// standard output and its errors, one line each starting "mxr:", on standard error.
#pragma once

#include <string>
#include <vector>

#include "tools/mxr/session.hpp"

namespace mxr::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitStopped = 1;       // a call stopped on the bench
inline constexpr int kExitBadInput = 2;      // bad arguments, options, input file or package
inline constexpr int kExitOutputFailed = 3;  // standard output or an output file could not be written

// The statuses as --help and the docs list them.
extern const char* const kExitStatusHelp;

struct Output {
  bool json = false;
  std::string png;  // where to save the display after the calls, when set
  bool png_given = false;
};

// The device kinds --device takes, with their syntax and an example each.
std::string device_help();

int list_routines(const std::string& package_dir, const Output& out);
// Each packaged routine's size and the cost of its representative call (cost_cases.cpp).
int cost_table(const std::string& package_dir, const Output& out);
int call_routine(const BenchOptions& bench, const std::string& routine,
                 const std::vector<std::string>& args, const Output& out);
// The calls of a file (or standard input for "-"), one per line, on one bench.
int run_calls(const BenchOptions& bench, const std::string& file, const Output& out);
int disassemble_routine(const std::string& package_dir, const std::string& routine, const Output& out);
// The routine's section of the routine reference.
int show_routine(const std::string& routine);

}  // namespace mxr::cli
