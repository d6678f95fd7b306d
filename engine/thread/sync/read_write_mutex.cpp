// Read-write locking over one mutex and two conditions.
#include "engine/thread/sync/read_write_mutex.h"

#include "engine/thread/assertion.h"
#include "engine/thread/thread.h"

namespace Vy::Thread {

ReadWriteMutex::ReadWriteMutex(const ReadWriteMutexParameters* pParameters, bool bDefaultParameters) {
    // Declared outside the branch because pParameters may point to it until the end of the
    // constructor.
    const ReadWriteMutexParameters defaults;
    if (pParameters == nullptr) {
        if (!bDefaultParameters) return;
        pParameters = &defaults;
    }
    MutexParameters mutex(pParameters->mbIntraProcess);
    ConditionParameters read(pParameters->mbIntraProcess);
    ConditionParameters write(pParameters->mbIntraProcess);
    // Each part gets its own suffix, so that named parts built from one base name do not collide.
    MakePartName(mutex.mName, pParameters->mName, ".rm");
    MakePartName(read.mName, pParameters->mName, ".rr");
    MakePartName(write.mName, pParameters->mName, ".rw");
    mRWMutexData.mMutex.Init(&mutex);
    mRWMutexData.mReadCondition.Init(&read);
    mRWMutexData.mWriteCondition.Init(&write);
}

int ReadWriteMutex::Lock(int lockType, const ThreadTime& timeoutAbsolute) {
    mRWMutexData.mMutex.Lock(kTimeoutNone);
    // The inner mutex is held only inside these methods, never while a read or write lock is out,
    // so its depth here is 1.
    VY_THREAD_CHECK(mRWMutexData.mMutex.GetLockCount() == 1);
    VY_THREAD_CHECK(mRWMutexData.mThreadIdWriter != GetThreadId());
    VY_THREAD_CHECK(!((mRWMutexData.mThreadIdWriter != kThreadIdInvalid) && mRWMutexData.mnReaders));
    if (mRWMutexData.mThreadIdWriter == GetThreadId()) {
        // Waiting for our own write lock would never end.
        mRWMutexData.mMutex.Unlock();
        return -1;
    }
    int result = 0;
    // Other lock types skip this block: nothing is taken and the result is 0.
    if (lockType == kLockTypeRead || lockType == kLockTypeWrite) {
        const bool read = lockType == kLockTypeRead;
        Condition& condition = read ? mRWMutexData.mReadCondition : mRWMutexData.mWriteCondition;
        int& waiters = read ? mRWMutexData.mnReadWaiters : mRWMutexData.mnWriteWaiters;
        // The condition is tested again after each wakeup, since a new reader can get in between
        // the signal and the moment a woken writer has the mutex back. A thread must give up its
        // own read lock before asking for write, because its count keeps mnReaders above 0.
        while (mRWMutexData.mThreadIdWriter != kThreadIdInvalid || (!read && mRWMutexData.mnReaders > 0)) {
            // The waiter count changes only with the mutex held; Wait releases it after this step
            // and has it back before the decrement.
            ++waiters;
            const int mresult = condition.Wait(&mRWMutexData.mMutex, timeoutAbsolute);
            --waiters;
            VY_THREAD_CHECK(mRWMutexData.mMutex.GetLockCount() == 1);
            VY_THREAD_CHECK(mresult != Vy::Thread::Condition::kResultError);
            // On a time-out or error the caller holds no lock and must not call Unlock.
            if (mresult < 0) {
                mRWMutexData.mMutex.Unlock();
                return mresult;
            }
        }
        if (read) {
            // Readers are counted, not identified, so a thread that locks twice for reading must
            // unlock twice.
            result = ++mRWMutexData.mnReaders;
        } else {
            mRWMutexData.mThreadIdWriter = GetThreadId();
            result = 1;
        }
    }
    mRWMutexData.mMutex.Unlock();
    return result;
}

int ReadWriteMutex::Unlock() {
    mRWMutexData.mMutex.Lock(kTimeoutNone);
    // A writer and readers never hold together, so a set writer id tells which kind of lock is
    // being released.
    if (mRWMutexData.mThreadIdWriter != kThreadIdInvalid) {
        VY_THREAD_CHECK(mRWMutexData.mThreadIdWriter == GetThreadId());
        mRWMutexData.mThreadIdWriter = kThreadIdInvalid;
    } else {
        VY_THREAD_CHECK(mRWMutexData.mnReaders >= 1);
        if (mRWMutexData.mnReaders >= 1) --mRWMutexData.mnReaders;
        // Only the last reader goes on to signal: while others remain no writer can enter, and
        // readers wait only for a writer. The count is copied because it may change once the mutex
        // is released.
        if (mRWMutexData.mnReaders > 0) {
            const int readers = mRWMutexData.mnReaders;
            mRWMutexData.mMutex.Unlock();
            return readers;
        }
    }
    // One writer is woken, as only one can hold the lock; readers can share, so all are woken.
    // With 1 writer and 3 readers waiting, only the writer is signalled here, and its own Unlock
    // signals the readers if no other writer waits.
    if (mRWMutexData.mnWriteWaiters > 0) {
        mRWMutexData.mWriteCondition.Signal(false);
    } else if (mRWMutexData.mnReadWaiters > 0) {
        mRWMutexData.mReadCondition.Signal(true);
    }
    mRWMutexData.mMutex.Unlock();
    return 0;
}

int ReadWriteMutex::GetLockCount(int lockType) {
    // The result is a snapshot; other threads may change it as soon as the scoped lock ends.
    ScopedLock lock(mRWMutexData.mMutex);
    if (lockType == kLockTypeRead) return mRWMutexData.mnReaders;
    if (lockType == kLockTypeWrite) return mRWMutexData.mThreadIdWriter != kThreadIdInvalid ? 1 : 0;
    return 0;
}

}  // namespace Vy::Thread
