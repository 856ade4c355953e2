// Engines by name, for the CLI and tools.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/engines/engine.hpp"

namespace mxr::bench {

// The engine of that name, or nullptr when there is none. The emulated engine reads the
// package in package_dir (empty: the one the build wrote).
std::unique_ptr<Engine> make_engine(const std::string& name, const std::string& package_dir = {});
std::vector<std::string> engine_names();

}  // namespace mxr::bench
