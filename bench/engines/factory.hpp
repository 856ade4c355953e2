// Engines by name, for the CLI and tools.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine.hpp"

namespace mxr::bench {

// The engine of that name, or nullptr when there is none.
std::unique_ptr<Engine> make_engine(const std::string& name);
std::vector<std::string> engine_names();

}  // namespace mxr::bench
