// Mutex locking: a blocking lock for kTimeoutNone, otherwise one attempt per
// millisecond until the time-out, so kTimeoutImmediate tries exactly once.
#include "engine/thread/sync/mutex.h"

#include <cstdio>

#include "engine/thread/assertion.h"
#include "engine/thread/thread.h"
#include "engine/thread/thread_time.h"
#include "platform/thread/native_semaphore.h"

namespace Vy::Thread {

Mutex::Mutex(const MutexParameters* pParameters, bool bDefaultParameters) {
    if (pParameters != nullptr) {
        Init(pParameters);
    } else if (bDefaultParameters) {
        const MutexParameters defaults;
        Init(&defaults);
    }
}

Mutex::~Mutex() {
    // Destroying a held mutex is reported, but the platform object is still torn down.
    VY_THREAD_CHECK(mMutexData.mnLockCount == 0);
    if (!mMutexData.mbCreated) return;
    if (mMutexData.mbIntraProcess) {
        platform::DestroyNativeLock(&mMutexData.mData);
    } else {
        platform::CloseNativeSemaphore(mMutexData.mpKernelMutex);
    }
}

bool Mutex::Init(const MutexParameters* pParameters) {
    // mbCreated is set only at the end, so after a failed creation Init can be called again, and
    // Lock and Unlock return -1 until it succeeds.
    if (pParameters == nullptr || mMutexData.mbCreated) return false;
    mMutexData.mnLockCount.store(0);
    mMutexData.mbIntraProcess = pParameters->mbIntraProcess;
    if (pParameters->mbIntraProcess) {
        platform::InitNativeLock(&mMutexData.mData);
    } else {
        // The two extra characters make room for the "m." prefix, which keeps mutex names apart
        // from the "s." names of semaphores.
        char name[kObjectNameSize + 2] = "";
        if (pParameters->mName[0] != '\0') snprintf(name, sizeof name, "m.%s", pParameters->mName);
        // One unit with a maximum of one makes the semaphore a lock: taking the unit is holding
        // it.
        mMutexData.mpKernelMutex = platform::CreateNativeSemaphore(1, 1, name);
        VY_THREAD_CHECK_TEXT(mMutexData.mpKernelMutex != nullptr, "*(HANDLE*)mMutexData.mData != 0");
        if (mMutexData.mpKernelMutex == nullptr) return false;
    }
    mMutexData.mbCreated = true;
    return true;
}

bool Mutex::IsOwnedByCaller() const {
    // The count is tested as well as the id because Unlock leaves mThreadId in place; after the
    // last Unlock the id still names the previous owner.
    return mMutexData.mnLockCount.load(std::memory_order_relaxed) > 0 &&
           mMutexData.mThreadId.load(std::memory_order_relaxed) == GetThreadId();
}

int Mutex::Lock(const ThreadTime& timeoutAbsolute) {
    // Nesting is expected to stay below 100000; deeper locks are reported but taken.
    VY_THREAD_CHECK(mMutexData.mnLockCount < 100000);
    if (!mMutexData.mbCreated) return -1;
    if (mMutexData.mbIntraProcess) {
        if (timeoutAbsolute == kTimeoutNone) {
            platform::LockNativeLock(&mMutexData.mData);
        } else {
            CheckAbsoluteTimeout(timeoutAbsolute);
            // The attempt comes before the clock is read, so a time that has already passed still
            // gets one try. A nested call by the owner succeeds at once, since the platform lock
            // is recursive.
            while (!platform::TryLockNativeLock(&mMutexData.mData)) {
                if (GetThreadTime() >= timeoutAbsolute) return -2;
                Sleep(1);
            }
        }
    } else if (!IsOwnedByCaller()) {
        // The kernel object is taken once; recursion is counted here.
        const int waited = platform::WaitNativeSemaphore(mMutexData.mpKernelMutex, ToRelativeTimeout(timeoutAbsolute));
        // Both failure returns come before the owner and count are touched, so a failed wait
        // leaves the holder's record as it was.
        if (waited == platform::kNativeWaitTimeout) return -2;
        if (waited != platform::kNativeWaitDone) {
            VY_THREAD_CHECK(false);
            return -1;
        }
    }
    const ThreadId owner = GetThreadId();
    VY_THREAD_CHECK_TEXT(owner != kThreadIdInvalid, "mMutexData.mThreadId = Vy::Thread::GetThreadId()");
    // Owner and count are written only once the lock is held. A first Lock stores 1 and returns 1,
    // a nested one stores and returns 2.
    mMutexData.mThreadId.store(owner, std::memory_order_relaxed);
    // Only the owner changes the count, so a plain store suffices; it is
    // atomic for the readers that look without holding the mutex.
    const int count = mMutexData.mnLockCount.load(std::memory_order_relaxed);
    VY_THREAD_CHECK_TEXT(count >= 0, "mMutexData.mnLockCount >= 0");
    mMutexData.mnLockCount.store(count + 1, std::memory_order_relaxed);
    return count + 1;
}

int Mutex::Unlock() {
    const bool owner = mMutexData.mThreadId.load(std::memory_order_relaxed) == GetThreadId();
    const int count = mMutexData.mnLockCount.load(std::memory_order_relaxed);
    VY_THREAD_CHECK_TEXT(owner, "mMutexData.mThreadId == Vy::Thread::GetThreadId()");
    VY_THREAD_CHECK_TEXT(count > 0, "mMutexData.mnLockCount > 0");
    // Nothing is changed for a caller that is not the owner or for a mutex that is already free.
    if (!owner || count <= 0 || !mMutexData.mbCreated) return -1;
    const int left = count - 1;
    // The count must be lowered before the platform lock is released: afterwards another thread
    // may take it and store its own count, which a late store here would overwrite.
    mMutexData.mnLockCount.store(left, std::memory_order_relaxed);
    if (mMutexData.mbIntraProcess) {
        // Each Lock took the recursive platform lock once, so each Unlock releases it once. The
        // semaphore was taken only at the first level and goes back when the count reaches 0: from
        // depth 2, the first call returns 1 and keeps it.
        platform::UnlockNativeLock(&mMutexData.mData);
    } else if (left == 0) {
        const bool released = platform::ReleaseNativeSemaphore(mMutexData.mpKernelMutex, 1);
        VY_THREAD_CHECK_TEXT(released, "*(HANDLE*)mMutexData.mData != 0");
    }
    return left;
}

}  // namespace Vy::Thread
