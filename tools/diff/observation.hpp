// One routine call as the host and the chip see it, run through Bench::call on the
// emulated engine from a given package folder, in the setting its case gives: the result
// or the fault, every host service call with its argument words and result, every SFR
// write, the console text and host memory after the call. Two observations of the same
// case on two packages must be equal when the packages behave alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/diff/cases.hpp"

namespace mxr::diff {

struct Observation {
  std::optional<uint64_t> result;  // empty when the call was stopped
  std::string fault;               // kind and address of the stop (not the pc: code moves)
  std::vector<std::string> calls;  // host service calls and SFR writes, in order
  std::string console;
  std::vector<uint8_t> host_memory;  // host variables and heap: RAM below the stack
  uint64_t instructions = 0;
  uint64_t cycles = 0;
};

// The case's call on a fresh bench; with calls > 1 the same call again on that bench
// (the engine keeping the routine where the first call placed it), observing the last.
Observation observe(const std::string& package_dir, const Case& c, int calls = 1);

// Everything observed, instructions and cycles too, as one SHA-256: two builds of the
// bench that print the same digests for the same cases run the package alike.
std::string digest(const Observation& o);

// The first difference between two observations, empty when they agree. Instruction
// counts are not compared: they are what a change of code may change.
std::string first_difference(const Observation& before, const Observation& after);

}  // namespace mxr::diff
