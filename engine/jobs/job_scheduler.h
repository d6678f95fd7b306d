// The front object of the job manager: one per program, created with a
// queue size, given job threads, and fed with runs and jobs.
//
//   Vy::Jobs::SetAllocator(allocator);
//   Vy::Jobs::JobScheduler scheduler;
//   scheduler.Initialize(128);
//   scheduler.AddThread(Vy::Jobs::JobThreadParameters());
//   scheduler.Add(job);
//   job.Wait(nullptr, nullptr, 1);
#pragma once

#include "engine/jobs/entry_point.h"
#include "engine/jobs/handles.h"
#include "engine/jobs/job.h"
#include "engine/jobs/job_thread_parameters.h"
#include "engine/jobs/scheduler_backend.h"
#include "engine/jobs/thread_event.h"
#include "engine/thread/sync/mutex.h"

namespace Vy::Jobs {

class JobScheduler {
  public:
    JobScheduler();
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // The second argument is kept for callers and not used.
    void Initialize(int numQueueEntries, int unused = 0);
    // Ends and joins the job threads, frees the queue and the event.
    void Shutdown();

    // The invalid handle when no thread is free (32 at most).
    JobThreadHandle AddThread(const JobThreadParameters& parameters);
    int GetNumThreads(JobEnvironment environment) const;
    JobThreadHandle GetThreadHandle(JobEnvironment environment, int index);

    // A run that waits for Enable or for its barriers.
    JobInstanceHandle AddNotReady(const EntryPoint& entryPoint, const JobParameter* parameters);
    JobInstanceHandle AddNotReady(const EntryPoint& entryPoint, JobParameter p0 = 0, JobParameter p1 = 0,
                                  JobParameter p2 = 0, JobParameter p3 = 0);
    // A run that is ready at once.
    JobInstanceHandle Add(const EntryPoint& entryPoint, const JobParameter* parameters);
    JobInstanceHandle Add(const EntryPoint& entryPoint, JobParameter p0 = 0, JobParameter p1 = 0,
                          JobParameter p2 = 0, JobParameter p3 = 0);
    void Add(Job& job);
    // All jobs are created, then all wired, then all released, so the jobs
    // of one array may depend on each other in any order.
    void Add(Job* jobs, int count);
    // Adds the job with every dependency and dependent reachable from it.
    void AddRecursive(Job& job);

    // Until no run is pending in any environment; false when the wait step
    // ended the wait.
    bool WaitForIdle(WaitCallback callback, void* userValue, int sleepMs);
    // Runs one ready job of the mask on the calling thread.
    bool RunOneJob(uint32_t threadMask);

    void SetProfilingCallback(ProfilingCallback callback);
    void SetProfilingUserData(void* userData);
    void CollectGarbage();

    SchedulerBackend* GetBackend(JobEnvironment environment) const;

  private:
    void VisitRecursive(Job& job, PrivateVisitorBreadCrumb crumb);

    Detail::ThreadEvent* mThreadEvent;
    SchedulerBackend* mSchedulers[JOB_ENVIRONMENT_NUM];
    Vy::Thread::CriticalSectionLock mLock;  // held during AddThread
};

// Adds max(2, processors) local job threads, thread i on processor i.
void StartWithDefaultThreads(JobScheduler& scheduler);

}  // namespace Vy::Jobs
