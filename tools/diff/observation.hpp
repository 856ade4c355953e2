// One routine call as the host and the chip see it, run on the emulated engine from a
// given package folder: the result or the fault, every host service call with its
// argument words and result, every SFR write, the console text and host memory after
// the call. Two observations of the same case on two packages must be equal when the
// packages behave alike.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mxr::bench {
class Bench;
}

namespace mxr::diff {

// A host value of a case, placed in bench memory in the order given.
struct CaseValue {
  enum class Kind { Ints, Bytes } kind;
  std::vector<int64_t> ints;   // Ints: one or more host integers
  std::vector<uint8_t> bytes;  // Bytes: a byte area (strings and string arrays too)
};

struct Case {
  std::string routine;
  std::vector<CaseValue> args;
  // Host and chip state set before the call (SPI1 opened, option record members).
  std::function<void(bench::Bench&)> prepare = nullptr;
  std::string describe() const;  // the arguments in the syntax of `mxr call`
};

struct Observation {
  std::optional<uint64_t> result;  // empty when the call was stopped
  std::string fault;               // kind and address of the stop (not the pc: code moves)
  std::vector<std::string> calls;  // host service calls and SFR writes, in order
  std::string console;
  std::vector<uint8_t> host_memory;  // host variables and heap: RAM below the stack
  uint64_t instructions = 0;
};

Observation observe(const std::string& package_dir, const Case& c);

// The first difference between two observations, empty when they agree. Instruction
// counts are not compared: they are what a change of code may change.
std::string first_difference(const Observation& before, const Observation& after);

}  // namespace mxr::diff
