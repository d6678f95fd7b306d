// The library's millisecond clock over the system's monotonic clock, with a
// replaceable source for tests. The source is set before use on the game's
// thread; reads of the two words are not locked.
#include "pellnet/nettick.h"

#include <ctime>

namespace {

uint32_t MonotonicMilliseconds(void*) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

NetClockFuncT g_clock = MonotonicMilliseconds;
void* g_clockUserData = nullptr;

}  // namespace

extern "C" {

uint32_t NetTick(void) { return g_clock(g_clockUserData); }

int32_t NetConnElapsed(void) { return int32_t(NetTick()); }

void NetTickSetClock(NetClockFuncT pClock, void* pUserData) {
    g_clock = pClock ? pClock : MonotonicMilliseconds;
    g_clockUserData = pClock ? pUserData : nullptr;
}

}  // extern "C"
