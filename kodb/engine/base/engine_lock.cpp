// The global engine lock. The mutex is built when the library loads; the
// counters mirror its depth and owner so that mismatched lock and unlock
// calls show up as assertions.
#include "kodb/engine/base/engine_lock.h"

#include <atomic>

#include "engine/thread/sync/mutex.h"
#include "engine/thread/thread.h"
#include "kodb/engine/base/kdb_assert.h"

namespace Vy::Kodb {
namespace {

constexpr Vy::Thread::ThreadId kNoOwner = ~Vy::Thread::ThreadId(0);

Vy::Thread::Mutex& Mutex() {
    static Vy::Thread::Mutex mutex(nullptr, true);
    return mutex;
}
// Written only by the owner; read by anyone to tell whether they own it.
std::atomic<int> sCountRunningThreads{0};
std::atomic<Vy::Thread::ThreadId> sCurrentThreadId{kNoOwner};

}  // namespace

void EngineLock::Lock() {
    Mutex().Lock(Vy::Thread::kTimeoutNone);
    const Vy::Thread::ThreadId self = Vy::Thread::GetThreadId();
    if (Mutex().GetLockCount() == 1) {
        KDB_ASSERT(sCountRunningThreads.load() == 0, "wrong running count");
        KDB_ASSERT(sCurrentThreadId.load() == kNoOwner, "wrong threadid");
    }
    if (sCountRunningThreads.fetch_add(1) + 1 > 1) {
        KDB_ASSERT(sCurrentThreadId.load() == self, "thread ID doesn't match!");
    }
    sCurrentThreadId.store(self);
}

void EngineLock::Unlock() {
    if (sCountRunningThreads.fetch_sub(1) - 1 == 0) sCurrentThreadId.store(kNoOwner);
    if (Mutex().GetLockCount() == 1) {
        KDB_ASSERT(sCountRunningThreads.load() == 0, "wrong running count");
    }
    Mutex().Unlock();
}

int EngineLock::RunningCount() { return sCountRunningThreads.load(); }

int EngineLock::MutexLockCount() { return Mutex().IsOwnedByCaller() ? Mutex().GetLockCount() : 0; }

bool EngineLock::HeldByCaller() { return sCurrentThreadId.load() == Vy::Thread::GetThreadId(); }

}  // namespace Vy::Kodb
