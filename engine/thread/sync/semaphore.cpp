// Semaphore counting; see semaphore.h for the cancel rule.
#include "engine/thread/sync/semaphore.h"

#include <cstdio>

#include "engine/thread/assertion.h"
#include "engine/thread/thread_time.h"
#include "platform/thread/native_semaphore.h"

namespace Vy::Thread {

namespace {
constexpr int kMaximumCount = 0x3FFFFFFF;
}

Semaphore::Semaphore(const SemaphoreParameters* pParameters, bool bDefaultParameters) {
    if (pParameters != nullptr) {
        Init(pParameters);
    } else if (bDefaultParameters) {
        const SemaphoreParameters defaults;
        Init(&defaults);
    }
}

Semaphore::Semaphore(int initialCount) {
    const SemaphoreParameters parameters(initialCount);
    Init(&parameters);
}

Semaphore::~Semaphore() { platform::CloseNativeSemaphore(mSemaphoreData.mhSemaphore); }

bool Semaphore::Init(const SemaphoreParameters* pParameters) {
    // A non-null handle marks a finished Init, so a second call cannot replace an object that
    // threads may be waiting on.
    if (pParameters == nullptr || mSemaphoreData.mhSemaphore != nullptr) return false;
    const int initial = pParameters->mInitialCount < 0 ? 0 : pParameters->mInitialCount;
    mSemaphoreData.mnCount.SetValue(initial);
    mSemaphoreData.mnCancelCount.SetValue(0);
    mSemaphoreData.mbIntraProcess = pParameters->mbIntraProcess;
    if (pParameters->mbIntraProcess) {
        // Free units are kept in mnCount and the platform object starts empty; it receives units
        // only for waiters that have to sleep. Starting it at the initial count would hand out
        // those units twice.
        mSemaphoreData.mhSemaphore = platform::CreateNativeSemaphore(0, kMaximumCount, nullptr);
    } else {
        char name[kObjectNameSize + 2] = "";
        if (pParameters->mName[0] != '\0') snprintf(name, sizeof name, "s.%s", pParameters->mName);
        mSemaphoreData.mhSemaphore = platform::CreateNativeSemaphore(initial, kMaximumCount, name);
    }
    VY_THREAD_CHECK(mSemaphoreData.mhSemaphore != 0);
    return mSemaphoreData.mhSemaphore != nullptr;
}

int Semaphore::Wait(const ThreadTime& timeoutAbsolute) {
    const uint32_t relative = ToRelativeTimeout(timeoutAbsolute);
    VY_THREAD_CHECK(mSemaphoreData.mhSemaphore != 0);
    if (mSemaphoreData.mhSemaphore == nullptr) return kResultError;
    if (!mSemaphoreData.mbIntraProcess) {
        const int waited = platform::WaitNativeSemaphore(mSemaphoreData.mhSemaphore, relative);
        if (waited == platform::kNativeWaitTimeout) return kResultTimeout;
        if (waited != platform::kNativeWaitDone) return kResultError;
        // The platform object decides here, and mnCount only follows it for the return value.
        // Units posted through another object of the same name are not in this count, so it can
        // fall below 0 and is reported as 0.
        const int count = mSemaphoreData.mnCount.Decrement();
        return count < 0 ? 0 : count;
    }
    // Below 0, mnCount tells how many waiters are owed a platform unit. From 1, the first Wait
    // reaches 0 and returns without a platform call; the second reaches -1 and sleeps.
    if (mSemaphoreData.mnCount.Decrement() < 0) {
        const int waited = platform::WaitNativeSemaphore(mSemaphoreData.mhSemaphore, relative);
        if (waited != platform::kNativeWaitDone) {
            // The decrement above has to be taken back, or a later Post would release a unit for a
            // waiter that has left.
            CancelWait(1);
            return waited == platform::kNativeWaitTimeout ? kResultTimeout : kResultError;
        }
    }
    return GetCount();
}

int Semaphore::Post(int count) {
    VY_THREAD_CHECK(mSemaphoreData.mhSemaphore != 0);
    if (mSemaphoreData.mhSemaphore == nullptr) return kResultError;
    if (count <= 0) return GetCount();
    if (!mSemaphoreData.mbIntraProcess) {
        mSemaphoreData.mnCount.Add(count);
        const bool result = platform::ReleaseNativeSemaphore(mSemaphoreData.mhSemaphore, count);
        if (!result) {
            // The count was raised ahead of the release, so a refused release has to undo it.
            mSemaphoreData.mnCount.Subtract(count);
            VY_THREAD_CHECK(result);
            return kResultError;
        }
        return GetCount();
    }
    // A waiter can time out just after a Post released a unit for it. That unit stays in the
    // platform object, and the next Wait takes it while lowering mnCount to -1 with nobody asleep.
    // Settling the recorded cancel first brings the count back to 0, so this Post does not release
    // a surplus unit.
    if (mSemaphoreData.mnCancelCount.GetValue() > 0 && mSemaphoreData.mnCount.GetValue() < 0) {
        const int cancelled = mSemaphoreData.mnCancelCount.SetValue(0);
        if (cancelled > 0) CancelWait(cancelled);
    }
    const int before = mSemaphoreData.mnCount.Add(count) - count;
    // Only sleeping waiters need platform units: from -2, Post(5) releases 2 and leaves a count of
    // 3; from -3, Post(1) releases 1 and leaves -2.
    if (before < 0) {
        const int waiters = -before;
        platform::ReleaseNativeSemaphore(mSemaphoreData.mhSemaphore, count < waiters ? count : waiters);
    }
    return GetCount();
}

int Semaphore::GetCount() const {
    const int count = mSemaphoreData.mnCount.GetValue();
    return count < 0 ? 0 : count;
}

void Semaphore::CancelWait(int count) {
    for (;;) {
        const int current = mSemaphoreData.mnCount.GetValue();
        if (current >= 0) break;  // a poster has released the platform semaphore for these waiters
        // The raise stops at 0, since going further would create units nobody posted. Cancelling 3
        // at a count of -2 raises it by 2 and records 1 for a later Post.
        const int raise = count < -current ? count : -current;
        // The swap fails if another thread changed the count since it was read; the loop then
        // starts again from the new value.
        if (mSemaphoreData.mnCount.CompareAndSwap(current + raise, current)) {
            count -= raise;
            break;
        }
    }
    if (count > 0) mSemaphoreData.mnCancelCount.Add(count);
}

}  // namespace Vy::Thread
