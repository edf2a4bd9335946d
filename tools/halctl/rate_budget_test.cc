// The replay's pace: every rate kept exactly over whole seconds, low rates and rates that do not
// divide by 100 included, with the bytes spread evenly over the ticks.
#include "tools/halctl/rate_budget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(RateBudget, EachSecondSendsTheWholeRateSpreadOverItsTicks) {
  for (uint32_t rate : {1u, 7u, 50u, 99u, 100u, 150u, 960u, 4799u, 115200u, 100000000u}) {
    SCOPED_TRACE(rate);
    RateBudget budget(rate);
    for (int second = 0; second < 3; ++second) {
      uint64_t sent = 0;
      for (uint64_t tick = 0; tick < RateBudget::kTicksPerSecond; ++tick) {
        size_t bytes = budget.Tick();
        EXPECT_LE(bytes, rate / RateBudget::kTicksPerSecond + 1);
        sent += bytes;
      }
      EXPECT_EQ(sent, rate);
    }
  }
}

}  // namespace
