// What the driver knows of each routine is its description (description/description.hpp):
// how to make calls inside its data model and crossing one documented limit, the interrupt
// enables it owns, the devices it waits on and the state it must leave. A routine of the
// package without a description is fuzzed from its parameter kinds alone and reported as
// such.
#pragma once

#include <string>
#include <vector>

#include "routines/description/description.hpp"
#include "tools/fuzz/fuzz_case.hpp"

namespace mxr::fuzz {

using Model = describe::Description;

// The description of a routine, or nullptr.
const Model* find_model(const std::string& routine);
// A model from the parameter kinds of a routine without a description.
Model generic_model(const std::string& routine, const std::vector<std::string>& kinds);

}  // namespace mxr::fuzz
