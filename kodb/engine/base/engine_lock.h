// The engine's one global lock: a recursive mutex with its nesting depth and
// owner mirrored in counters that the memory manager and the Unsafe entry
// points check. DbLock holds it for one scope.
#pragma once

#include <cstdint>

namespace Vy::Kodb {

class EngineLock {
  public:
    static void Lock();
    static void Unlock();
    // Nesting depth of the lock: 0 when nobody holds it.
    static int RunningCount();
    // The mutex's own recursion count as seen by its owner.
    static int MutexLockCount();
    static bool HeldByCaller();
};

class DbLock {
  public:
    DbLock() { EngineLock::Lock(); }
    ~DbLock() { EngineLock::Unlock(); }
    DbLock(const DbLock&) = delete;
    DbLock& operator=(const DbLock&) = delete;
};

}  // namespace Vy::Kodb
