// The fuzz driver tells each way a call can go wrong apart, replays a call exactly, and
// survives a worker that dies.
#include <gtest/gtest.h>

#include <csignal>

#include "tools/fuzz/campaign.hpp"
#include "tools/fuzz/runner.hpp"
#include "tests/emulated/test_code.hpp"

namespace mxr::fuzz {
namespace {

// Small routines of known behaviour are run through the fuzz runner with the single argument 7, so
// the outcome reported depends on the routine and not on generated input. The replay test instead
// uses a real model and its loaded code, and runs one generated case twice. The campaign test
// swaps this model's generator for one that sometimes kills its process, then checks that the
// totals still add up.
Model one_int_model() {
  Model m;
  m.routine = "test code";
  m.generate = [](Gen&, Case& c) { c.args = {int_value(7)}; };
  return m;
}

TEST(FuzzRunner, EachWayOfMisbehavingGetsItsOwnOutcome) {
  struct Row {
    const char* function;
    Outcome outcome;
    const char* kind;
  } rows[] = {
      {"fill_box", Outcome::Ok, ""},
      {"write_past", Outcome::FenceBreach, "write outside fence"},
      {"read_unowned", Outcome::FenceBreach, "read outside fence"},
      {"store_arg", Outcome::FenceBreach, "wrote a value it only reads"},
      {"write_option", Outcome::FenceBreach, "wrote a host variable"},
      {"invalid_instruction", Outcome::CpuException, "invalid instruction"},
      {"unaligned_load", Outcome::CpuException, "address error on load"},
      {"loop_forever", Outcome::InstructionLimit, "hang"},
      {"call_unused_slot", Outcome::ServiceMisuse, "fetch outside routine"},
      {"delay_odd", Outcome::ServiceMisuse, "service argument"},
      {"change_s0", Outcome::AbiBreach, "callee-saved register changed"},
      {"mask_timer4", Outcome::StateBreach, "changed an interrupt enable it does not own"},
  };
  const Model m = one_int_model();
  for (const Row& row : rows) {
    Case c = make_case(m, 1);
    // Every enable bit starts set, so a routine that clears one makes a visible change. From zero,
    // clearing would alter nothing.
    c.iec0 = 0xFFFFFFFF;
    // The last argument bounds the run, and loop_forever ends only by reaching it.
    const CallReport r = run_case(m, c, test::test_code(row.function), 1, 100000);
    EXPECT_EQ(r.outcome, row.outcome) << row.function << ": " << r.kind << " " << r.detail;
    EXPECT_EQ(r.kind, row.kind) << row.function;
  }
}

TEST(FuzzRunner, ACallReplaysExactlyFromItsSeed) {
  const Model* m = find_model("WideBlackLine");
  ASSERT_NE(m, nullptr);
  const auto targets = load_targets(Settings{});
  const auto it = std::find_if(targets.begin(), targets.end(),
                               [](const Target& t) { return t.model.routine == "WideBlackLine"; });
  // Must stop the test here, since the loop dereferences the iterator for its code.
  ASSERT_NE(it, targets.end());
  for (uint64_t index : {3u, 4u, 5u}) {
    const uint64_t seed = call_seed(9, index);
    const Case c = make_case(*m, seed);
    // The case is built from the seed a second time: a replay needs the same arguments as well as
    // the same execution.
    EXPECT_EQ(c.describe(), make_case(*m, seed).describe());
    const CallReport first = run_case(*m, c, it->code, seed, 1'000'000);
    const CallReport again = run_case(*m, c, it->code, seed, 1'000'000);
    EXPECT_EQ(first.outcome, again.outcome);
    EXPECT_EQ(first.instructions, again.instructions);
    EXPECT_EQ(first.cycles, again.cycles);
  }
}

TEST(FuzzCampaign, AWorkerThatDiesCostsOnlyItsCall) {
  Model m = one_int_model();
  m.generate = [](Gen& g, Case& c) {
    // The signal kills the process that generates the case, so this generator may run only in a
    // campaign's workers, never directly in the test.
    if (g.bits() % 8 == 0) std::raise(SIGSEGV);  // as the engine might
    c.args = {int_value(7)};
  };
  const std::vector<Target> targets{{m, test::test_code("fill_box")}};
  Settings s;
  s.calls = 60;
  s.workers = 2;
  const Results r = run_campaign(s, targets);
  EXPECT_EQ(r.calls, 60u);
  // Without at least one crash the sum below would hold trivially and prove nothing about lost
  // workers.
  ASSERT_FALSE(r.engine_crashes.empty());
  // Each call ends either in the first outcome's tally or as a crash: 7 crashes, say, must leave
  // exactly 53. A call lost with its worker, or run again and counted twice, would break the sum.
  EXPECT_EQ(r.tallies[0][1].by_outcome[0] + r.engine_crashes.size(), 60u);
  // Crashes are listed in the results but do not by themselves make the campaign a failed one.
  EXPECT_FALSE(r.failed());
}

}  // namespace
}  // namespace mxr::fuzz
