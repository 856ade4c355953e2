// What the driver knows of each routine: how to make calls inside its data model and
// outside it (each outside variant names the documented limit it crosses and what that
// limit lets happen), the interrupt enables it may change, the devices it waits on, and
// the state it must leave. A routine of the package without a model is fuzzed from its
// parameter kinds alone and reported as such.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mxr/bench/bench.hpp"
#include "mxr/tools/fuzz/fuzz_case.hpp"
#include "mxr/tools/fuzz/gen.hpp"

namespace mxr::fuzz {

struct Model {
  std::string routine;
  std::function<void(Gen&, Case&)> generate;  // fills the arguments and the device
  uint32_t iec0_mask = 0;  // IEC0 bits the routine may change ...
  uint32_t iec0_end = 0;   // ... and the values they must end with
  std::vector<Device> devices;           // what it meets when it waits on hardware
  std::vector<Device> documented_waits;  // where its description waits without a limit
  // What else the routine must leave as described; empty when all is well.
  std::function<std::string(bench::Bench&, const Case&)> check_state;
  bool generic = false;  // made from the parameter kinds: no data model known
  // The most instructions a call may take, in place of the campaign's limit when not 0:
  // a routine without a model may wait on a device nobody set up and should not cost much
  // doing so; one whose bounded waits are long needs more.
  uint64_t instruction_limit = 0;
  // How often the campaign calls it, against 1 for the others (a costly routine less).
  double weight = 1;
};

const std::vector<Model>& models();
const Model* find_model(const std::string& routine);
// A model from the parameter kinds of a routine the driver does not know.
Model generic_model(const std::string& routine, const std::vector<std::string>& kinds);

// Marks a case as crossing a documented limit of its routine.
void outside(Case& c, std::string limit, std::vector<Outcome> allowed);

}  // namespace mxr::fuzz
