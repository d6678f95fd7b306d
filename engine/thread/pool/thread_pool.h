// The thread library's worker pool: queued jobs (a function or a runnable
// object, with a context) run in arrival order on up to 16 workers, which
// start on demand, end after an idle time-out, and can be paused and shut
// down with or without the queued work.
//
// mThreadMutex guards both lists and every worker record; the counts are
// atomic so that waits poll them without the mutex. Jobs run unlocked.
#pragma once

#include <atomic>

#include "engine/thread/atomic.h"
#include "engine/thread/factory.h"
#include "engine/thread/pool/pool_list.h"
#include "engine/thread/runnable.h"
#include "engine/thread/sync/condition.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/thread_types.h"

namespace Vy::Thread {

class Thread;

struct ThreadPoolParameters {
    int mnMinCount = 0;
    int mnMaxCount = 4;  // above 16, or negative, means 16
    int mnInitialCount = 0;
    int mnIdleTimeoutMs = 60000;
    ThreadParameters mThreadParameters;  // for every worker; a stack is ignored
};

class ThreadPool {
  public:
    // How much work WaitForJobCompletion and Shutdown wait for.
    enum JobWait : int { kJobWaitNone = 0, kJobWaitCurrent = 1, kJobWaitAll = 2 };
    static constexpr int kMaxThreadCount = 16;

    explicit ThreadPool(const ThreadPoolParameters* pParameters = nullptr, bool bDefaultParameters = true);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // False when initialised already, without parameters, or with workers left.
    bool Init(const ThreadPoolParameters* pParameters);
    // The job id (from 1 up), or -1 when the pool is not initialised.
    // pThreadId receives 0; the flag is not used.
    int Begin(IRunnable* pRunnable, void* pContext = nullptr, int* pThreadId = nullptr, bool bUnused = false);
    int Begin(ThreadFunction pFunction, void* pContext = nullptr, int* pThreadId = nullptr, bool bUnused = false);
    // Waits for one job id, or all (-1) per jobWait; 0 done, -2 at the
    // time-out, or at once when the jobs waited for are queued and no worker
    // is left to take them.
    int WaitForJobCompletion(int job = -1, int jobWait = kJobWaitAll, const ThreadTime& timeoutAbsolute = kTimeoutNone);
    // Nested: new jobs wake no idle worker until every pause is undone.
    void Pause(bool bPause);
    // Ends every worker after waiting per jobWait (kJobWaitNone drops the
    // queue; kJobWaitCurrent leaves it for the next Init, which starts
    // workers for it). True when that wait succeeded or the pool was not
    // initialised.
    bool Shutdown(int jobWait = kJobWaitAll, const ThreadTime& timeoutAbsolute = kTimeoutNone);

  private:
    struct Job {
        int mnJobId;
        IRunnable* mpRunnable;
        ThreadFunction mpFunction;
        void* mpContext;  // both start pointers null: a stop request for one worker
    };
    struct ThreadInfo {
        bool mbActive;
        bool mbQuit;
        Thread* mpThread;
        ThreadPool* mpPool;
        Job mCurrentJob;
    };

    int BeginJob(const Job& job);
    void AdjustThreadCount(int count);
    void FixThreads();
    void StartWorkersForQueue();
    bool IsQueueStranded();
    bool StartWorker(ThreadInfo* info);
    bool IsJobPending(int job);
    static int32_t ThreadFunction(void* context);

    std::atomic<bool> mbInitialized{false};
    int mnMinCount = 0;
    int mnMaxCount = 0;
    AtomicInteger mnCurrentCount;  // workers that exist
    AtomicInteger mnActiveCount;   // workers running a job now
    int mnIdleTimeoutMs = 0;
    AtomicInteger mnPauseCount;
    AtomicInteger mnLastJobId;
    ThreadParameters mThreadParameters;
    Condition mNewJob{nullptr, false};
    Mutex mThreadMutex{nullptr, false};
    Detail::PoolList<ThreadInfo*> mThreadInfoList;
    Detail::PoolList<Job> mJobList;
};

using ThreadPoolFactory = PlainFactory<ThreadPool>;

}  // namespace Vy::Thread
