// Jobs and their three visits. Wiring asks this job's run for one barrier
// per dependency and hangs it on the dependency's run, so the run becomes
// ready when the last dependency fires; a job without dependencies is
// enabled when it is released.
#include "engine/jobs/job.h"

#include "engine/jobs/job_scheduler.h"
#include "platform/thread/native_stack.h"

namespace Vy::Jobs {

Job::Job(const char* name) : mParameters{}, mVisitMark(0) {
    // Reset replaces the whole entry point, so the name has to be set after it.
    Reset();
    mEntryPoint.SetName(name);
}

void Job::Reset() {
    mEntryPoint = EntryPoint();
    // No crumb has the value 0, so the next visit is applied whichever one it is.
    mVisitMark = 0;
    for (JobParameter& parameter : mParameters) parameter = 0;
    mDependencies.Clear();
    mDependents.Clear();
    for (auto& events : mEvents) events.Clear();
}

void Job::SetData(void* data, size_t size) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(data);
    uintptr_t stackLow = 0;
    uintptr_t stackHigh = 0;
    if (data != nullptr && platform::GetCurrentThreadStackBounds(&stackLow, &stackHigh)) {
        // The range must end at or below the low bound or start at or above the high one. With a
        // stack from 0x1000 to 0x2000, 0x100 bytes at 0x0F00 end exactly at 0x1000 and pass, while
        // 0x101 bytes fail. The test is skipped when the bounds can't be read.
        VY_ASSERT_MSG(address + size <= stackLow || address >= stackHigh, "Data must not reside on the stack");
    }
    VY_ASSERT_MSG(((data == 0) && (size == 0)) || ((data != 0) && (size != 0)),
                  "NULL jobs must have a data size of zero and non-NULL jobs must have non-zero size");
    // Data shares the parameter slots 1 and 2, so a later SetParameters replaces it, and GetData
    // then returns whatever p1 holds.
    mParameters[1] = address;
    mParameters[2] = static_cast<JobParameter>(size);
}

void Job::SetParameters(JobParameter p0, JobParameter p1, JobParameter p2, JobParameter p3) {
    mParameters[0] = p0;
    mParameters[1] = p1;
    mParameters[2] = p2;
    mParameters[3] = p3;
}

void Job::DependsOn(Job* job, Event::When when) {
    VY_ASSERT(job != 0);
    if (job == nullptr) return;
    VY_ASSERT_MSG(this != job, "JM ERROR: Attempted to add a job as it's own dependency");
    if (job == this) return;
    Dependency dependency;
    dependency.mpJob = job;
    dependency.mWhen = when;
    // The link is recorded on both jobs, so that AddRecursive can reach the whole set from either
    // end. Repeated calls are not merged: naming the same job twice gives two entries, and wiring
    // then asks for two barriers.
    mDependencies.Append(dependency);
    job->mDependents.Append(this);
}

void Job::AddEvent(const Event& event, Event::When when) { mEvents[when].Append(event); }

bool Job::IsDone() const {
    // The handle counts a job without a run as done, so the assert is what tells "never added"
    // from "finished".
    VY_ASSERT(mJobInstanceHandle.Valid());
    return mJobInstanceHandle.IsDone();
}

void Job::SleepOn() const {
    VY_ASSERT_MSG(mEntryPoint.GetAllowSleepOn(), "Job Manager: Did you forget to call SetAllowSleepOn?");
    if (mJobInstanceHandle.Valid()) mJobInstanceHandle.SleepOn();
}

bool Job::Wait(WaitCallback callback, void* userValue, int sleepMs) const {
    // A job without a run returns true at once, without a call to the callback.
    return !mJobInstanceHandle.Valid() || mJobInstanceHandle.Wait(callback, userValue, sleepMs);
}

void Job::GetEnabler(unsigned*& address, unsigned& value) const { mJobInstanceHandle.GetEnabler(address, value); }

void Job::Enable() const { mJobInstanceHandle.Enable(); }

bool Job::PrivateVisit(PrivateVisitorBreadCrumb crumb, JobScheduler& scheduler) {
    // The mark holds only the last crumb, which stops a second visit in the same round. Since a
    // finished add leaves kVisitRelease here, a later add starts again with kVisitCreate and
    // queues a new run.
    if (mVisitMark == crumb) return false;
    mVisitMark = crumb;
    switch (crumb) {
        case kVisitCreate:
            mJobInstanceHandle = scheduler.AddNotReady(mEntryPoint, mParameters);
            break;
        case kVisitWire:
            VY_ASSERT(mJobInstanceHandle.Valid());
            mDependencies.ForEach([this](const Dependency& dependency) {
                // The barrier belongs to this job's run but fires from the dependency's run, so
                // both must exist by now. On an invalid dependency handle AddEvent drops the
                // barrier, and nothing would fire it.
                dependency.mpJob->mJobInstanceHandle.AddEvent(mJobInstanceHandle.AddBarrier(), dependency.mWhen);
            });
            for (uint32_t when = 0; when < Event::WHEN_NUM; ++when) {
                mEvents[when].ForEach([this, when](const Event& event) {
                    mJobInstanceHandle.AddEvent(event, static_cast<Event::When>(when));
                });
            }
            break;
        case kVisitRelease:
            VY_ASSERT(mJobInstanceHandle.Valid());
            // With dependencies the barriers make the run ready; enabling it here would start it
            // ahead of them.
            if (mDependencies.GetSize() == 0) mJobInstanceHandle.Enable();
            break;
    }
    return true;
}

}  // namespace Vy::Jobs
