/*
 * Turns a routine's name, a seed and an index into a repeatable call, by mixing the three into one
 * seed for the generator of the routine's description.
 */
#include "tools/diff/cases.hpp"

#include <functional>
#include <stdexcept>

namespace mxr::diff {

namespace {

uint64_t mix(uint64_t x) {  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  return x ^ (x >> 31);
}

}  // namespace

std::vector<std::string> covered_routines() {
  std::vector<std::string> names;
  for (const describe::Description& d : describe::descriptions()) names.push_back(d.routine);
  return names;
}

Case make_case(const std::string& routine, uint64_t seed, uint64_t index) {
  const describe::Description* d = describe::find(routine);
  if (d == nullptr) throw std::invalid_argument("no description of " + routine);
  // The seed is mixed before the index joins it: a plain XOR would give seed 0, index 1 and seed
  // 1, index 0 the same case.
  const uint64_t case_seed = mix(mix(seed) ^ index) ^ std::hash<std::string>{}(routine);
  return describe::make_case(*d, case_seed, Case::Reach::Answered);
}

}  // namespace mxr::diff
