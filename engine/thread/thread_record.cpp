// The record pool. A static record's in-use word goes back to 0 only after
// its handle is closed, so a record is never claimed with a live handle.
#include "engine/thread/thread_record.h"

#include <cstring>
#include <new>

#include "engine/thread/thread_allocator.h"
#include "platform/thread/native_thread.h"

namespace Vy::Thread {
namespace {

// Slot i of this array belongs to word i of gRecordInUse; its contents count only while that word
// is 1.
ThreadDynamicData gRecords[kThreadRecordPoolSize];
AtomicInteger gRecordInUse[kThreadRecordPoolSize];  // 0 free, 1 used

// Runs when a record is claimed, not when it is released, so a free static record keeps its old
// values until then. It overwrites mhThread without closing it, which relies on the release having
// closed the handle first.
void ClearRecord(ThreadDynamicData* record, int poolIndex) {
    record->mhThread = nullptr;
    record->mnSystemThreadId = 0;
    record->mnStatus.store(0);
    record->mnReturnValue.store(0);
    record->mpFunction = nullptr;
    record->mpRunnable = nullptr;
    record->mpContext = nullptr;
    record->mThreadId = kThreadIdInvalid;
    record->mpRunWrapper = nullptr;
    record->mpRunnableRunWrapper = nullptr;
    record->mnRefCount.SetValue(0);
    memset(record->mName, 0, sizeof record->mName);
    record->mnPoolIndex = poolIndex;
}

}  // namespace

ThreadDynamicData* AcquireThreadRecord() {
    for (int i = 0; i < kThreadRecordPoolSize; ++i) {
        // The plain read just skips taken slots; the swap decides when two threads both saw 0, and
        // the loser moves on to the next slot.
        if (gRecordInUse[i].GetValue() == 0 && gRecordInUse[i].CompareAndSwap(1, 0)) {
            ClearRecord(&gRecords[i], i);
            return &gRecords[i];
        }
    }
    void* memory = Allocate(sizeof(ThreadDynamicData), "Vy::Thread::ThreadDynamicData");
    if (memory == nullptr) return nullptr;
    ThreadDynamicData* record = new (memory) ThreadDynamicData;
    // The index -1 is what later sends this record to Free instead of back to the pool.
    ClearRecord(record, -1);
    return record;
}

void AddThreadRecordReference(ThreadDynamicData* record) { record->mnRefCount.Increment(); }

// A record comes out of AcquireThreadRecord with 0 references, so one must be added before the
// first release: a count going from 0 to -1 is not 0 and frees nothing.
void ReleaseThreadRecord(ThreadDynamicData* record) {
    if (record->mnRefCount.Decrement() != 0) return;
    if (record->mhThread != nullptr) {
        platform::CloseNativeThread(record->mhThread);
        record->mhThread = nullptr;
    }
    if (record->mnPoolIndex >= 0) {
        // This must be the last touch of the record, since another thread may claim and clear it
        // at once.
        gRecordInUse[record->mnPoolIndex].SetValue(0);
    } else {
        record->~ThreadDynamicData();
        Free(record, sizeof(ThreadDynamicData));
    }
}

}  // namespace Vy::Thread
