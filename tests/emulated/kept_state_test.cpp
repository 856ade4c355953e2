// What the emulated engine keeps from one call to the next (the placement and its
// translations, the cycle model's per-placement costs, the table of access pcs, the
// emulator and its memory mapping) must never show: every call here is compared with the
// same call on a fresh bench whose engine has its own new emulator and has run nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/call.hpp"
#include "bench/engines/debugger.hpp"
#include "bench/engines/emulated.hpp"
#include "bench/host/layout.hpp"
#include "tests/emulated/code/addresses.hpp"
#include "tests/emulated/test_code.hpp"

namespace mxr::test {
namespace {

using namespace bench;

constexpr uint32_t kAt = layout::kCodeBase + 0x400;  // a fixed load address, where a case asks for one

// A routine of the test code with its 64-bit values.
struct Call {
  const char* function;
  std::vector<int64_t> values;
};

// Records every pause: the pc as an offset into the code, and how the call ended.
class StepRecorder : public Debugger {
 public:
  void started(const CodePlace& place) override { base_ = place.address; }
  void before(uint32_t pc, PausedCpu&) override { steps.push_back(pc - base_); }
  void ended(const Fault* fault, PausedCpu& cpu) override {
    end = fault ? "fault " + fault->what : "returned " + std::to_string(cpu.reg(2));
  }
  std::vector<uint32_t> steps;
  std::string end;

 private:
  uint32_t base_ = 0;
};

class KeptState : public ::testing::Test {
 protected:
  // A closed engine leaves its emulator to the thread's next one: this bench takes the
  // one an earlier test left, so that only the benches a test closes itself hand one on.
  void SetUp() override { observe(*holder_, {"spin", {0}}); }

  struct Setup {
    std::optional<uint32_t> at;  // the load address, or the seed's pick
    uint64_t seed = 1;
    uint64_t instruction_limit = EmulatedOptions::kDefaultInstructionLimit;
  };

  static std::unique_ptr<Bench> new_bench(const Setup& s) {
    EmulatedOptions options;
    options.seed = s.seed;
    options.load_address = s.at;
    options.instruction_limit = s.instruction_limit;
    auto b = std::make_unique<Bench>(Pinout::Pin28, std::make_unique<EmulatedEngine>(options));
    // No host tick: a call's cycles then do not depend on where the bench's clock stands.
    b->chip().interrupts().set_enabled(irq::kT4, false);
    return b;
  }
  static EmulatedEngine& engine_of(Bench& b) { return static_cast<EmulatedEngine&>(b.engine()); }

  // Everything a user sees of the call, as text: the result or the fault (its pc as an
  // offset into the code), instructions, cycles, the SFR accesses and host services by
  // cycle from the call's start, and the values the routine changed.
  static std::string observe(Bench& b, const Call& c, std::optional<TimingProfile> timing = std::nullopt) {
    const std::vector<uint8_t> code = test_code(c.function);
    std::vector<Value> values;
    for (int64_t v : c.values) values.push_back(Value::integer(v));
    CallOptions options;
    options.log = true;
    options.code = &code;
    options.timing = std::move(timing);
    const uint64_t start = b.clock().now();
    const CallRecord r = b.call(c.function, values, options);
    const uint32_t base = r.load_address.value_or(0);
    std::string seen = std::string(c.function) + ":";
    char line[160];
    if (r.fault) {
      std::snprintf(line, sizeof line, " fault %s at +0x%X address 0x%08X", r.fault->what.c_str(),
                    r.fault->pc - base, r.fault->address);
      seen += line;
    } else {
      seen += " result " + std::to_string(r.signed_result());
    }
    seen += ", " + std::to_string(r.instructions) + " instructions, " + std::to_string(r.cycles) + " cycles";
    for (const LogEntry& e : r.log) {
      std::snprintf(line, sizeof line, "\n  @%llu %s %s 0x%08X = 0x%llX",
                    static_cast<unsigned long long>(e.cycle - start),
                    e.kind == LogEntry::Kind::HostCall ? "call" : e.kind == LogEntry::Kind::SfrRead ? "read" : "write",
                    e.name.c_str(), e.address, static_cast<unsigned long long>(e.value));
      seen += line;
    }
    for (const ChangedValue& v : r.changed) {
      seen += "\n  value " + std::to_string(v.index) + ":";
      for (uint8_t byte : v.now.bytes) seen += " " + std::to_string(byte);
    }
    return seen;
  }

  // The same call on a bench and engine of its own. The bench is kept until the test
  // ends, so that its emulator is its own too: none of this test's engines hands one on.
  std::string fresh(const Setup& s, const Call& c, std::optional<TimingProfile> timing = std::nullopt) {
    fresh_.push_back(new_bench(s));
    return observe(*fresh_.back(), c, std::move(timing));
  }
  std::string fresh_under_debugger(const Setup& s, const Call& c, StepRecorder& steps) {
    fresh_.push_back(new_bench(s));
    engine_of(*fresh_.back()).set_debugger(&steps);
    return observe(*fresh_.back(), c);
  }

  // The call on the kept bench (first, so that it takes any emulator a closed bench left),
  // then on a fresh one: the same to the cycle.
  void expect_as_fresh(Bench& kept, const Setup& s, const Call& c, std::optional<TimingProfile> timing = std::nullopt) {
    const std::string seen = observe(kept, c, timing);
    EXPECT_EQ(seen, fresh(s, c, std::move(timing)));
  }

  std::unique_ptr<Bench> holder_ = new_bench({});
  std::vector<std::unique_ptr<Bench>> fresh_;
};

// Groups of routines of one size, each run after the others at one load address (so the
// next one's bytes replace the last one's in place) and at the seed's picks; a routine
// met again after others runs as it did the first time.
TEST_F(KeptState, ARoutinePlacedWhereAnotherOfItsSizeWasRunsAsOnAFreshEngine) {
  const std::vector<std::vector<Call>> groups = {
      {{"read_devid", {0, 0}}, {"load_in_slot_then_use", {5, 7}}, {"write_past", {3}}, {"read_unowned", {0}},
       {"read_devid", {0, 0}}},
      {{"divide_then_read", {1000, 7}}, {"mul_then_use", {70000, 3}}, {"store_arg", {9}}, {"divide_then_read", {1000, 7}},
       {"mul_then_use", {70000, 3}}},
      {{"load_loop", {4, 0}}, {"devid_loop", {4, 0}}, {"mul_then_other", {70000, 3}}, {"load_loop", {4, 0}}},
  };
  for (const Setup& setup : {Setup{kAt}, Setup{}}) {
    for (const auto& group : groups) {
      auto kept = new_bench(setup);
      for (const Call& c : group) {
        SCOPED_TRACE(std::string(c.function) + (setup.at ? " at a fixed address" : " at the seed's picks"));
        expect_as_fresh(*kept, setup, c);
      }
    }
  }
}

// The cycle model's costs kept with a placement were worked out under one profile: the
// same placed routine under another costs what a fresh engine charges under that one, and
// so does the first profile again after it.
TEST_F(KeptState, TheSamePlacementUnderAnotherTimingProfileCostsAsOnAFreshEngine) {
  std::vector<TimingProfile> profiles = {TimingProfile::typical(), TimingProfile::fast(), TimingProfile::slow()};
  for (const char* change : {"flash_wait=1", "load_use=0", "hilo_latency=1", "mul=dependents", "divide=m4k",
                             "ram_wait=1", "sfr_access_pbclk=2"}) {
    TimingProfile p = TimingProfile::typical();
    const std::string text(change);
    p.set(text.substr(0, text.find('=')), text.substr(text.find('=') + 1));
    profiles.push_back(p);
  }
  const std::vector<Call> calls = {{"load_then_use", {5, 7}}, {"mflo_then_use", {100, 7}},
                                   {"mul_then_other", {70000, 3}}, {"divide_spin", {6}},
                                   {"devid_loop", {3, 0}}, {"store_arg", {9}}};
  for (const Call& c : calls) {
    auto kept = new_bench({});
    for (size_t i = 0; i <= profiles.size(); ++i) {
      const TimingProfile& p = profiles[i % profiles.size()];  // the first one again at the end
      SCOPED_TRACE(std::string(c.function) + " under " + p.describe());
      expect_as_fresh(*kept, {}, c, p);
    }
  }
}

// A thread's next bench often gets the last one's flash and RAM buffers back, and its
// engine the last one's emulator, which then keeps its mapping: nothing the first bench
// ran may show in the second, whether it places the same routine at the same address or
// another one there.
TEST_F(KeptState, ASecondBenchWhereTheFirstOnesMemoryWasRunsAsAFreshOne) {
  // The same routine at the same address, another of its size there, and one whose MDU
  // instructions lie elsewhere.
  const Call divide{"divide_then_read", {1000, 7}}, mul{"mul_then_use", {70000, 3}}, spin{"divide_spin", {6}};
  const Call loop{"devid_loop", {3, 0}};
  // Worked out first, so that nothing is allocated between the two benches below and no
  // fresh bench takes an emulator they hand on.
  const std::vector<Call> seconds = {divide, mul, spin};
  std::vector<std::string> expected;
  for (const Call& c : seconds) expected.push_back(fresh({kAt}, c));
  const std::string expected_loop = fresh({kAt}, loop);
  for (size_t i = 0; i < seconds.size(); ++i) {
    SCOPED_TRACE(seconds[i].function);
    // The allocator hands the freed buffers back once it has settled on where benches go.
    std::unique_ptr<Bench> next;
    for (int attempt = 0; attempt < 4 && !next; ++attempt) {
      const uint8_t* flash = nullptr;
      {
        auto first = new_bench({kAt});
        observe(*first, divide);
        observe(*first, loop);
        observe(*first, divide);
        flash = first->memory().flash().data();
      }
      next = new_bench({kAt});
      if (next->memory().flash().data() != flash) next.reset();
    }
    if (!next) GTEST_SKIP() << "the allocator gave each next bench other buffers";
    EXPECT_EQ(observe(*next, seconds[i]), expected[i]);
    EXPECT_EQ(observe(*next, loop), expected_loop);
  }
}

// A debugger pauses at every instruction of a call it is attached for, even when the
// routine's translations were kept from calls without one; and the calls after it are
// plain again.
TEST_F(KeptState, ADebuggerAttachedBetweenCallsSeesEveryInstruction) {
  const Call c{"divide_spin", {4}};
  auto kept = new_bench({kAt});
  const std::string plain = observe(*kept, c);
  EXPECT_EQ(plain, fresh({kAt}, c));
  EXPECT_EQ(observe(*kept, c), plain);

  StepRecorder steps, fresh_steps;
  engine_of(*kept).set_debugger(&steps);
  const std::string debugged = observe(*kept, c);
  EXPECT_EQ(debugged, fresh_under_debugger({kAt}, c, fresh_steps));
  EXPECT_EQ(steps.steps, fresh_steps.steps);
  EXPECT_EQ(steps.end, fresh_steps.end);
  EXPECT_FALSE(steps.steps.empty());

  engine_of(*kept).set_debugger(nullptr);
  EXPECT_EQ(observe(*kept, c), plain);
  EXPECT_EQ(steps.steps.size(), fresh_steps.steps.size());  // no pause after it was taken off
}

// A long-lived engine takes a new emulator every so many calls and keeps the routine
// where it was: the call after that runs as on a fresh engine.
TEST_F(KeptState, ACallOnTheEnginesNextEmulatorRunsAsOnAFreshEngine) {
  const Call c{"divide_spin", {6}};
  auto kept = new_bench({kAt});
  const std::vector<uint8_t> code = test_code(c.function);
  const HostValue n = kept->new_int(6);
  for (uint64_t i = 0; i < EmulatedEngine::kCallsPerEmulator; ++i) engine_of(*kept).run_code(*kept, c.function, code, {&n, 1});
  expect_as_fresh(*kept, {kAt}, c);
  expect_as_fresh(*kept, {kAt}, {"mul_then_use", {70000, 3}});
}

// A call that stops (the fence, a CPU exception, the instruction limit mid-block) leaves
// nothing behind for the next call on the engine: that call, and the stopped one again,
// run as on a fresh engine.
TEST_F(KeptState, ACallAfterAStoppedOneRunsAsOnAFreshEngine) {
  struct Case {
    Setup setup;
    Call stopped;
    Call next;
  };
  const Case cases[] = {
      {{kAt}, {"write_past", {3}}, {"store_arg", {9}}},
      {{kAt}, {"read_unowned", {0}}, {"read_devid", {0, 0}}},
      {{kAt}, {"unaligned_load", {1}}, {"load_then_use", {5, 7}}},
      {{kAt}, {"invalid_instruction", {0}}, {"load_then_use", {5, 7}}},
      {{kAt}, {"read_sfr", {sfr::kSfrBase}}, {"read_sfr", {sfr::DEVID::address}}},
      {{kAt}, {"store_into_own_code", {0}}, {"spin", {3}}},
      {{}, {"jump_absolute", {0}}, {"spin", {3}}},
      // The limit falls inside the loop's block; the next calls end before it.
      {{kAt, 1, 1001}, {"spin", {1000}}, {"spin", {10}}},
      {{kAt, 1, 1001}, {"divide_spin", {1000}}, {"divide_spin", {10}}},
      {{kAt, 1, 1001}, {"devid_loop", {1000, 0}}, {"devid_loop", {10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stopped.function) + " then " + c.next.function);
    auto kept = new_bench(c.setup);
    const std::string stopped = observe(*kept, c.stopped);
    EXPECT_NE(stopped.find("fault"), std::string::npos) << stopped;
    EXPECT_EQ(stopped, fresh(c.setup, c.stopped));
    // A refused store left the placed bytes as they were.
    const std::vector<uint8_t> code = test_code(c.stopped.function);
    const auto placed = kept->memory().bytes(engine_of(*kept).last_load_address(), static_cast<uint32_t>(code.size()));
    EXPECT_TRUE(std::equal(code.begin(), code.end(), placed.begin()));
    expect_as_fresh(*kept, c.setup, c.next);
    EXPECT_EQ(observe(*kept, c.stopped), stopped);
    expect_as_fresh(*kept, c.setup, c.next);
  }
}

}  // namespace
}  // namespace mxr::test
