// The routine reference (docs/routines.md), built into mxr: one "## name" section per
// routine.
#pragma once

#include <optional>
#include <string>

namespace mxr::cli {

// The routine's section, its heading line included, or nothing when it has none.
std::optional<std::string> reference_section(const std::string& routine);

}  // namespace mxr::cli
