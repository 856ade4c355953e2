// The package's routines one after another on one engine, which keeps each placement, its
// translations and its costs from call to call, against a bench of the same history whose
// engine is new for every call (it takes the emulator the last one left, mapped onto the
// same memory): every call must show the same to the cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/case_setting.hpp"
#include "bench/core/fault.hpp"
#include "bench/engines/emulated.hpp"
#include "bench/host/layout.hpp"
#include "tools/diff/cases.hpp"

namespace mxr::test {
namespace {

using namespace bench;

// What a user sees of the call: result or fault (its pc from the load address), the
// instructions and cycles, the SFR and host service log, the console, the host's RAM.
std::string observe(Bench& b, const describe::Case& c) {
  CallOptions options;
  options.log = true;
  options.prerequisites = false;  // the case's setting is the host's
  const size_t console = b.host().console().size();
  CallRecord r;
  try {
    r = b.call(c.routine, c.args, options);
  } catch (const std::invalid_argument& e) {  // the values do not fit the host's heap
    return std::string("refused: ") + e.what();
  }
  char text[160];
  std::string seen = c.routine + (r.result ? " returned " + std::to_string(*r.result) : "");
  if (r.fault) {
    std::snprintf(text, sizeof text, " stopped: %s at +0x%X, address 0x%08X", r.fault->what.c_str(),
                  r.fault->pc - r.load_address.value_or(0), r.fault->address);
    seen += text;
  }
  seen += ", " + std::to_string(r.instructions) + " instructions, " + std::to_string(r.cycles) + " cycles";
  for (const LogEntry& e : r.log) {
    std::snprintf(text, sizeof text, "\n  @%llu %s 0x%08X = 0x%llX", static_cast<unsigned long long>(e.cycle),
                  e.name.c_str(), e.address, static_cast<unsigned long long>(e.value));
    seen += text;
  }
  seen += "\n  console: " + b.host().console().substr(console);
  const auto ram = b.memory().bytes(Memory::kRam.base, layout::kStackBase - Memory::kRam.base);
  seen += "\n  RAM:";
  for (size_t i = 0; i < ram.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word |= uint32_t{ram[i + k]} << (8 * k);
    if (word != 0) seen += " " + std::to_string(i) + "=" + std::to_string(word);
  }
  return seen;
}

// Case after case of every routine of a pinout, in turn: each routine is placed where the
// last one's bytes were taken away (at one address, or at the seed's picks), under the
// devices and settings the cases before it left on both benches alike.
void run_in_turn(std::optional<uint32_t> at, uint64_t rounds) {
  std::map<Pinout, std::vector<std::string>> by_pinout;
  for (const std::string& r : diff::covered_routines()) by_pinout[diff::make_case(r, 1, 0).pinout].push_back(r);
  for (const auto& [pinout, routines] : by_pinout) {
    EmulatedOptions options;
    options.load_address = at;
    Bench kept(pinout, std::make_unique<EmulatedEngine>(options));
    Bench renewed(pinout, std::make_unique<EmulatedEngine>(options));
    std::vector<SettingHold> holds;
    for (uint64_t round = 0; round < rounds; ++round) {
      for (const std::string& routine : routines) {
        const describe::Case c = diff::make_case(routine, 7, round);
        if (c.pinout != pinout) continue;
        const describe::Description* d = describe::find(routine);
        EmulatedOptions call_options = options;
        if (d && d->instruction_limit) call_options.instruction_limit = d->instruction_limit;
        static_cast<EmulatedEngine&>(kept.engine()).options().instruction_limit = call_options.instruction_limit;
        // The settings pile up; one that clashes with an earlier one (a second source on
        // a pin) is left out on both.
        bool set_up = true;
        for (Bench* b : {&kept, &renewed}) {
          try {
            holds.push_back(set_up_case(*b, c, d && !d->devices.empty()));
          } catch (const std::invalid_argument&) {
            set_up = false;
          }
        }
        if (!set_up) continue;
        SCOPED_TRACE(routine + " in round " + std::to_string(round));
        const std::string seen = observe(kept, c);
        call_options.load_address = static_cast<EmulatedEngine&>(kept.engine()).last_load_address();
        renewed.set_engine(std::make_unique<EmulatedEngine>(call_options));
        ASSERT_EQ(seen, observe(renewed, c));  // the benches' histories part after a difference
      }
    }
  }
}

TEST(KeptEngine, RoutinesInTurnAtTheSeedsPicksRunAsOnANewEngine) { run_in_turn(std::nullopt, 3); }

TEST(KeptEngine, RoutinesInTurnAtOneAddressRunAsOnANewEngine) { run_in_turn(layout::kCodeBase, 3); }

}  // namespace
}  // namespace mxr::test
