// The descriptions' one generator: a comparison of two packages (answered reach) meets
// only calls that must end with a result of the routine's own, while a fuzz campaign's
// reach crosses the limits that may stop or hang a call too.
#include <gtest/gtest.h>

#include <algorithm>

#include "routines/description/description.hpp"

namespace mxr::describe {
namespace {

bool waits(const Description& d, const Case& c) {
  return std::find(d.documented_waits.begin(), d.documented_waits.end(), c.device) != d.documented_waits.end();
}

TEST(Generator, AnsweredReachCrossesOnlyLimitsAnsweredWithAResult) {
  for (const Description& d : descriptions()) {
    SCOPED_TRACE(d.routine);
    for (uint64_t seed = 0; seed < 300; ++seed) {
      const Case c = make_case(d, seed, Case::Reach::Answered);
      EXPECT_TRUE(c.admits.empty()) << "seed " << seed << ": " << c.limit;
      EXPECT_FALSE(waits(d, c)) << "seed " << seed << ": " << device_state_name(c.device);
      EXPECT_EQ(c.describe(), make_case(d, seed, Case::Reach::Answered).describe());
    }
  }
}

TEST(Generator, AnyLimitReachCrossesTheLimitsThatStopACallAndMeetsTheDocumentedWaits) {
  size_t stopping = 0, waiting = 0;
  for (const Description& d : descriptions())
    for (uint64_t seed = 0; seed < 300; ++seed) {
      const Case c = make_case(d, seed);
      stopping += !c.admits.empty();
      waiting += waits(d, c);
    }
  EXPECT_GT(stopping, 0u);
  EXPECT_GT(waiting, 0u);
}

}  // namespace
}  // namespace mxr::describe
