// The M4K cycle model on the emulated engine: the cycles a call takes beyond one per
// instruction, where the multiply/divide unit or the flash makes the pipeline wait. The
// expected stalls come from the core's table of MDU latencies and repeat rates.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bench/bench.hpp"
#include "bench/engines/emulated.hpp"
#include "tests/emulated/test_code.hpp"

namespace mxr::test {
namespace {

using namespace bench;

struct Cost {
  int64_t value;
  uint64_t instructions;
  uint64_t cycles;
  uint64_t stall() const { return cycles - instructions; }
};

class CycleModel : public ::testing::Test {
 protected:
  // The rules these tests pin: the cheapest pipeline, no wait states, the M4K divide table.
  CycleModel() { bench_.chip().set_timing(profile(0)); }
  static TimingProfile profile(uint32_t flash_wait) {
    TimingProfile p = TimingProfile::fast();
    p.divide = TimingProfile::DivideTable::M4k;
    p.flash_wait = flash_wait;
    return p;
  }
  Bench bench_{Pinout::Pin28, std::make_unique<EmulatedEngine>()};
  EmulatedEngine& engine() { return static_cast<EmulatedEngine&>(bench_.engine()); }

  // Runs one of the routines of code/mdu_timing.cpp with the two operands.
  Cost run(const std::string& routine, int64_t a, int64_t b) {
    const HostValue args[] = {bench_.new_int(a), bench_.new_int(b)};
    const uint64_t start = bench_.clock().now();
    const RunResult r = engine().run_code(bench_, routine, test_code(routine), args);
    return {static_cast<int64_t>(r.value), r.instructions, bench_.clock().now() - start};
  }
};

// The core detects the dividend's size, its sign extension included.
TEST_F(CycleModel, MfloRightAfterADivideWaitsForTheDividendsSize) {
  struct Case {
    const char* routine;
    int64_t dividend;
    uint32_t latency;
  };
  const Case cases[] = {
      {"divide_then_read", 100, 12},
      {"divide_then_read", -100, 12},
      {"divide_then_read", 127, 12},
      {"divide_then_read", 128, 19},
      {"divide_then_read", -32768, 19},
      {"divide_then_read", 32768, 26},
      {"divide_then_read", -8388608, 26},
      {"divide_then_read", 8388608, 33},
      {"divide_then_read", INT32_MIN, 33},
      {"divide_unsigned_then_read", 200, 12},
      {"divide_unsigned_then_read", 65535, 19},
      {"divide_unsigned_then_read", 0xFFFFFF9C, 33},  // -100 as unsigned: 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " of " + std::to_string(c.dividend));
    const Cost cost = run(c.routine, c.dividend, 3);
    EXPECT_EQ(cost.instructions, 6u);
    // MFLO issues the cycle after the divide and waits for the rest of its latency.
    EXPECT_EQ(cost.stall(), c.latency - 1);
    const int64_t quotient =
        std::string(c.routine) == "divide_then_read"
            ? static_cast<int32_t>(c.dividend) / 3
            : static_cast<int64_t>(static_cast<uint32_t>(c.dividend) / 3u);
    EXPECT_EQ(cost.value, quotient);
  }
}

// Where MFLO stands after a 32-bit divide (latency 33): later issues wait less, across
// blocks too; a divide annulled in a likely branch's delay slot leaves nothing to wait
// for, and an annulled MFLO waits for nothing.
TEST_F(CycleModel, WorkBetweenADivideAndItsResultHidesTheLatency) {
  struct Case {
    const char* routine;
    uint64_t stall;
  };
  const Case cases[] = {
      {"divide_in_taken_slot_then_read", 33 - 1},
      {"divide_branch_then_read", 33 - 3},
      {"divide_work_then_read", 0},
      {"divide_annulled_then_read", 0},
      {"divide_then_annulled_read", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const Cost cost = run(c.routine, 0x40000000, 3);
    EXPECT_EQ(cost.stall(), c.stall);
    if (c.stall != 0 || std::string(c.routine) == "divide_work_then_read") {
      EXPECT_EQ(cost.value, 0x40000000 / 3);
    }
  }
}

// rt decides a multiply's size: 16 bits issue every cycle with the result ready at once,
// 32 bits every other cycle with a latency of 2; MUL's product takes a cycle longer.
TEST_F(CycleModel, MultipliesWaitByTheSizeOfRt) {
  struct Case {
    const char* routine;
    int64_t rs, rt;
    uint64_t stall;
  };
  const Case cases[] = {
      // Second MULT after 1 cycle of a repeat rate of 2, MFLO after 1 of a latency of 2.
      {"multiply_twice_then_read", 3, 100000, 1 + 1},
      {"multiply_twice_then_read", 100000, 3, 0},  // rs's size does not count
      {"multiply_twice_then_read", 3, -1, 0},      // signed: -1 is 16 bits
      {"multiply_twice_then_read", 3, 32768, 1 + 1},
      {"multiply_unsigned_twice_then_read", 3, 32768, 0},
      {"multiply_unsigned_twice_then_read", 3, 0xFFFFFFFF, 1 + 1},
      {"mul_then_use", 7, 1000, 2 - 1},
      {"mul_then_use", 7, 100000, 3 - 1},
      {"mul_in_slot_then_use", 7, 100000, 3 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " rt " + std::to_string(c.rt));
    const Cost cost = run(c.routine, c.rs, c.rt);
    EXPECT_EQ(cost.stall(), c.stall);
    const uint32_t low = static_cast<uint32_t>(c.rs) * static_cast<uint32_t>(c.rt);
    const bool mul = std::string(c.routine).starts_with("mul_");
    const bool is_unsigned = std::string(c.routine) == "multiply_unsigned_twice_then_read";
    EXPECT_EQ(cost.value, is_unsigned ? int64_t{low} : int64_t{static_cast<int32_t>(low + (mul ? 1 : 0))});
  }
}

// A multiply after an 8-bit divide waits out the divide's repeat rate of 11; its own
// 16-bit result is then ready for MFLO at once.
TEST_F(CycleModel, AnMduOperationWaitsForTheDivideBeforeIt) {
  const Cost cost = run("divide_then_multiply", 100, 3);
  EXPECT_EQ(cost.stall(), 11u - 1);
  EXPECT_EQ(cost.value, 9);
}

// Each instruction waits its fetch; the divide goes on meanwhile, so MFLO's wait shrinks
// by the wait states before it.
TEST_F(CycleModel, FetchWaitStatesDelayEveryInstructionAndOverlapTheDivide) {
  for (uint32_t wait : {0u, 1u, 3u, 20u}) {
    SCOPED_TRACE("wait states " + std::to_string(wait));
    bench_.chip().set_timing(profile(wait));
    const Cost cost = run("divide_then_read", 100, 3);  // latency 12
    const uint64_t mflo_wait = wait >= 11 ? 0 : 11 - wait;
    EXPECT_EQ(cost.cycles, cost.instructions * (1 + wait) + mflo_wait);
  }
}

// Each named profile's rules, shown by hand-written sequences: the cycles a call takes
// beyond one per instruction. fast: no interlocks or waits, MUL stalls its users only,
// the 4K divide figures. typical: a load-use interlock of 1, MFHI/MFLO latency 2, the 4Kc
// MUL rule, the 4K divide figures, an SFR access 1 PBCLK cycle. slow: as typical with the
// M4K divide table, a RAM and a flash wait state and an SFR access 2 PBCLK cycles.
TEST_F(CycleModel, EachProfileChargesItsInterlocksAndWaits) {
  struct Case {
    const char* routine;
    int64_t a, b;
    const char* why;
    uint64_t fast, typical, slow;  // the stall
  };
  // slow's flash wait costs each instruction one more: 4 to 9 instructions here.
  const Case cases[] = {
      {"load_then_use", 1, 0, "load-use 1; slow: + 1 RAM + 4 fetches", 0, 1, 1 + 1 + 4},
      {"load_then_other_then_use", 1, 0, "no interlock; slow: 1 RAM + 5 fetches", 0, 0, 1 + 5},
      {"load_in_slot_then_use", 1, 0, "the slot's load before the target", 0, 1, 1 + 1 + 5},
      {"mflo_then_use", 3, 5, "MFLO latency 2; slow: + 2 RAM + 8 fetches", 0, 1, 1 + 2 + 8},
      {"mul_then_other", 3, 5, "4Kc: MUL (rt 16 bits) holds the next 1", 0, 1, 1 + 2 + 9},
      {"mul_then_other", 3, 100000, "4Kc: MUL (rt 32 bits) holds the next 2", 0, 2, 2 + 2 + 9},
      {"read_devid", 0, 0, "an SFR access: 0, 1, 2 PBCLK; slow: + 5 fetches", 0, 1, 2 + 5},
      // The dividend 100 (8 bits): 4K signed 10, M4K 12. t1's load-use comes first; slow's
      // fetch wait before MFLO hides one more cycle of the divide.
      {"divide_then_read", 100, 3, "divide", 10 - 1, 1 + 10 - 1, 1 + 2 + 6 + 12 - 2},
      {"divide_unsigned_then_read", 200, 3, "divide, unsigned: 4K 9", 9 - 1, 1 + 9 - 1,
       1 + 2 + 6 + 12 - 2},
  };
  for (const std::string& name : TimingProfile::names()) {
    bench_.chip().set_timing(TimingProfile::named(name));
    for (const Case& c : cases) {
      SCOPED_TRACE(name + ": " + c.routine + " (" + c.why + ")");
      const uint64_t expected = name == "fast" ? c.fast : name == "typical" ? c.typical : c.slow;
      EXPECT_EQ(run(c.routine, c.a, c.b).stall(), expected);
    }
  }
}

// A loop's later turns cost what its first does, by the same rules: every instruction's
// fetch wait, each RAM load's wait, each SFR access and, from the second turn on, the
// interlock of the loop's first word on the load in the delay slot before it. Each
// routine stays placed while the profile changes under it.
TEST_F(CycleModel, EveryTurnOfALoopPaysItsInterlockAndWaits) {
  for (const bool sfr : {false, true}) {
    const char* routine = sfr ? "devid_loop" : "load_loop";
    for (const std::string& name : TimingProfile::names()) {
      const TimingProfile p = TimingProfile::named(name);
      bench_.chip().set_timing(p);
      for (const uint64_t turns : {1, 2, 7}) {
        SCOPED_TRACE(name + ", " + routine + ", turns " + std::to_string(turns));
        const Cost c = run(routine, static_cast<int64_t>(turns), 0);
        ASSERT_EQ(c.instructions, 3 + 4 * turns + 2);
        const uint64_t ram_loads = sfr ? 1 : 1 + turns, sfr_reads = sfr ? turns : 0;
        EXPECT_EQ(c.stall(), c.instructions * p.flash_wait + ram_loads * p.ram_wait +
                                 sfr_reads * p.sfr_access_pbclk + (turns - 1) * p.load_use);
      }
    }
  }
}

// An SFR access costs its PBCLK cycles in SYSCLK cycles: twice as many at PBDIV 2.
TEST_F(CycleModel, AnSfrAccessCostsPbclkCycles) {
  bench_.set_clocks(40'000'000, 2);
  for (const auto& [name, stall] : {std::pair{"fast", 0u}, {"typical", 2u}, {"slow", 4u + 5}}) {
    bench_.chip().set_timing(TimingProfile::named(name));
    EXPECT_EQ(run("read_devid", 0, 0).stall(), stall) << name;
  }
}

// A profile is picked by name and changed one parameter at a time; a name, parameter or
// value it cannot take is refused with the choices named.
TEST(TimingProfile, NamedProfilesAndParametersByText) {
  TimingProfile p = TimingProfile::named("typical");
  EXPECT_EQ(p.describe(),
            "load_use=1 hilo_latency=2 mul=4kc divide=core4k ram_wait=0 flash_wait=0 "
            "sfr_access_pbclk=1");
  p.set("ram_wait", "1");
  p.set("mul", "dependents");
  EXPECT_EQ(p.ram_wait, 1u);
  EXPECT_EQ(p.mul, TimingProfile::MulStall::Dependents);
  EXPECT_EQ(p.name, "typical,ram_wait=1,mul=dependents");
  const std::pair<const char*, const char*> refused[] = {
      {"load_use", "2"}, {"hilo_latency", "0"}, {"sfr_access_pbclk", "x"},
      {"mul", "often"},  {"divide", "fast"},    {"cache", "1"}};
  for (const auto& [parameter, value] : refused)
    EXPECT_THROW(p.set(parameter, value), std::invalid_argument) << parameter << "=" << value;
  EXPECT_THROW(TimingProfile::named("quick"), std::invalid_argument);
}

}  // namespace
}  // namespace mxr::test
