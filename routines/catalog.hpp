// What the routines look like from outside: names, parameter names and kinds in order,
// and the form of the result. Kinds and result form come from each prototype, so the
// catalog cannot disagree with the code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mxr::catalog {

enum class Kind { Int, Uint, Uword, Float, Bytes };

std::string_view kind_name(Kind k);

struct Param {
  std::string name;
  Kind kind;
};

struct Routine {
  std::string family;
  std::string name;
  std::vector<Param> params;
  bool result_signed;
};

const std::vector<Routine>& routines();
// The routine of that name, or nullptr.
const Routine* find(std::string_view name);

}  // namespace mxr::catalog
