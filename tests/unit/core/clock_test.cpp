#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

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

// A wait for a descriptor keeps the system clock's pump running (the GUI repaints through
// it) and still ends as poll would: on data, or at its time-out.
TEST(SystemClock, WaitForADescriptorPumps)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int pumps = 0;
    SystemClock::setPump([&] { ++pumps; }, 10);
    SystemClock clock;
    pollfd p{fds[0], POLLIN, 0};
    const uint64_t start = clock.nowMs();
    EXPECT_EQ(clock.pollFd(p, 200), 0);
    EXPECT_GE(clock.nowMs() - start, 200u);
    EXPECT_GE(pumps, 10) << "200 ms at a 10 ms pump interval";

    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    pumps = 0;
    EXPECT_EQ(clock.pollFd(p, 5000), 1);
    EXPECT_TRUE(p.revents & POLLIN);
    EXPECT_LE(pumps, 1);
    SystemClock::setPump({});
    ::close(fds[0]);
    ::close(fds[1]);
}
