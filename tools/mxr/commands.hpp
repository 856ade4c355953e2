// The mxr subcommands. Each returns the process exit status: 0 done, 1 the call stopped
// on the bench, 2 bad arguments.
#pragma once

#include <string>
#include <vector>

namespace mxr::cli {

struct CallOptions {
  std::string routine;
  std::vector<std::string> args;
  std::string engine = "emulated";
  std::string package_dir;
  bool pin44 = false;
  std::string png;  // where to save the display after the call, when set
  std::vector<std::string> volts;  // PIN=V, in13=V .. in15=V, avdd=V
  std::vector<std::string> devices;  // KIND:KEY=VALUE,... (bench/devices/catalog.hpp)
  std::string vcd;                   // where to save the pins' trace, when set
  uint32_t vcd_ns = 1;               // the trace's timescale
};

int list_routines(const std::string& package_dir);
int call_routine(const CallOptions& options);
// Each packaged routine's size and the cost of its representative call (cost_cases.cpp).
int cost_table(const std::string& package_dir);

}  // namespace mxr::cli
