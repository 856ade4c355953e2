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
  double sysclk_mhz = 40;
  unsigned pbdiv = 1;
  std::vector<std::string> devices;  // KIND:ARGS
  std::string vcd;  // where to write the pins' trace of the call, when set
  std::vector<std::string> host_options;  // NAME=V: option record members
  std::string resolution;  // HxV: the host's display resolution words, when set
};

// The device kinds --device takes, with their syntax and an example each.
std::string device_help();

int list_routines(const std::string& package_dir);
int call_routine(const CallOptions& options);
// Each packaged routine's size and the cost of its representative call (cost_cases.cpp).
int cost_table(const std::string& package_dir);

}  // namespace mxr::cli
