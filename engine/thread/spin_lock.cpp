// Test-and-test-and-set: spin on plain reads so that waiters do not fight
// over the cache line, and try the swap only when the lock looks free.
#include "engine/thread/spin_lock.h"

#include "engine/thread/assertion.h"

namespace Vy::Thread {

namespace {
inline void CpuPause() { __builtin_ia32_pause(); }
}  // namespace

void SpinLock::Lock() {
    while (!mLock.CompareAndSwap(1, 0)) {
        while (mLock.GetValue() != 0) CpuPause();
    }
}

void SpinLock::Unlock() {
    VY_THREAD_CHECK(IsLocked());
    mLock.SetValue(0);
}

}  // namespace Vy::Thread
