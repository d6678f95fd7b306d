// Garbage collection of the local queue: done runs without sleepers go back
// to free slots, passing their profiling records to the callback in batches
// of 23. One thread collects at a time, across the process.
#include <atomic>

#include "engine/jobs/job_allocator.h"
#include "engine/jobs/local_backend.h"

namespace Vy::Jobs::LocalBackend {
namespace {

using namespace Vy::Jobs::Detail;

constexpr int kProfilingBatch = 23;
std::atomic<int> gCollecting{0};

}  // namespace

void LocalBackend::RecycleInstance(JobInstance& instance) {
    if (instance.mpSleepOnSemaphore != nullptr) {
        instance.mpSleepOnSemaphore->~Semaphore();
        GetAllocator()->Free(instance.mpSleepOnSemaphore, sizeof(Vy::Thread::Semaphore));
        instance.mpSleepOnSemaphore = nullptr;
    }
    instance.mSleeperCount.SetValue(0);
}

void LocalBackend::CollectGarbage() {
    int expected = 0;
    if (!gCollecting.compare_exchange_strong(expected, 1)) {
        Vy::Thread::Sleep(0);
        return;
    }
    const ProfilingCallback callback = mpProfilingCallback.load();
    void* const userData = mpProfilingUserData.load();
    ProfilingRecord records[kProfilingBatch];
    int recorded = 0;
    for (int i = 0; i < mQueueSize; ++i) {
        PriorityQueueEntry& entry = mPriorityQueue[i];
        const uint64_t value = entry.Load();
        if (value == kEntryFree || StateOf(value) != kStateDone) continue;
        JobInstance& instance = mpJobInstances[i];
        // A run with sleepers inside SleepOn keeps its slot until they leave.
        if (instance.mpSleepOnSemaphore != nullptr && !instance.mSleeperCount.CompareAndSwap(0, 1)) continue;
        if (callback != nullptr) {
            ProfilingRecord& record = records[recorded];
            record.queuedTime = instance.mQueuedTime;
            record.startTime = instance.mStartTime;
            record.endTime = instance.mEndTime;
            record.threadId = instance.mRunnerThreadId;
            record.entryPoint = instance.mEntryPoint;
            if (++recorded == kProfilingBatch) {
                callback(records, recorded, userData);
                recorded = 0;
            }
        }
        RecycleInstance(instance);
        VY_ASSERT(IsDone(JobInstanceHandle(TagOf(value), static_cast<uint32_t>(i), this)));
        entry.Store(kEntryFree);
    }
    if (recorded > 0) callback(records, recorded, userData);
    gCollecting.store(0);
}

}  // namespace Vy::Jobs::LocalBackend
