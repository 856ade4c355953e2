// Each family's descriptions, in routines/<family>/description.cpp. A new family adds its
// function here and to the list in registry.cpp.
#pragma once

#include <vector>

#include "routines/description/description.hpp"

namespace mxr::describe {

std::vector<Description> frame_descriptions();
std::vector<Description> graphics_descriptions();
std::vector<Description> analog_descriptions();
std::vector<Description> clock_descriptions();
std::vector<Description> data_descriptions();
std::vector<Description> display_descriptions();
std::vector<Description> protocols_descriptions();

}  // namespace mxr::describe
