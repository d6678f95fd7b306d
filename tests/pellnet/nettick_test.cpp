// The millisecond clock: an injected source drives both functions, and
// deadlines measured by signed differences survive the 32-bit wrap.
#include <gtest/gtest.h>

#include "pellnet/nettick.h"

namespace {

uint32_t FakeClock(void* now) { return *static_cast<uint32_t*>(now); }

TEST(NetTick, AnInjectedClockDrivesBothAndDeadlinesSurviveTheWrap) {
    uint32_t now = 0xFFFFFF00u;
    NetTickSetClock(FakeClock, &now);
    EXPECT_EQ(NetTick(), 0xFFFFFF00u);
    const int32_t start = NetConnElapsed();
    now += 0x200;  // wraps past zero
    EXPECT_EQ(NetTick(), 0x100u);
    EXPECT_EQ(NetConnElapsed() - start, 0x200);
    EXPECT_GT(NetConnElapsed() - start, 500);
    NetTickSetClock(nullptr, nullptr);
}

TEST(NetTick, TheSystemClockAdvancesInMilliseconds) {
    NetTickSetClock(nullptr, nullptr);
    const uint32_t first = NetTick();
    const int32_t firstElapsed = NetConnElapsed();
    timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    EXPECT_GE(NetTick() - first, 20u);
    EXPECT_LT(NetTick() - first, 5000u);
    EXPECT_GE(NetConnElapsed() - firstElapsed, 20);
}

}  // namespace
