// The manifest reader and validator on arbitrary text: parse_manifest either throws
// package::Error or gives routines whose every field keeps the schema's promises.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "package/manifest.hpp"

namespace {

bool is_identifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

}  // namespace

// A return of 0 means the input was handled; a broken promise traps, which the fuzzer records as a
// crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<mxr::package::Routine> routines;
  try {
    routines = mxr::package::parse_manifest(text, "fuzz");
  } catch (const mxr::package::Error&) {
    // Rejection is a correct result. Another exception type is not caught here and ends the run as
    // a finding.
    return 0;
  }
  std::set<std::string> names;
  for (const auto& r : routines) {
    // insert reports false for a name already present, so routine names must be unique across the
    // whole manifest.
    if (!is_identifier(r.name) || !names.insert(r.name).second) __builtin_trap();
    if (r.file.empty() || r.file[0] == '/' || r.file.find("..") == 0) __builtin_trap();
    // Sizes and entries are whole 4-byte words, and the entry lies inside the code: size 8 allows
    // entry 0 or 4.
    if (r.size == 0 || r.size % 4 != 0 || r.entry >= r.size || r.entry % 4 != 0) __builtin_trap();
    if (r.sha256.size() != 64) __builtin_trap();
    // Declared inside the loop, so two routines may share a parameter name but one routine may not
    // repeat it.
    std::set<std::string> params;
    for (const auto& p : r.params)
      if (!params.insert(p.name).second) __builtin_trap();
  }
  return 0;
}
