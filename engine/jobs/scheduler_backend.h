// The interface of one environment's scheduler: its job threads and its
// queue of runs. The local environment's is LocalBackend.
#pragma once

#include <cstdint>

#include "engine/jobs/entry_point.h"
#include "engine/jobs/event.h"
#include "engine/jobs/handles.h"
#include "engine/jobs/job_thread_parameters.h"

namespace Vy::Jobs {

// One collected run, as the profiling callback receives it.
struct ProfilingRecord {
    uint64_t queuedTime;  // performance-counter values
    uint64_t startTime;
    uint64_t endTime;
    uint64_t threadId;  // the job thread that ran it
    EntryPoint entryPoint;
};

using ProfilingCallback = void (*)(const ProfilingRecord* records, int count, void* userValue);

class SchedulerBackend {
  public:
    virtual ~SchedulerBackend() = default;
    // Runs neither collected nor done.
    virtual int GetNumPending() const = 0;
    virtual int GetNumThreads() const = 0;
    virtual JobThreadHandle GetThreadHandle(int index) = 0;
    virtual JobThreadHandle AddThread(const JobThreadParameters& parameters) = 0;
    virtual void RequestEnd(const JobThreadHandle& handle) = 0;
    virtual void WaitForEnd(const JobThreadHandle& handle) = 0;
    virtual void WakeAll() {}
    virtual uint64_t GetThreadId(const JobThreadHandle& handle) const = 0;
    virtual const JobThreadParameters* GetThreadParameters(const JobThreadHandle& handle) const = 0;
    virtual JobInstanceHandle AddNotReady(const EntryPoint& entryPoint, const JobParameter* parameters) = 0;
    virtual void GetEnabler(const JobInstanceHandle& handle, unsigned*& address, unsigned& value) = 0;
    // Makes an awaiting run ready: by default its enabler value is written.
    virtual void MakeReady(const JobInstanceHandle& handle) {
        unsigned* address = nullptr;
        unsigned value = 0;
        GetEnabler(handle, address, value);
        if (address != nullptr) Event(Event::EVENT_TYPE_WRITE, value, address, nullptr).Run();
    }
    virtual bool IsDone(const JobInstanceHandle& handle) const = 0;
    virtual void AddEvent(const JobInstanceHandle& handle, const Event& event, Event::When when) = 0;
    virtual Event AddBarrier(const JobInstanceHandle& handle) = 0;
    virtual void SleepOn(const JobInstanceHandle& handle) = 0;
    virtual void SetProfilingCallback(ProfilingCallback) {}
    virtual void SetProfilingUserData(void*) {}
    virtual void CollectGarbage() {}
    virtual bool RunOneJob(uint32_t) { return false; }
};

}  // namespace Vy::Jobs
