// Random and edge-case arguments for the routines the differential run covers: inputs
// inside each routine's documented limits, with the edges of those limits drawn often.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "mxr/tools/diff/observation.hpp"

namespace mxr::diff {

// The routines that have a case generator.
std::vector<std::string> covered_routines();
// Case number `index` of a routine; the same routine, seed and index give the same case.
Case make_case(const std::string& routine, uint64_t seed, uint64_t index);

}  // namespace mxr::diff
