// The representative call of each routine that `mxr cost` measures.
#pragma once

#include <string>
#include <vector>

namespace mxr::cli {

struct CostCase {
  std::string routine;
  std::vector<std::string> args;     // host values in the CLI's syntax (host_value_syntax.hpp)
  std::vector<std::string> devices = {};  // KIND:ARGS, attached as `mxr call --device` attaches them
};

extern const std::vector<CostCase> kCostCases;

}  // namespace mxr::cli
