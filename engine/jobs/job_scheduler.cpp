// The scheduler front: owns the thread event and one back end per
// environment, and applies the visits of jobs.
#include "engine/jobs/job_scheduler.h"

#include <algorithm>
#include <new>

#include "engine/jobs/job_allocator.h"
#include "engine/jobs/local_backend.h"
#include "platform/thread/native_thread.h"

namespace Vy::Jobs {

JobScheduler::JobScheduler() : mThreadEvent(nullptr), mSchedulers{} {}

JobScheduler::~JobScheduler() { Shutdown(); }

// Needs SetAllocator to have been called. An event or back end that already exists is kept, and a
// failed allocation leaves its pointer null, which GetBackend reports later.
void JobScheduler::Initialize(int numQueueEntries, int) {
    Vy::Allocator::ICoreAllocator* allocator = GetAllocator();
    VY_ASSERT(mThreadEvent == 0);
    if (mThreadEvent == nullptr) {
        void* memory = allocator->Alloc(sizeof(Detail::ThreadEvent), "Vy::Jobs::Detail::ThreadEvent", 0, 16);
        if (memory != nullptr) mThreadEvent = ::new (memory) Detail::ThreadEvent();
    }
    VY_ASSERT(mSchedulers[JOB_ENVIRONMENT_LOCAL] == 0);
    // The back end is built around the thread event, so it is created only when the event exists.
    if (mSchedulers[JOB_ENVIRONMENT_LOCAL] == nullptr && mThreadEvent != nullptr) {
        void* memory =
            allocator->Alloc(sizeof(LocalBackend::LocalBackend), "Vy::Jobs::LocalBackend::LocalBackend", 1, 16);
        if (memory != nullptr) {
            mSchedulers[JOB_ENVIRONMENT_LOCAL] = ::new (memory) LocalBackend::LocalBackend(numQueueEntries, mThreadEvent);
        }
    }
}

void JobScheduler::Shutdown() {
    // Back ends go before the thread event because they were given a pointer to it. Every pointer
    // is nulled once freed, so the destructor can follow an explicit Shutdown and find nothing
    // left to do; the allocator must still be set while there is something to free.
    for (SchedulerBackend*& backend : mSchedulers) {
        if (backend == nullptr) continue;
        backend->~SchedulerBackend();
        GetAllocator()->Free(backend);
        backend = nullptr;
    }
    if (mThreadEvent != nullptr) {
        mThreadEvent->~ThreadEvent();
        GetAllocator()->Free(mThreadEvent, sizeof(Detail::ThreadEvent));
        mThreadEvent = nullptr;
    }
}

SchedulerBackend* JobScheduler::GetBackend(JobEnvironment environment) const {
    VY_ASSERT(environment < JOB_ENVIRONMENT_NUM);
    // The range is tested again after the assert, so that a bad value gives null instead of an
    // index outside the array. Callers turn null into an invalid handle or 0.
    if (environment < 0 || environment >= JOB_ENVIRONMENT_NUM) return nullptr;
    SchedulerBackend* backend = mSchedulers[environment];
    VY_ASSERT_MSG(backend != nullptr, "Job Manager: the scheduler is not initialized");
    return backend;
}

JobThreadHandle JobScheduler::AddThread(const JobThreadParameters& jtp) {
    VY_ASSERT(jtp.environment < JOB_ENVIRONMENT_NUM);
    SchedulerBackend* backend = GetBackend(jtp.environment);
    if (backend == nullptr) return JobThreadHandle();
    // Serializes callers that add threads at the same time to this scheduler.
    mLock.Lock();
    const JobThreadHandle handle = backend->AddThread(jtp);
    mLock.Unlock();
    return handle;
}

int JobScheduler::GetNumThreads(JobEnvironment env) const {
    SchedulerBackend* backend = GetBackend(env);
    return backend != nullptr ? backend->GetNumThreads() : 0;
}

JobThreadHandle JobScheduler::GetThreadHandle(JobEnvironment env, int index) {
    SchedulerBackend* backend = GetBackend(env);
    return backend != nullptr ? backend->GetThreadHandle(index) : JobThreadHandle();
}

JobInstanceHandle JobScheduler::AddNotReady(const EntryPoint& entryPoint, const JobParameter* parameters) {
    // The entry point's environment alone chooses the back end, so SetCode decides where the run
    // is queued.
    SchedulerBackend* backend = GetBackend(entryPoint.GetEnvironment());
    return backend != nullptr ? backend->AddNotReady(entryPoint, parameters) : JobInstanceHandle();
}

JobInstanceHandle JobScheduler::AddNotReady(const EntryPoint& entryPoint, JobParameter p0, JobParameter p1,
                                            JobParameter p2, JobParameter p3) {
    const JobParameter parameters[kJobParameterCount] = {p0, p1, p2, p3};
    return AddNotReady(entryPoint, parameters);
}

JobInstanceHandle JobScheduler::Add(const EntryPoint& entryPoint, const JobParameter* parameters) {
    const JobInstanceHandle handle = AddNotReady(entryPoint, parameters);
    // Without a back end the handle is invalid and Enable does nothing, so the caller gets an
    // invalid handle that reads as done.
    handle.Enable();
    return handle;
}

JobInstanceHandle JobScheduler::Add(const EntryPoint& entryPoint, JobParameter p0, JobParameter p1, JobParameter p2,
                                    JobParameter p3) {
    const JobParameter parameters[kJobParameterCount] = {p0, p1, p2, p3};
    return Add(entryPoint, parameters);
}

// Wires at once, so the jobs this one depends on need their runs already. For jobs that are added
// together, use the array form or AddRecursive.
void JobScheduler::Add(Job& job) {
    job.PrivateVisit(kVisitCreate, *this);
    job.PrivateVisit(kVisitWire, *this);
    job.PrivateVisit(kVisitRelease, *this);
}

void JobScheduler::Add(Job* jobs, int count) {
    // Each round must cover the whole array before the next starts. If jobs[0] depends on jobs[1],
    // wiring jobs[0] needs the run of jobs[1], and releasing jobs[1] before that could let it
    // finish before the barrier hangs on it.
    for (PrivateVisitorBreadCrumb crumb : {kVisitCreate, kVisitWire, kVisitRelease}) {
        for (int i = 0; i < count; ++i) jobs[i].PrivateVisit(crumb, *this);
    }
}

void JobScheduler::VisitRecursive(Job& job, PrivateVisitorBreadCrumb crumb) {
    // Links are stored in both directions, so the walk always comes back to where it was. If A
    // depends on B, A visits B, B visits A as its dependent, and this false answer ends the
    // recursion there.
    if (!job.PrivateVisit(crumb, *this)) return;
    for (int i = 0; i < job.GetNumDependencies(); ++i) VisitRecursive(*job.GetDependency(i), crumb);
    for (int i = 0; i < job.GetNumDependents(); ++i) VisitRecursive(*job.GetDependent(i), crumb);
}

void JobScheduler::AddRecursive(Job& job) {
    // One full walk per crumb. Each walk uses a different value from the one before, so the marks
    // left by one don't stop the next.
    for (PrivateVisitorBreadCrumb crumb : {kVisitCreate, kVisitWire, kVisitRelease}) VisitRecursive(job, crumb);
}

bool JobScheduler::WaitForIdle(WaitCallback callback, void* userValue, int sleepMs) {
    // The start is read once, so the time-out counts from the beginning of the wait and not from
    // the last change in the pending count.
    const uint64_t start = Detail::WaitClock();
    for (;;) {
        int pending = 0;
        for (SchedulerBackend* backend : mSchedulers) pending += backend != nullptr ? backend->GetNumPending() : 0;
        // Tested before the wait step, so an idle scheduler returns true without calling the
        // callback or sleeping.
        if (pending == 0) return true;
        if (!Detail::WaitStep(callback, userValue, sleepMs, start)) return false;
    }
}

bool JobScheduler::RunOneJob(uint32_t threadMask) {
    // Back ends are tried in the order of their environment values, and the first that runs a job
    // ends the search. False means that none of them ran one.
    for (SchedulerBackend* backend : mSchedulers) {
        if (backend != nullptr && backend->RunOneJob(threadMask)) return true;
    }
    return false;
}

void JobScheduler::SetProfilingCallback(ProfilingCallback callback) {
    // Reaches only the back ends that exist now, so a call before Initialize has no effect.
    for (SchedulerBackend* backend : mSchedulers) {
        if (backend != nullptr) backend->SetProfilingCallback(callback);
    }
}

void JobScheduler::SetProfilingUserData(void* userData) {
    // Like the callback, the user data is not kept here for a back end created later, so it has to
    // be set again after a Shutdown and a new Initialize.
    for (SchedulerBackend* backend : mSchedulers) {
        if (backend != nullptr) backend->SetProfilingUserData(userData);
    }
}

void JobScheduler::CollectGarbage() {
    for (SchedulerBackend* backend : mSchedulers) {
        if (backend != nullptr) backend->CollectGarbage();
    }
}

void StartWithDefaultThreads(JobScheduler& scheduler) {
    // One thread per processor, at least two, and no more than there is room for.
    const int count = std::min(std::max(2, platform::GetProcessorCount()), kMaxJobThreads);
    // With 8 processors this adds threads 0 to 7, one on each. The scheduler must be initialized
    // first, because AddThread returns an invalid handle without a back end, and the handles are
    // not looked at here; GetNumThreads tells how many threads there are.
    for (int i = 0; i < count; ++i) {
        JobThreadParameters parameters;
        parameters.processor = i;
        scheduler.AddThread(parameters);
    }
}

}  // namespace Vy::Jobs
