// A read-write mutex with reader preference: any number of readers, or one
// writer. Readers do not wait for waiting writers. One mutex guards every
// field; readers and writers wait on a condition each.
#pragma once

#include "engine/thread/sync/condition.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/sync/sync_parameters.h"
#include "engine/thread/thread_types.h"

namespace Vy::Thread {

class ReadWriteMutex {
  public:
    enum : int { kLockTypeNone = 0, kLockTypeRead = 1, kLockTypeWrite = 2 };

    explicit ReadWriteMutex(const ReadWriteMutexParameters* pParameters = nullptr, bool bDefaultParameters = true);
    ReadWriteMutex(const ReadWriteMutex&) = delete;
    ReadWriteMutex& operator=(const ReadWriteMutex&) = delete;

    // Read: the number of readers now; write: 1; other types: 0; -2 on
    // time-out; -1 when the caller holds the write lock already (reported).
    int Lock(int lockType, const ThreadTime& timeoutAbsolute = kTimeoutNone);
    // The readers still holding, or 0.
    int Unlock();
    // Readers for kLockTypeRead, 1 or 0 for kLockTypeWrite, 0 otherwise.
    int GetLockCount(int lockType);

  private:
    struct RWMutexData {
        int mnReadWaiters = 0;
        int mnWriteWaiters = 0;
        int mnReaders = 0;
        ThreadId mThreadIdWriter = kThreadIdInvalid;
        Mutex mMutex{nullptr, false};  // guards the four fields above
        Condition mReadCondition{nullptr, false};
        Condition mWriteCondition{nullptr, false};
    } mRWMutexData;
};

}  // namespace Vy::Thread
