// Runs one case on a fresh bench and the emulated engine: the host values placed apart
// in host RAM so that every byte next to one is fenced, unused host slots pointing at
// marked unmapped addresses, a hostile host (abi_stress), and then the checks the fence
// cannot make: the service arguments, the values and host variables the routine only
// reads, the interrupt enables and the state the routine's model asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mxr/tools/fuzz/fuzz_case.hpp"
#include "mxr/bench/engines/emulated.hpp"
#include "mxr/tools/fuzz/models.hpp"

namespace mxr::fuzz {

struct CallReport {
  Outcome outcome = Outcome::Ok;
  std::string kind;        // the fault's kind, or the check that failed
  std::string detail;
  int64_t pc_offset = -1;  // the fault's pc within the routine's bytes; -1 elsewhere
  uint32_t address = 0;
  uint64_t instructions = 0, cycles = 0;
  uint32_t stack_bytes = 0;
};

// The seed of call `index` of a campaign.
uint64_t call_seed(uint64_t campaign_seed, uint64_t index);
// The case a model makes from a call's seed: the routine's arguments and a random chip
// and host setting (package, DEVID, interrupt enables and flags, option record).
Case make_case(const Model& model, uint64_t seed);
CallReport run_case(const Model& model, const Case& c, const std::vector<uint8_t>& code,
                    uint64_t seed, uint64_t instruction_limit);
// The same call on a bench and engine of the caller's, which may have run calls before
// (the case's pinout is the bench's; its devices are set up afresh on top of earlier ones).
CallReport run_on(bench::Bench& b, bench::EmulatedEngine& engine, const Model& model, const Case& c,
                  const std::vector<uint8_t>& code, uint64_t seed);

}  // namespace mxr::fuzz
