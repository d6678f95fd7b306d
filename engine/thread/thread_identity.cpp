// Who the calling thread is. Library threads learn their id and record from
// their start; a thread started elsewhere opens a handle on itself at its
// first GetThreadId and keeps it in the handle table, which closes the
// handles of ended threads whenever an id is stored.
#include <cstddef>

#include "engine/thread/assertion.h"
#include "engine/thread/thread.h"
#include "engine/thread/thread_record.h"
#include "platform/thread/native_lock.h"
#include "platform/thread/native_thread.h"

namespace Vy::Thread {
namespace {

constexpr int kHandleTableSize = 128;

// Handles of threads that the library did not start; lock guards the slots.
class ThreadHandleTable {
  public:
    ThreadHandleTable() { platform::InitNativeLock(&mLock); }
    ~ThreadHandleTable() {
        for (ThreadHandle& handle : mHandles) {
            if (handle != nullptr) platform::CloseNativeThread(handle);
            handle = nullptr;
        }
        platform::DestroyNativeLock(&mLock);
    }

    // Closes the handles of ended threads, then adds `handle` or removes
    // `removed`. False when the table had no room for `handle`.
    bool Update(ThreadHandle handle, ThreadHandle removed, bool add) {
        platform::LockNativeLock(&mLock);
        for (ThreadHandle& held : mHandles) {
            if (held != nullptr && platform::HasNativeThreadEnded(held, nullptr)) {
                platform::CloseNativeThread(held);
                held = nullptr;
            }
        }
        bool stored = !add;
        for (ThreadHandle& held : mHandles) {
            if (add && !stored && held == nullptr) {
                held = handle;
                stored = true;
            } else if (removed != nullptr && held == removed) {
                platform::CloseNativeThread(held);
                held = nullptr;
            }
        }
        platform::UnlockNativeLock(&mLock);
        if (!stored) {
            // Full: the thread keeps its id; only the tracking is lost.
            const ThreadHandle hThread = handle;
            VY_THREAD_CHECK(hThread == 0);
            platform::CloseNativeThread(handle);
        }
        return stored;
    }

  private:
    platform::NativeLockStorage mLock;
    ThreadHandle mHandles[kHandleTableSize] = {};
};

ThreadHandleTable& HandleTable() {
    static ThreadHandleTable table;
    return table;
}

// Built during static initialisation, as the platform's handles are.
const bool gHandleTableBuilt = (HandleTable(), true);

struct CurrentThread {
    ThreadHandle foreignHandle;  // the table's handle of a thread started elsewhere
    ThreadDynamicData* record;   // the record of a library thread
};
thread_local CurrentThread tCurrent = {nullptr, nullptr};

}  // namespace

constinit thread_local ThreadId Detail::tKnownThreadId = kThreadIdInvalid;

void SetCurrentThreadId(ThreadHandle handle, ThreadId id, ThreadDynamicData* record, bool registerHandle) {
    (void)gHandleTableBuilt;
    if (registerHandle) {
        ThreadHandle kept = nullptr;
        if (handle != nullptr) {
            if (HandleTable().Update(handle, nullptr, true)) kept = handle;
        } else {
            HandleTable().Update(nullptr, tCurrent.foreignHandle, false);
        }
        tCurrent.foreignHandle = kept;
    }
    Detail::tKnownThreadId = id;
    tCurrent.record = record;
}

ThreadDynamicData* GetCurrentThreadRecord() { return tCurrent.record; }

ThreadId Detail::LearnThreadId() {
    ThreadHandle handle = platform::OpenCurrentNativeThread();
    const bool bResult = handle != nullptr;
    VY_THREAD_CHECK(bResult);
    if (!bResult) return kThreadIdInvalid;
    const ThreadId id = platform::GetNativeThreadSerial(handle);
    SetCurrentThreadId(handle, id, nullptr, true);
    return id;
}

uint32_t GetSysThreadId(ThreadHandle hThread) { return platform::GetNativeThreadSystemId(hThread); }

}  // namespace Vy::Thread
