#include <gtest/gtest.h>

#include "core/clock.h"

using namespace mst;

TEST(ManualClock, SleepAdvancesAndNotifies)
{
    ManualClock clock(500);
    uint64_t seen = 0;
    clock.setOnAdvance([&](uint64_t now) { seen = now; });
    clock.sleepMs(350);
    clock.advance(50);
    EXPECT_EQ(clock.nowMs(), 900u);
    EXPECT_EQ(seen, 900u);
    EXPECT_EQ(clock.sleptMs(), 350u);
}
