// Both engines time a routine's SFR accesses by one rule: the access sees the clock as it
// stood at the accessing instruction, and the chip's wait cycles follow it.
#include <gtest/gtest.h>

#include "tests/support/engines.hpp"
#include "tests/support/sfr_log.hpp"

namespace mxr::test {
namespace {

class SfrTiming : public OnEngine {
 protected:
  // The chip time a call takes and the times its register writes were seen at, relative
  // to its start.
  struct Timed {
    uint64_t cycles;
    std::vector<uint64_t> writes;
  };
  Timed timed(const char* routine, uint64_t wait) {
    bench::TimingProfile timing = bench::TimingProfile::fast();
    timing.sfr_access_pbclk = static_cast<uint32_t>(wait);  // at PBDIV 1: SYSCLK cycles
    b().chip().set_timing(timing);
    SfrWriteLog log(b());
    const uint64_t start = b().clock().now();
    b().call(routine);
    Timed t{b().clock().now() - start, {}};
    for (const auto& w : log.writes()) t.writes.push_back(w.cycle - start);
    return t;
  }
};

TEST_P(SfrTiming, WaitCyclesFollowEachAccess) {
  // npins reads DEVID once; startclock writes IEC0CLR, then IEC0SET.
  EXPECT_EQ(timed("npins", 7).cycles, timed("npins", 0).cycles + 7);
  const Timed plain = timed("startclock", 0), waiting = timed("startclock", 7);
  EXPECT_EQ(waiting.cycles, plain.cycles + 2 * 7);
  // The first write is seen before its own wait, the second after the first one's.
  ASSERT_EQ(waiting.writes.size(), 2u);
  EXPECT_EQ(waiting.writes[0], plain.writes[0]);
  EXPECT_EQ(waiting.writes[1], plain.writes[1] + 7);
}

MXR_ON_EVERY_ENGINE(SfrTiming);

}  // namespace
}  // namespace mxr::test
