// What the routines compiled into this build look like from outside: names, parameter
// names and kinds in order, and the form of the result. Kinds and result form come from
// each prototype, so the catalog cannot disagree with the code. The package writer lists
// it in the manifest and the native engine runs it; everything else reads the package.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "package/manifest.hpp"

namespace mxr::catalog {

using package::Kind;
using package::kind_name;
using package::Param;

struct Routine : package::Signature {
  std::string family;
};

const std::vector<Routine>& routines();
// The routine of that name, or nullptr.
const Routine* find(std::string_view name);

}  // namespace mxr::catalog
