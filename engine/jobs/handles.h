// Handles of the scheduler: a queued run (tag, queue index, back end) and a
// job thread (back end, index). Both are plain values; the invalid handles
// are all zero. A run handle kept after its run was collected reads as done.
#pragma once

#include <cstdint>

#include "engine/jobs/event.h"
#include "engine/jobs/job_thread_parameters.h"
#include "engine/jobs/job_types.h"

namespace Vy::Jobs {

class SchedulerBackend;

class JobInstanceHandle {
  public:
    JobInstanceHandle() = default;
    JobInstanceHandle(uint64_t tag, uint32_t index, SchedulerBackend* backend)
        : mTagLow(static_cast<uint32_t>(tag)), mTagHigh(static_cast<uint32_t>(tag >> 32)), mIndex(index),
          mpBackend(backend) {}

    bool Valid() const { return mpBackend != nullptr && (GetIndex() != 0 || GetTag() != 0); }
    uint64_t GetTag() const { return (static_cast<uint64_t>(mTagHigh) << 32) | mTagLow; }
    uint32_t GetIndex() const { return mIndex & 0xFFFFu; }
    SchedulerBackend* GetBackend() const { return mpBackend; }

    // An invalid handle counts as done and accepts nothing.
    bool IsDone() const;
    void GetEnabler(unsigned*& address, unsigned& value) const;
    void AddEvent(const Event& event, Event::When when) const;
    Event AddBarrier() const;
    void SleepOn() const;
    // Makes the run ready now and wakes the job threads.
    void Enable() const;
    // True once the run is done (or the handle invalid); false when the wait
    // step ended the wait.
    bool Wait(WaitCallback callback, void* userValue, int sleepMs) const;

  private:
    uint32_t mTagLow = 0;
    uint32_t mTagHigh = 0;
    uint32_t mIndex = 0;  // the queue index in the low 16 bits
    SchedulerBackend* mpBackend = nullptr;
};

class JobThreadHandle {
  public:
    JobThreadHandle() = default;
    JobThreadHandle(SchedulerBackend* backend, int index) : mSchedulerBackend(backend), mIndex(index) {}

    bool Valid() const { return mSchedulerBackend != nullptr; }
    int GetIndex() const { return mIndex; }
    SchedulerBackend* GetBackend() const { return mSchedulerBackend; }

    void RequestEnd() const;
    // Waits for the thread to end; the handle is invalid afterwards.
    void WaitForEnd();
    uint64_t GetThreadId() const;
    const JobThreadParameters* GetThreadParameters() const;

  private:
    SchedulerBackend* mSchedulerBackend = nullptr;
    int mIndex = 0;
};

}  // namespace Vy::Jobs
