// Thread records: 128 static records claimed by compare-and-swap on their
// in-use words, then records from the library's allocator. Internal to the
// thread library.
#pragma once

#include <atomic>

#include "engine/thread/atomic.h"
#include "engine/thread/thread_types.h"

namespace Vy::Thread {

struct ThreadDynamicData {
    ThreadHandle mhThread;       // set before the thread runs; closed when the record is freed
    uint32_t mnSystemThreadId;   // the kernel's id, from creation
    std::atomic<int> mnStatus;   // Thread::Status
    std::atomic<int32_t> mnReturnValue;
    ThreadFunction mpFunction;   // one of these two is the start
    IRunnable* mpRunnable;
    void* mpContext;
    ThreadId mThreadId;          // what the thread stores as its own id
    RunWrapper mpRunWrapper;
    RunnableRunWrapper mpRunnableRunWrapper;
    AtomicInteger mnRefCount;
    char mName[kThreadNameSize];
    int mnPoolIndex;             // index of the static record, -1 for a heap record
};

constexpr int kThreadRecordPoolSize = 128;

// A cleared record with no references; null when no memory is left.
ThreadDynamicData* AcquireThreadRecord();
void AddThreadRecordReference(ThreadDynamicData* record);
// At zero references the handle is closed and the record returned.
void ReleaseThreadRecord(ThreadDynamicData* record);

// The calling thread's identity: its id and, for library threads, its record.
// With registration a handle of a thread started elsewhere is kept in the
// handle table (null removes the thread's present one).
void SetCurrentThreadId(ThreadHandle handle, ThreadId id, ThreadDynamicData* record, bool registerHandle);
ThreadDynamicData* GetCurrentThreadRecord();

}  // namespace Vy::Thread
