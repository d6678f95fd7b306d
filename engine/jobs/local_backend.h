// The local environment's scheduler: a fixed-size lock-free queue of runs
// with one preallocated job instance per slot, and up to 32 job threads
// that poll it.
//
// Slots are claimed, taken and made ready by compare-and-swap on their
// queue entries; an instance belongs
// to whoever moved its entry last: the adding thread while the run awaits
// notification, the job thread that took it while it runs, and the garbage
// collector (one at a time) while it is recycled.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/jobs/bucket_list.h"
#include "engine/jobs/priority_queue_entry.h"
#include "engine/jobs/scheduler_backend.h"
#include "engine/jobs/thread_event.h"
#include "engine/thread/atomic.h"
#include "engine/thread/runnable.h"
#include "engine/thread/sync/semaphore.h"
#include "engine/thread/thread.h"

namespace Vy::Jobs::LocalBackend {

class LocalBackend;

// A run's state beside its queue entry.
struct JobInstance {
    uint32_t mBarrierCount = 0;  // conditions still outstanding, counted down by barrier events
    bool mbBreak = false;
    EntryPoint mEntryPoint;
    uint64_t mQueuedTime = 0;  // performance-counter values
    JobParameter mParameters[kJobParameterCount] = {};
    uint64_t mRunnerThreadId = 0;
    uint64_t mStartTime = 0;
    uint64_t mEndTime = 0;
    Detail::BucketListNode<Event, 16> mEvents[Event::WHEN_NUM];
    // 0 while the slot is idle or being recycled, 1 while the run is alive,
    // one more for each thread inside SleepOn.
    Vy::Thread::AtomicInteger mSleeperCount;
    Vy::Thread::Semaphore* mpSleepOnSemaphore = nullptr;  // only when the entry point allows SleepOn
    LocalBackend* mpBackend = nullptr;  // the slot's queue and index, for barrier events
    uint32_t mnIndex = 0;

    bool GetAllowSleepOn() const { return mEntryPoint.GetAllowSleepOn(); }
    void SleepOn();
};

class LocalBackend;

class JobThread final : public Vy::Thread::IRunnable {
  public:
    JobThread() = default;
    ~JobThread() override = default;

    bool Start(LocalBackend* backend, const JobThreadParameters& parameters);
    int32_t Run(void* context) override;
    void RequestEnd() { mbEndRequested.store(true); }
    void WaitForEnd();
    bool HasEnded() const { return mbEnded.load(); }
    uint64_t GetThreadId() const { return mThread.GetId(); }
    const JobThreadParameters& GetParameters() const { return mParameters; }

  private:
    LocalBackend* mBackend = nullptr;
    std::atomic<bool> mbEnded{true};  // true until started, and again after WaitForEnd
    std::atomic<bool> mbEndRequested{false};
    Vy::Thread::Thread mThread;
    JobThreadParameters mParameters;
};

class LocalBackend final : public SchedulerBackend {
  public:
    static constexpr int kMaxQueueSize = 65536;  // the entry's index field

    LocalBackend(int queueSize, Detail::ThreadEvent* threadEvent);
    ~LocalBackend() override;

    int GetNumPending() const override;
    int GetNumThreads() const override;
    JobThreadHandle GetThreadHandle(int index) override { return JobThreadHandle(this, index); }
    JobThreadHandle AddThread(const JobThreadParameters& parameters) override;
    void RequestEnd(const JobThreadHandle& handle) override;
    void WaitForEnd(const JobThreadHandle& handle) override;
    void WakeAll() override;
    uint64_t GetThreadId(const JobThreadHandle& handle) const override;
    const JobThreadParameters* GetThreadParameters(const JobThreadHandle& handle) const override;
    JobInstanceHandle AddNotReady(const EntryPoint& entryPoint, const JobParameter* parameters) override;
    void GetEnabler(const JobInstanceHandle& handle, unsigned*& address, unsigned& value) override;
    void MakeReady(const JobInstanceHandle& handle) override;
    bool IsDone(const JobInstanceHandle& handle) const override;
    void AddEvent(const JobInstanceHandle& handle, const Event& event, Event::When when) override;
    Event AddBarrier(const JobInstanceHandle& handle) override;
    void SleepOn(const JobInstanceHandle& handle) override;
    void SetProfilingCallback(ProfilingCallback callback) override { mpProfilingCallback.store(callback); }
    void SetProfilingUserData(void* userData) override { mpProfilingUserData.store(userData); }
    void CollectGarbage() override;
    bool RunOneJob(uint32_t threadMask) override;

    int GetQueueSize() const { return mQueueSize; }
    // Waits on the thread event between looks at the queue.
    void WaitForWork(uint32_t ms) { mpThreadEvent->Wait(ms); }

  private:
    JobInstance* ToJobInstance(const JobInstanceHandle& handle) const;
    void InitializeInstance(JobInstance& instance, const EntryPoint& entryPoint, const JobParameter* parameters);
    void Execute(JobInstance& instance);
    void RecycleInstance(JobInstance& instance);
    bool TryClaimFrom(int first, uint64_t entry, int* claimed);
    // Moves the slot from awaiting notification to ready; false when it
    // was not awaiting.
    bool MakeSlotReady(uint32_t index);
    static void OnLastBarrier(void* instance);

    JobInstance* mpJobInstances;
    Detail::PriorityQueueEntry* mPriorityQueue;
    int mQueueSize;
    Detail::ThreadEvent* mpThreadEvent;
    JobThread mJobThreads[kMaxJobThreads];
    Vy::Jobs::Detail::AtomicUint64 mRunCounter;
    std::atomic<ProfilingCallback> mpProfilingCallback{nullptr};
    std::atomic<void*> mpProfilingUserData{nullptr};
    std::atomic<int> mLastSlot{0};  // the index of the last slot taken
};

}  // namespace Vy::Jobs::LocalBackend
