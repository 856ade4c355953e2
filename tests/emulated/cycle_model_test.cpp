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
    engine().options().fetch_wait_states = wait;
    const Cost cost = run("divide_then_read", 100, 3);  // latency 12
    const uint64_t mflo_wait = wait >= 11 ? 0 : 11 - wait;
    EXPECT_EQ(cost.cycles, cost.instructions * (1 + wait) + mflo_wait);
  }
}

}  // namespace
}  // namespace mxr::test
