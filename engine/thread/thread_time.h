// The thread clock and the turning of absolute time-outs into relative
// waits, with the checks that catch miscomputed time-outs.
#pragma once

#include "engine/thread/thread_types.h"

namespace Vy::Thread {

ThreadTime GetThreadTime();

// Reports an absolute time-out that is neither kTimeoutImmediate nor above
// kMinimumAbsoluteTimeout; the value is still used as given.
void CheckAbsoluteTimeout(const ThreadTime& timeoutAbsolute);
// Milliseconds still to go: kRelativeInfinite for kTimeoutNone, 0 for
// kTimeoutImmediate or a time-out that has passed. Checks both forms.
uint32_t ToRelativeTimeout(const ThreadTime& timeoutAbsolute);
// True once the present time is at or past the time-out (never for kTimeoutNone).
bool HasTimedOut(const ThreadTime& timeoutAbsolute);

}  // namespace Vy::Thread
