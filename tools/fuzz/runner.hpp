// Runs one case through Bench::call on a fresh bench and the emulated engine: the setting
// of the case, the host values placed apart in host RAM so that every byte next to one is
// fenced, unused host slots pointing at marked unmapped addresses, a hostile host
// (abi_stress), and then the checks the fence cannot make: the service arguments, the
// values and host variables the routine only reads, the interrupt enables and the state
// the routine's description asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "tools/fuzz/fuzz_case.hpp"
#include "tools/fuzz/models.hpp"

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
// The case a model makes from a call's seed is describe::make_case(model, seed): the
// routine's arguments and a random chip and host setting.
using describe::make_case;
CallReport run_case(const Model& model, const Case& c, const std::vector<uint8_t>& code,
                    uint64_t seed, uint64_t instruction_limit);
// The same call on a bench of the caller's (on the emulated engine), which may have run
// calls before (the case's pinout is the bench's; its devices are set up afresh on top of
// earlier ones).
CallReport run_on(bench::Bench& b, const Model& model, const Case& c, const std::vector<uint8_t>& code,
                  uint64_t seed);

}  // namespace mxr::fuzz
