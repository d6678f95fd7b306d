// Counting semaphores with relative millisecond time-outs, in place of the
// kernel semaphore. An unnamed semaphore is private to this process; a named
// one is a POSIX named semaphore that other processes open by the same name.
// Time-outs run on the real-time clock, as POSIX semaphore waits do.
#pragma once

#include <cstdint>

namespace platform {

struct NativeSemaphore;

constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;

enum NativeWaitResult : int { kNativeWaitDone = 0, kNativeWaitTimeout = 1, kNativeWaitFailed = -1 };

// `name` null or empty gives a private semaphore. A named one that exists
// already is opened and keeps its count. Null on failure.
NativeSemaphore* CreateNativeSemaphore(int initialCount, int maximumCount, const char* name);
void CloseNativeSemaphore(NativeSemaphore* semaphore);
// Takes one unit, waiting at most `relativeMs` (kWaitInfinite: no limit).
int WaitNativeSemaphore(NativeSemaphore* semaphore, uint32_t relativeMs);
// Adds `count` units; false (nothing added) when that would pass the maximum.
bool ReleaseNativeSemaphore(NativeSemaphore* semaphore, int count);
// Removes a name from the system; processes holding it keep their semaphore.
bool RemoveNativeSemaphoreName(const char* name);

}  // namespace platform
