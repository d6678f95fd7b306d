// The recursive mutex of the thread library, with owner tracking and
// absolute time-outs, and the scoped lock that holds one for a block.
//
// An intra-process mutex is a recursive platform lock kept inside the
// object; an inter-process one is a named platform semaphore of one unit,
// whose recursion this object counts. Only the owner may unlock.
#pragma once

#include <atomic>

#include "engine/thread/sync/sync_parameters.h"
#include "engine/thread/thread_types.h"
#include "platform/thread/native_lock.h"

namespace platform {
struct NativeSemaphore;
}

namespace Vy::Thread {

class Mutex {
  public:
    // Null parameters with bDefaultParameters build the default mutex; null
    // without it leaves the mutex for Init.
    explicit Mutex(const MutexParameters* pParameters = nullptr, bool bDefaultParameters = true);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool Init(const MutexParameters* pParameters);
    // The new lock count, -2 on time-out, -1 on error.
    int Lock(const ThreadTime& timeoutAbsolute = kTimeoutNone);
    // The new lock count; -1 (reported, nothing released) when the caller
    // does not hold the mutex.
    int Unlock();
    int GetLockCount() const { return mMutexData.mnLockCount.load(std::memory_order_relaxed); }
    bool IsOwnedByCaller() const;

  private:
    struct MutexData {
        platform::NativeLockStorage mData;  // intra-process lock
        platform::NativeSemaphore* mpKernelMutex = nullptr;  // inter-process
        std::atomic<int> mnLockCount{0};    // recursion count, 0 when free
        bool mbIntraProcess = true;
        bool mbCreated = false;
        std::atomic<ThreadId> mThreadId{kThreadIdInvalid};  // the last owner
    } mMutexData;
};

class ScopedLock {
  public:
    explicit ScopedLock(Mutex* pMutex) : mpMutex(pMutex) { mpMutex->Lock(kTimeoutNone); }
    explicit ScopedLock(Mutex& mutex) : ScopedLock(&mutex) {}
    ~ScopedLock() { mpMutex->Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    Mutex* mpMutex;
};

// A bare platform lock: no owner, no count, no time-out.
class CriticalSectionLock {
  public:
    CriticalSectionLock() { platform::InitNativeLock(&mLock); }
    ~CriticalSectionLock() { platform::DestroyNativeLock(&mLock); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    void Lock() { platform::LockNativeLock(&mLock); }
    void Unlock() { platform::UnlockNativeLock(&mLock); }

  private:
    platform::NativeLockStorage mLock;
};

}  // namespace Vy::Thread
