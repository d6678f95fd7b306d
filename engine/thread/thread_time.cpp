// Thread time is the platform's process tick; see thread_types.h.
#include "engine/thread/thread_time.h"

#include "engine/thread/assertion.h"
#include "platform/thread/tick.h"

namespace Vy::Thread {

static_assert(platform::kTickOrigin > kMinimumAbsoluteTimeout, "real times pass the absolute time-out check");

ThreadTime GetThreadTime() { return platform::GetTickMs(); }

void CheckAbsoluteTimeout(const ThreadTime& timeoutAbsolute) {
    // kTimeoutNone passes too, being the largest value; 5000 would be reported.
    VY_THREAD_CHECK((timeoutAbsolute == kTimeoutImmediate) || (timeoutAbsolute > 10000));
}

uint32_t ToRelativeTimeout(const ThreadTime& timeoutAbsolute) {
    CheckAbsoluteTimeout(timeoutAbsolute);
    if (timeoutAbsolute == kTimeoutNone) return kRelativeInfinite;
    if (timeoutAbsolute == kTimeoutImmediate) return 0;
    const ThreadTime now = GetThreadTime();
    // The values are unsigned, so a time-out already passed must become 0 here; the subtraction
    // would wrap to a huge wait.
    const ThreadTime left = timeoutAbsolute > now ? timeoutAbsolute - now : 0;
    // A finite wait is capped one below kRelativeInfinite so that it cannot turn into an endless
    // one. With 5000000000 ms left the result is 0xFFFFFFFE, which the next check then reports.
    const uint32_t timeoutRelative = left >= kRelativeInfinite ? kRelativeInfinite - 1 : static_cast<uint32_t>(left);
    VY_THREAD_CHECK_TEXT((timeoutRelative == kRelativeInfinite) || (timeoutRelative < kMaximumRelativeTimeout),
                         "(timeoutRelative == INFINITE) || (timeoutRelative < 100000000)");
    return timeoutRelative;
}

bool HasTimedOut(const ThreadTime& timeoutAbsolute) {
    // kTimeoutImmediate is 0, so it counts as timed out at any clock value.
    return timeoutAbsolute != kTimeoutNone && GetThreadTime() >= timeoutAbsolute;
}

}  // namespace Vy::Thread
