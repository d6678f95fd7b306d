// Job threads of the local back end: each polls the queue for a run its
// mask allows and otherwise waits on the thread event for at most 1 ms,
// until its end is requested.
#include "engine/jobs/local_backend.h"

namespace Vy::Jobs::LocalBackend {

// Both flags, the backend and the parameters are set before the thread exists, because Run may
// read them at once. Resetting mbEndRequested after the start could erase an end request and leave
// the loop running.
bool JobThread::Start(LocalBackend* backend, const JobThreadParameters& parameters) {
    mParameters = parameters;
    mBackend = backend;
    mbEnded.store(false);
    mbEndRequested.store(false);
    Vy::Thread::ThreadParameters threadParameters;
    threadParameters.mnStackSize = parameters.stackSize;
    threadParameters.mnPriority = parameters.priority;
    threadParameters.mnProcessor = parameters.processor;
    threadParameters.mpName = parameters.name;
    if (mThread.Start(this, nullptr, &threadParameters, Vy::Thread::GetObjectThreadRunWrapper()) ==
        Vy::Thread::kThreadIdInvalid) {
        // The slot counts as ended again, so AddThread can offer it to a later caller.
        mbEnded.store(true);
        return false;
    }
    return true;
}

int32_t JobThread::Run(void*) {
    VY_ASSERT(0 != mBackend);
    if (mBackend == nullptr) return 0;
    // The request is seen only between jobs: a job that has begun runs to its end first.
    while (!mbEndRequested.load()) {
        if (!mBackend->RunOneJob(mParameters.threadMask)) mBackend->WaitForWork(1);
    }
    return 0;
}

void JobThread::WaitForEnd() {
    // Run does not set mbEnded, so a thread that has returned still holds its slot and counts in
    // GetNumThreads until someone waits for it here.
    if (!mbEnded.load()) mThread.WaitForExit(Vy::Thread::kTimeoutNone);
    mbEnded.store(true);
}

int LocalBackend::GetNumThreads() const {
    int started = 0;
    for (const JobThread& thread : mJobThreads) started += thread.HasEnded() ? 0 : 1;
    return started;
}

JobThreadHandle LocalBackend::AddThread(const JobThreadParameters& parameters) {
    for (int i = 0; i < kMaxJobThreads; ++i) {
        // Slots are reused: the first ended one is taken, so an old handle's index can later name
        // another thread.
        if (!mJobThreads[i].HasEnded()) continue;
        if (!mJobThreads[i].Start(this, parameters)) {
            VY_FAIL_MSG("Job Manager: failed to start a job thread");
            return JobThreadHandle();
        }
        return JobThreadHandle(this, i);
    }
    VY_FAIL_MSG("Job Manager: trying to start more threads than we have room for");
    return JobThreadHandle();
}

void LocalBackend::RequestEnd(const JobThreadHandle& handle) {
    if (handle.GetIndex() >= 0 && handle.GetIndex() < kMaxJobThreads) mJobThreads[handle.GetIndex()].RequestEnd();
}

void LocalBackend::WaitForEnd(const JobThreadHandle& handle) {
    if (handle.GetIndex() >= 0 && handle.GetIndex() < kMaxJobThreads) mJobThreads[handle.GetIndex()].WaitForEnd();
}

uint64_t LocalBackend::GetThreadId(const JobThreadHandle& handle) const {
    if (handle.GetIndex() < 0 || handle.GetIndex() >= kMaxJobThreads) return 0;
    return mJobThreads[handle.GetIndex()].GetThreadId();
}

const JobThreadParameters* LocalBackend::GetThreadParameters(const JobThreadHandle& jth) const {
    VY_ASSERT(jth.Valid());
    if (!jth.Valid() || jth.GetIndex() < 0 || jth.GetIndex() >= kMaxJobThreads) return nullptr;
    // Points into the slot, so a later AddThread that reuses the slot changes what the caller
    // sees.
    return &mJobThreads[jth.GetIndex()].GetParameters();
}

}  // namespace Vy::Jobs::LocalBackend
