// The calls the differential run makes: for each described routine, cases from its
// description's generator (the one mxr-fuzz draws from) within the limits whose crossing
// the description answers with a result, so that every call must end alike on two
// packages that behave alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "routines/description/description.hpp"

namespace mxr::diff {

using describe::Case;

// The routines that have a description.
std::vector<std::string> covered_routines();
// Case number `index` of a routine; the same routine, seed and index give the same case.
Case make_case(const std::string& routine, uint64_t seed, uint64_t index);

}  // namespace mxr::diff
