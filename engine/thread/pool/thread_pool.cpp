// Worker pool: growth on demand, idle time-outs, pausing and shutdown.
#include "engine/thread/pool/thread_pool.h"

#include <algorithm>
#include <new>

#include "engine/thread/assertion.h"
#include "engine/thread/thread.h"
#include "engine/thread/thread_allocator.h"
#include "engine/thread/thread_time.h"

namespace Vy::Thread {

namespace {
// Runs queued jobs on worker threads that are added on demand and leave after an idle time-out.
// Begin draws an id and BeginJob queues the job; ThreadFunction, running on each worker, takes
// jobs from the front and runs them with the mutex released. mThreadMutex guards the job and
// worker lists, and mNewJob wakes waiting workers. Begin accepts jobs only between Init and
// Shutdown, which first closes the pool to new jobs, then waits as asked, and finally tells the
// workers to quit and blocks until their list is empty.
constexpr ThreadTime kPollIntervalMs = 10;
}

// With null parameters and bDefaultParameters false nothing is set up, and Begin returns -1 until
// Init is called.
ThreadPool::ThreadPool(const ThreadPoolParameters* pParameters, bool bDefaultParameters) {
    if (pParameters != nullptr) {
        Init(pParameters);
    } else if (bDefaultParameters) {
        const ThreadPoolParameters defaults;
        Init(&defaults);
    }
}

ThreadPool::~ThreadPool() {
    Shutdown(kJobWaitAll, kTimeoutNone);
    VY_THREAD_CHECK(mJobList.empty() && mThreadInfoList.empty() && (mnCurrentCount == 0) && (mnActiveCount == 0) &&
                    (mThreadMutex.GetLockCount() == 0));
}

bool ThreadPool::Init(const ThreadPoolParameters* pParameters) {
    // A pool that is running, or still has workers, is left untouched.
    if (mbInitialized.load() || pParameters == nullptr || mnCurrentCount.GetValue() != 0) return false;
    mnMinCount = pParameters->mnMinCount;
    mnMaxCount = pParameters->mnMaxCount;
    mnIdleTimeoutMs = pParameters->mnIdleTimeoutMs;
    mThreadParameters = pParameters->mThreadParameters;
    // The same parameters start every worker, and threads cannot share one stack.
    mThreadParameters.mpStack = nullptr;
    int count = pParameters->mnInitialCount;
    // The unsigned comparison also catches a negative maximum: -1 becomes 4294967295 and is cut to
    // kMaxThreadCount.
    if (static_cast<unsigned>(mnMaxCount) > static_cast<unsigned>(kMaxThreadCount)) mnMaxCount = kMaxThreadCount;
    if (count < mnMinCount) count = mnMinCount;
    // The maximum is applied last and so wins: initial 0, minimum 4 and maximum 2 give 4, then 2.
    if (count > mnMaxCount) count = mnMaxCount;

    const ConditionParameters condition(true);
    const MutexParameters mutex(true);
    mNewJob.Init(&condition);  // false when made by an earlier Init: they stay
    mThreadMutex.Init(&mutex);

    // Workers started below block on this mutex in ThreadFunction until Init is done.
    ScopedLock lock(mThreadMutex);
    mbInitialized.store(true);
    mnCurrentCount.SetValue(0);
    AdjustThreadCount(count);
    StartWorkersForQueue();
    return true;
}

bool ThreadPool::StartWorker(ThreadInfo* info) {
    return info->mpThread->Start(ThreadFunction, info, &mThreadParameters, GetThreadRunWrapper()) != kThreadIdInvalid;
}

// Under mThreadMutex.
void ThreadPool::AdjustThreadCount(int count) {
    while (mnCurrentCount.GetValue() < count) {
        void* memory = Allocate(sizeof(ThreadInfo), "Vy::Thread::ThreadPool::ThreadInfo");
        Thread* thread = new Thread;
        // The list stores just the pointer; the ThreadInfo is built in that memory afterwards. The
        // mutex keeps other threads from reading the entry in between.
        if (memory == nullptr || thread == nullptr || !mThreadInfoList.push_back(static_cast<ThreadInfo*>(memory))) {
            Free(memory, sizeof(ThreadInfo));
            delete thread;
            break;
        }
        ThreadInfo* info = ::new (memory) ThreadInfo{false, false, thread, this, Job{}};
        mnCurrentCount.Increment();
        // The entry and the count were added before the start, so a failed start has to take both
        // back.
        if (!StartWorker(info)) {
            mThreadInfoList.erase(mThreadInfoList.find(info));
            delete thread;
            Free(info, sizeof(ThreadInfo));
            mnCurrentCount.Decrement();
            break;
        }
    }
    // Each surplus worker is matched by an empty job, which ends the worker that takes it. With 5
    // workers and a target of 3, two are queued, behind the jobs already waiting.
    for (int extra = mnCurrentCount.GetValue() - count; extra > 0; --extra) {
        mJobList.push_back(Job{0, nullptr, nullptr, nullptr});
    }
    FixThreads();
}

// Under mThreadMutex: a worker whose thread has ended runs again.
void ThreadPool::FixThreads() {
    for (auto* link = mThreadInfoList.begin(); link != mThreadInfoList.end(); link = link->mpNext) {
        ThreadInfo* info = decltype(mThreadInfoList)::value(link);
        // A worker that finishes ThreadFunction has removed its own entry, so an ended thread
        // still listed here did not get that far.
        if (info->mpThread->GetStatus() == Thread::kStatusEnded) StartWorker(info);
    }
}

// Under mThreadMutex. Jobs can be left queued with no worker: a shutdown
// that did not wait for them ends every worker, and so does a worker that
// could not be started for them. Begin would have started a worker per job
// up to the maximum, so they get as many now; existing workers take the
// queue in turn.
void ThreadPool::StartWorkersForQueue() {
    if (mJobList.empty() || !mThreadInfoList.empty()) return;
    // With a maximum of 8, 3 queued jobs get 3 workers and 20 get 8.
    AdjustThreadCount(std::min(static_cast<int>(mJobList.size()), mnMaxCount));
}

// Under mThreadMutex: queued jobs that no worker exists to take. Nothing
// runs them until the pool is initialised again or grows, so a wait for
// them ends now rather than at a time-out that may never come.
bool ThreadPool::IsQueueStranded() { return !mJobList.empty() && mThreadInfoList.empty(); }

int ThreadPool::BeginJob(const Job& job) {
    if (!mbInitialized.load()) return -1;
    ScopedLock lock(mThreadMutex);
    VY_THREAD_CHECK(mnActiveCount <= mnCurrentCount);
    // The pool grows by one worker when all are busy: with 2 of 2 active and a maximum of 4 it
    // goes to 3. A worker counts as active from the moment it takes a job, not when the job is
    // queued.
    if (mnActiveCount.GetValue() >= mnCurrentCount.GetValue() && mnCurrentCount.GetValue() < mnMaxCount) {
        AdjustThreadCount(mnCurrentCount.GetValue() + 1);
    }
    if (!mJobList.push_back(job)) return -1;
    FixThreads();
    // During a pause the job is queued without a wake-up; the Pause call that brings the count
    // back to 0 sends it.
    if (mnPauseCount.GetValue() == 0) mNewJob.Signal(false);
    return job.mnJobId;
}

int ThreadPool::Begin(IRunnable* pRunnable, void* pContext, int* pThreadId, bool) {
    if (pThreadId != nullptr) *pThreadId = 0;
    if (!mbInitialized.load()) return -1;
    return BeginJob(Job{mnLastJobId.Increment(), pRunnable, nullptr, pContext});
}

int ThreadPool::Begin(Vy::Thread::ThreadFunction pFunction, void* pContext, int* pThreadId, bool) {
    if (pThreadId != nullptr) *pThreadId = 0;
    // Tested before an id is drawn, so a call refused here uses none.
    if (!mbInitialized.load()) return -1;
    return BeginJob(Job{mnLastJobId.Increment(), nullptr, pFunction, pContext});
}

int32_t ThreadPool::ThreadFunction(void* context) {
    ThreadInfo* info = static_cast<ThreadInfo*>(context);
    ThreadPool* pool = info->mpPool;
    pool->mThreadMutex.Lock(kTimeoutNone);
    while (!info->mbQuit) {
        if (pool->mJobList.empty()) {
            // The deadline is absolute and set afresh for each wait, so the idle time starts again
            // after every job.
            const ThreadTime timeout = GetThreadTime() + static_cast<ThreadTime>(pool->mnIdleTimeoutMs);
            // A job queued while this wait timed out is still taken.
            if (pool->mNewJob.Wait(&pool->mThreadMutex, timeout) < 0 && pool->mJobList.empty()) info->mbQuit = true;
            // Going back to the loop test lets the worker see mbQuit if Shutdown set it during the
            // wait.
            continue;
        }
        // Copied before pop_front, which frees the list node.
        info->mCurrentJob = pool->mJobList.front();
        pool->mJobList.pop_front();
        // Set under the same lock as the removal from the queue, so IsJobPending finds the job in
        // one place or the other.
        info->mbActive = true;
        pool->mnActiveCount.Increment();
        pool->mThreadMutex.Unlock();

        const Job& job = info->mCurrentJob;
        // Kept in a local because job refers to mCurrentJob, which is reset before stop is used.
        const bool stop = job.mpRunnable == nullptr && job.mpFunction == nullptr;
        if (job.mpRunnable != nullptr) {
            job.mpRunnable->Run(job.mpContext);
        } else if (job.mpFunction != nullptr) {
            job.mpFunction(job.mpContext);
        }

        pool->mThreadMutex.Lock(kTimeoutNone);
        pool->mnActiveCount.Decrement();
        info->mbActive = false;
        info->mCurrentJob = Job{};
        if (stop) info->mbQuit = true;
    }
    auto* it = pool->mThreadInfoList.find(info);
    VY_THREAD_CHECK_TEXT(it != pool->mThreadInfoList.end(), "it != mThreadInfoList.end()");
    if (it != pool->mThreadInfoList.end()) pool->mThreadInfoList.erase(it);
    delete info->mpThread;
    Free(info, sizeof(ThreadInfo));
    // Lowered before the mutex is released, so a Shutdown that sees the list empty also finds the
    // count up to date.
    pool->mnCurrentCount.Decrement();
    pool->mThreadMutex.Unlock();
    return 0;
}

// Under mThreadMutex.
bool ThreadPool::IsJobPending(int job) {
    // Queued and running jobs both count as pending; an id that is in neither place, such as that
    // of a finished job, gives false.
    for (auto* link = mJobList.begin(); link != mJobList.end(); link = link->mpNext) {
        if (decltype(mJobList)::value(link).mnJobId == job) return true;
    }
    for (auto* link = mThreadInfoList.begin(); link != mThreadInfoList.end(); link = link->mpNext) {
        const ThreadInfo* info = decltype(mThreadInfoList)::value(link);
        if (info->mbActive && info->mCurrentJob.mnJobId == job) return true;
    }
    return false;
}

int ThreadPool::WaitForJobCompletion(int job, int jobWait, const ThreadTime& timeoutAbsolute) {
    CheckAbsoluteTimeout(timeoutAbsolute);
    for (;;) {
        bool done;
        bool stranded = false;
        // A job id of -1 stands for the whole pool, and only then does jobWait matter.
        if (job != -1) {
            ScopedLock lock(mThreadMutex);
            done = !IsJobPending(job);
            stranded = IsQueueStranded();
        } else if (jobWait == kJobWaitNone) {
            done = true;
        } else if (jobWait == kJobWaitCurrent) {
            // Jobs still in the queue are ignored here.
            done = mnActiveCount.GetValue() == 0;
        } else {
            ScopedLock lock(mThreadMutex);
            done = mnActiveCount.GetValue() == 0 && mJobList.empty();
            stranded = IsQueueStranded();
        }
        if (done) return 0;
        // Checked after done, so kTimeoutImmediate works as a single poll: 0 if finished, -2 if
        // not.
        if (stranded || timeoutAbsolute == kTimeoutImmediate || HasTimedOut(timeoutAbsolute)) return -2;
        // The locks above are released by now, so workers can go on; completion is noticed at the
        // next poll.
        Sleep(kPollIntervalMs);
    }
}

void ThreadPool::Pause(bool bPause) {
    if (bPause) {
        mnPauseCount.Increment();
        return;
    }
    // Pauses nest: after two Pause(true) calls, only the second Pause(false) wakes the workers.
    if (mnPauseCount.Decrement() == 0) {
        ScopedLock lock(mThreadMutex);
        if (!mJobList.empty()) mNewJob.Signal(true);
    }
}

bool ThreadPool::Shutdown(int jobWait, const ThreadTime& timeoutAbsolute) {
    // The exchange lets one caller do the work; a second call returns true at once, even if the
    // first is still waiting.
    if (!mbInitialized.exchange(false)) return true;
    if (jobWait == kJobWaitAll) {
        ScopedLock lock(mThreadMutex);
        StartWorkersForQueue();
    }
    const int waited = WaitForJobCompletion(-1, jobWait, timeoutAbsolute);
    {
        ScopedLock lock(mThreadMutex);
        // Only kJobWaitNone drops queued jobs. With other modes, those left over stay in the list
        // for a later Init.
        if (jobWait == kJobWaitNone) mJobList.clear();
        for (auto* link = mThreadInfoList.begin(); link != mThreadInfoList.end(); link = link->mpNext) {
            // A worker in the middle of a job finishes it before it reads this flag.
            decltype(mThreadInfoList)::value(link)->mbQuit = true;
        }
        mNewJob.Signal(true);
    }
    // timeoutAbsolute does not limit this loop: a running job holds Shutdown here until it
    // returns, and an earlier time-out shows only in the result. The lock is dropped before each
    // sleep so that workers can remove themselves.
    for (;;) {
        {
            ScopedLock lock(mThreadMutex);
            if (mThreadInfoList.empty()) break;
        }
        Sleep(1);
    }
    // A later Init then starts without a leftover pause.
    mnPauseCount.SetValue(0);
    return waited == 0;
}

}  // namespace Vy::Thread
