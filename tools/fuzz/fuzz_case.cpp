/*
 * Maps an Outcome to its short and long label by indexing tables kept in the enum's order, and
 * decides whether a call that ended badly ended as its own case allows.
 */
#include "tools/fuzz/fuzz_case.hpp"

#include <algorithm>

namespace mxr::fuzz {

const char* outcome_name(Outcome o) {
  static const char* const kNames[kOutcomes] = {"ok",   "fence", "cpu",   "limit", "misuse",
                                                "wait", "abi",   "state", "engine"};
  return kNames[static_cast<int>(o)];
}

const char* outcome_title(Outcome o) {
  static const char* const kTitles[kOutcomes] = {
      "ok",           "fence breach", "CPU exception", "instruction limit", "service misuse",
      "documented wait", "ABI breach", "state breach", "engine error"};
  return kTitles[static_cast<int>(o)];
}

bool admitted(const Case& c, Outcome o) {
  if (o == Outcome::Ok) return true;
  const auto admits = [&c](describe::Ending e) {
    return std::find(c.admits.begin(), c.admits.end(), e) != c.admits.end();
  };
  // Each pairing needs its ending in the case's list, so an empty list admits Ok alone; any other
  // outcome is refused whatever the list holds.
  return (o == Outcome::FenceBreach && admits(describe::Ending::FenceStop)) ||
         (o == Outcome::InstructionLimit && admits(describe::Ending::Hang));
}

}  // namespace mxr::fuzz
