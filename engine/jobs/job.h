// A job: an entry point, four parameters, dependencies on other jobs and
// events, added to a scheduler as one queued run. Adding visits each job
// three times (create the run, wire the barriers and events, release), so
// that a set of jobs can be added with their dependencies in any order.
//
// A job is used by the thread that adds and waits on it; only its queued run
// is seen by the job threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/jobs/bucket_list.h"
#include "engine/jobs/entry_point.h"
#include "engine/jobs/event.h"
#include "engine/jobs/handles.h"

namespace Vy::Jobs {

class JobScheduler;

enum PrivateVisitorBreadCrumb : uint32_t { kVisitCreate = 1, kVisitWire = 2, kVisitRelease = 3 };

class Job {
  public:
    struct Dependency {
        Job* mpJob = nullptr;
        Event::When mWhen = Event::WHEN_END;
    };

    explicit Job(const char* name = "");
    ~Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Default entry point, no parameters, no dependencies or events; the
    // handle of the last run stays.
    void Reset();

    EntryPoint& GetEntryPoint() { return mEntryPoint; }
    const EntryPoint& GetEntryPoint() const { return mEntryPoint; }
    void SetEntryPoint(const EntryPoint& entryPoint) { mEntryPoint = entryPoint; }

    // The data must not live on the calling thread's stack (the job runs
    // later, on another thread); null data goes with size 0 and only then.
    void SetData(void* data, size_t size);
    void* GetData() const { return reinterpret_cast<void*>(mParameters[1]); }
    size_t GetDataSize() const { return static_cast<size_t>(mParameters[2]); }
    void SetParameters(JobParameter p0, JobParameter p1, JobParameter p2, JobParameter p3);
    const JobParameter* GetParameters() const { return mParameters; }

    // This job runs after `job` fires its event of `when`.
    void DependsOn(Job* job, Event::When when = Event::WHEN_END);
    void AddEvent(const Event& event, Event::When when);
    int GetNumDependencies() const { return mDependencies.GetSize(); }
    Job* GetDependency(int i) const { return mDependencies.Get(i).mpJob; }
    int GetNumDependents() const { return mDependents.GetSize(); }
    Job* GetDependent(int i) const { return mDependents.Get(i); }

    // A job never added counts as done (and is reported).
    bool IsDone() const;
    void SleepOn() const;
    bool Wait(WaitCallback callback, void* userValue, int sleepMs) const;
    void GetEnabler(unsigned*& address, unsigned& value) const;
    void Enable() const;
    const JobInstanceHandle& GetJobInstanceHandle() const { return mJobInstanceHandle; }

    // One visit of an add; false when this crumb was already applied.
    bool PrivateVisit(PrivateVisitorBreadCrumb crumb, JobScheduler& scheduler);

  private:
    Detail::BucketListNode<Dependency, 10> mDependencies;
    Detail::BucketListNode<Job*, 6> mDependents;  // the jobs that depend on this one
    Detail::BucketListNode<Event, 10> mEvents[Event::WHEN_NUM];
    EntryPoint mEntryPoint;
    JobParameter mParameters[kJobParameterCount];
    JobInstanceHandle mJobInstanceHandle;
    uint32_t mVisitMark;  // the last crumb applied
};

// Each returns the last wait step's answer: true when the items were done,
// false when the wait was ended. Null items are skipped. The wait step runs
// at least once.
bool WaitForAnyJob(const Job* jobs, int count, WaitCallback callback, void* userValue, int sleepMs);
bool WaitForAnyJob(const Job* const* jobs, int count, WaitCallback callback, void* userValue, int sleepMs);
bool WaitForAnyJob(const JobInstanceHandle* handles, int count, WaitCallback callback, void* userValue, int sleepMs);
bool WaitForAnyJob(const JobInstanceHandle* const* handles, int count, WaitCallback callback, void* userValue,
                   int sleepMs);
bool WaitForAllJobs(const Job* jobs, int count, WaitCallback callback, void* userValue, int sleepMs);
bool WaitForAllJobs(const Job* const* jobs, int count, WaitCallback callback, void* userValue, int sleepMs);
bool WaitForAllJobs(const JobInstanceHandle* handles, int count, WaitCallback callback, void* userValue, int sleepMs);
bool WaitForAllJobs(const JobInstanceHandle* const* handles, int count, WaitCallback callback, void* userValue,
                    int sleepMs);

}  // namespace Vy::Jobs
