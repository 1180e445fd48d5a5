/*
 * Checks that turning a tick into its starting nanosecond and back gives the same tick, near the
 * start and after many hours.
 */
#include "services/emulated_time.h"

#include <gtest/gtest.h>

namespace services {
namespace {

TEST(EmulatedTime, TicksLieAtWholeTimerPeriodsFromTheStart) {
  // 582 ticks are 582 * 2048 / 1 193 182 s = 0.998 955 733 5 s, rounded up to a whole ns.
  EXPECT_EQ(tickStartNs(582), 998'955'734);
  // Tick 583 starts at 583 * 2048 / 1193182 = 1.0007 s, just too late.
  EXPECT_EQ(lastTickAt(kNsPerSecond), 582);
  EXPECT_EQ(lastTickAt(0), 0);
}

TEST(EmulatedTime, TickArithmeticDoesNotDriftOverManyHours) {
  const std::int64_t tenHoursOfTicks = 10 * 3600 * kTimerClockHz / kTickPeriods;
  for (std::int64_t tick : {tenHoursOfTicks, tenHoursOfTicks + 1, tenHoursOfTicks + 12345}) {
    EXPECT_EQ(lastTickAt(tickStartNs(tick)), tick);
    // One nanosecond earlier must still belong to the previous tick.
    EXPECT_EQ(lastTickAt(tickStartNs(tick) - 1), tick - 1);
  }
}

}  // namespace
}  // namespace services
