// The thread pool: jobs run on workers that start on demand up to the
// maximum, a full pool queues, idle workers end, pausing holds new jobs,
// waits for jobs, and the three shutdown modes.
#include "engine/thread/pool/thread_pool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/thread/thread.h"
#include "tests/engine/thread/thread_test_support.h"

namespace {

using namespace Vy::Thread;
using thread_test::After;
using thread_test::AssertionRecorder;
using thread_test::CountingAllocator;
using thread_test::Gate;
using thread_test::kGenerousMs;

// Jobs that note who ran them and may hold at a gate until the test opens it.
struct JobLog {
    Gate gate;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::mutex lock;
    std::vector<ThreadId> runners;  // guarded by lock
};

int32_t NoteRunner(void* context) {
    auto* log = static_cast<JobLog*>(context);
    {
        std::lock_guard<std::mutex> guard(log->lock);
        log->runners.push_back(GetThreadId());
    }
    log->started.fetch_add(1);
    return 0;
}

int32_t HoldAtGate(void* context) {
    auto* log = static_cast<JobLog*>(context);
    NoteRunner(context);
    log->gate.Pass();
    log->finished.fetch_add(1);
    return 0;
}

ThreadPoolParameters WithMaximum(int maximum) {
    ThreadPoolParameters parameters;
    parameters.mnMaxCount = maximum;
    return parameters;
}

TEST(ThreadPool, RunsJobsOnWorkersWithIdsFromOne) {
    JobLog log;  // outlives the pool, whose workers write to it
    ThreadPool pool;
    EXPECT_EQ(pool.Begin(NoteRunner, &log), 1);
    int threadId = -1;
    EXPECT_EQ(pool.Begin(NoteRunner, &log, &threadId), 2);
    EXPECT_EQ(threadId, 0);
    ASSERT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
    EXPECT_EQ(log.started.load(), 2);
    for (ThreadId runner : log.runners) EXPECT_NE(runner, GetThreadId());
}

class Runner : public IRunnable {
  public:
    int32_t Run(void* context) override { return NoteRunner(context); }
};

TEST(ThreadPool, RunsRunnableObjectsWithTheirContext) {
    JobLog log;  // outlives the pool, whose workers write to it
    ThreadPool pool;
    Runner runner;
    EXPECT_GT(pool.Begin(&runner, &log), 0);
    EXPECT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
    EXPECT_EQ(log.started.load(), 1);
}

// Each job is begun once the one before is running, so every job finds all
// workers busy; the pool grows to its clamped maximum and then queues.
class ThreadPoolMaximum : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ThreadPoolMaximum, GrowsToTheMaximumThenQueues) {
    const int requested = GetParam().first;
    const int workers = GetParam().second;
    const ThreadPoolParameters parameters = WithMaximum(requested);
    JobLog log;
    ThreadPool pool(&parameters);
    for (int i = 1; i <= workers; ++i) {
        ASSERT_GT(pool.Begin(HoldAtGate, &log), 0);
        ASSERT_TRUE(thread_test::Eventually([&] { return log.started.load() == i; }));
    }
    ASSERT_GT(pool.Begin(HoldAtGate, &log), 0);
    EXPECT_TRUE(thread_test::StaysFalse([&] { return log.started.load() > workers; }, 40))
        << "the extra job waits for a free worker";
    log.gate.Open();
    ASSERT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
    EXPECT_EQ(log.finished.load(), workers + 1);
    std::set<ThreadId> distinct(log.runners.begin(), log.runners.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(workers));
}

INSTANTIATE_TEST_SUITE_P(Clamped, ThreadPoolMaximum,
                         ::testing::Values(std::make_pair(4, 4), std::make_pair(20, 16), std::make_pair(-1, 16),
                                           std::make_pair(1, 1)));

TEST(ThreadPool, AnIdleWorkerEndsAndTheNextJobStartsANewOne) {
    ThreadPoolParameters parameters;
    parameters.mnIdleTimeoutMs = 20;
    JobLog log;
    ThreadPool pool(&parameters);
    ASSERT_GT(pool.Begin(NoteRunner, &log), 0);
    ASSERT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_GT(pool.Begin(NoteRunner, &log), 0);
    ASSERT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
    ASSERT_EQ(log.runners.size(), 2u);
    EXPECT_NE(log.runners[0], log.runners[1]) << "ids are never reused, so a new worker shows";
}

TEST(ThreadPool, WaitsForOneJobById) {
    JobLog log;  // outlives the pool, whose workers write to it
    ThreadPool pool;
    EXPECT_EQ(pool.WaitForJobCompletion(12345, ThreadPool::kJobWaitAll, kTimeoutImmediate), 0)
        << "never queued";
    const int job = pool.Begin(HoldAtGate, &log);
    ASSERT_GT(job, 0);
    ASSERT_TRUE(thread_test::Eventually([&] { return log.started.load() == 1; }));
    EXPECT_EQ(pool.WaitForJobCompletion(job, ThreadPool::kJobWaitAll, kTimeoutImmediate), -2);
    EXPECT_EQ(pool.WaitForJobCompletion(job, ThreadPool::kJobWaitAll, After(30)), -2);
    EXPECT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitNone, kTimeoutImmediate), 0);
    EXPECT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitCurrent, kTimeoutImmediate), -2);
    log.gate.Open();
    EXPECT_EQ(pool.WaitForJobCompletion(job, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
    EXPECT_EQ(log.finished.load(), 1);
}

TEST(ThreadPool, PausedPoolsHoldNewJobsUntilResumed) {
    JobLog log;  // outlives the pool, whose workers write to it
    ThreadPool pool;
    ASSERT_GT(pool.Begin(NoteRunner, &log), 0);
    // With no job left and none active, the worker is waiting for the next.
    ASSERT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
    pool.Pause(true);
    pool.Pause(true);
    ASSERT_GT(pool.Begin(NoteRunner, &log), 0);
    EXPECT_TRUE(thread_test::StaysFalse([&] { return log.started.load() > 1; }, 40));
    pool.Pause(false);
    EXPECT_TRUE(thread_test::StaysFalse([&] { return log.started.load() > 1; }, 20)) << "still paused once";
    pool.Pause(false);
    EXPECT_TRUE(thread_test::Eventually([&] { return log.started.load() == 2; }));
}

TEST(ThreadPool, BeginOnAnUninitialisedPoolFails) {
    JobLog log;
    ThreadPool pool(nullptr, false);
    EXPECT_EQ(pool.Begin(NoteRunner, &log), -1);
    EXPECT_TRUE(pool.Shutdown(ThreadPool::kJobWaitAll, kTimeoutImmediate));
    EXPECT_FALSE(pool.Init(nullptr));
    const ThreadPoolParameters parameters;
    EXPECT_TRUE(pool.Init(&parameters));
    EXPECT_FALSE(pool.Init(&parameters));
    EXPECT_EQ(pool.Begin(NoteRunner, &log), 1);
    EXPECT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
}

// One worker holds job 1 at the gate while jobs 2 and 3 queue; a helper
// opens the gate once shutdown has begun.
struct ShutdownCase {
    int mode;
    int jobsRun;  // -1: either way (a worker that finishes may take the next queued job first)
};

class ThreadPoolShutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(ThreadPoolShutdown, EndsEveryWorkerAfterTheWorkItWaitsFor) {
    const ShutdownCase c = GetParam();
    AssertionRecorder reports;
    JobLog log;
    const ThreadPoolParameters parameters = WithMaximum(1);
    {
        ThreadPool pool(&parameters);
        ASSERT_GT(pool.Begin(HoldAtGate, &log), 0);
        ASSERT_TRUE(thread_test::Eventually([&] { return log.started.load() == 1; }));
        ASSERT_GT(pool.Begin(NoteRunner, &log), 0);
        ASSERT_GT(pool.Begin(NoteRunner, &log), 0);
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            log.gate.Open();
        });
        EXPECT_TRUE(pool.Shutdown(c.mode, After(kGenerousMs)));
        opener.join();
        EXPECT_EQ(log.finished.load(), 1) << "the running job always finishes";
        if (c.jobsRun >= 0) {
            EXPECT_EQ(log.started.load(), c.jobsRun);
        }
        EXPECT_EQ(pool.Begin(NoteRunner, &log), -1);
        if (c.mode == ThreadPool::kJobWaitCurrent) {
            // Jobs still queued wait for the pool to be initialised again.
            EXPECT_TRUE(pool.Init(&parameters));
            EXPECT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
            EXPECT_EQ(log.started.load(), 3);
        }
    }
    EXPECT_EQ(reports.Total(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ThreadPoolShutdown,
                         ::testing::Values(ShutdownCase{ThreadPool::kJobWaitNone, 1},
                                           ShutdownCase{ThreadPool::kJobWaitCurrent, -1},
                                           ShutdownCase{ThreadPool::kJobWaitAll, 3}));

TEST(ThreadPool, AReinitialisedPoolRunsTheJobsAShutdownLeftQueued) {
    AssertionRecorder reports;
    JobLog log;
    const ThreadPoolParameters parameters = WithMaximum(1);
    {
        ThreadPool pool(&parameters);
        ASSERT_GT(pool.Begin(NoteRunner, &log), 0);
        // With no job left and none active, the worker is waiting for the next.
        ASSERT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
        // Paused, the next job wakes no one, so the shutdown ends the worker
        // before it takes that job, which stays queued.
        pool.Pause(true);
        const int left = pool.Begin(NoteRunner, &log);
        ASSERT_GT(left, 0);
        EXPECT_TRUE(pool.Shutdown(ThreadPool::kJobWaitCurrent, After(kGenerousMs)));
        EXPECT_EQ(log.started.load(), 1);

        ASSERT_TRUE(pool.Init(&parameters));
        EXPECT_EQ(pool.WaitForJobCompletion(left, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
        EXPECT_EQ(log.started.load(), 2);
        EXPECT_TRUE(pool.Shutdown(ThreadPool::kJobWaitAll, After(kGenerousMs)));
    }
    EXPECT_EQ(reports.Total(), 0u);
}

constexpr const char* kWorkerRecord = "Vy::Thread::ThreadPool::ThreadInfo";

TEST(ThreadPool, AShutdownStartsAWorkerForAJobThatGotNone) {
    CountingAllocator allocator;
    AssertionRecorder reports;
    JobLog log;
    {
        ThreadPool pool;
        allocator.RefuseBlocksNamed(kWorkerRecord);
        ASSERT_GT(pool.Begin(NoteRunner, &log), 0) << "queued, though no worker could be started for it";
        allocator.RefuseBlocksNamed(nullptr);
        EXPECT_TRUE(thread_test::StaysFalse([&] { return log.started.load() > 0; }, 20));
        EXPECT_TRUE(pool.Shutdown(ThreadPool::kJobWaitAll, After(kGenerousMs)));
        EXPECT_EQ(log.started.load(), 1);
    }
    EXPECT_EQ(reports.Total(), 0u);
    EXPECT_EQ(allocator.Live(), 0);
}

// A job that no worker can ever take: the pool may have none, or none can
// be made. Waiting for it would never end.
struct StrandedCase {
    int maximum;
    bool refuseWorkers;
};

class ThreadPoolStranded : public ::testing::TestWithParam<StrandedCase> {};

TEST_P(ThreadPoolStranded, WaitsForAJobNoWorkerCanTakeEndAtOnce) {
    const StrandedCase c = GetParam();
    CountingAllocator allocator;
    AssertionRecorder reports;
    JobLog log;
    {
        const ThreadPoolParameters parameters = WithMaximum(c.maximum);
        ThreadPool pool(&parameters);
        if (c.refuseWorkers) allocator.RefuseBlocksNamed(kWorkerRecord);
        const int job = pool.Begin(NoteRunner, &log);
        ASSERT_GT(job, 0);
        const ThreadTime deadline = After(kGenerousMs);
        EXPECT_EQ(pool.WaitForJobCompletion(job, ThreadPool::kJobWaitAll, deadline), -2);
        EXPECT_EQ(pool.WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, deadline), -2);
        EXPECT_FALSE(pool.Shutdown(ThreadPool::kJobWaitAll, deadline));
        EXPECT_LT(GetThreadTime(), deadline) << "no wait lasted until its time-out";
        EXPECT_EQ(log.started.load(), 0);
    }
    allocator.RefuseBlocksNamed(nullptr);
    EXPECT_EQ(reports.Total(), 1u) << "the pool was destroyed holding a job";
    EXPECT_EQ(allocator.Live(), 0);
}

INSTANTIATE_TEST_SUITE_P(NoWorker, ThreadPoolStranded,
                         ::testing::Values(StrandedCase{0, false}, StrandedCase{4, true}),
                         [](const ::testing::TestParamInfo<StrandedCase>& info) {
                             return info.param.refuseWorkers ? "WorkerRecordsRefused" : "MaximumZero";
                         });

TEST(ThreadPool, AShutdownWhoseWaitTimesOutReportsFalse) {
    JobLog log;
    ThreadPool pool;
    ASSERT_GT(pool.Begin(HoldAtGate, &log), 0);
    // The wait must time out on a running job: one still queued when the quit
    // flags are set stays queued, and the pool would be destroyed holding it.
    ASSERT_TRUE(thread_test::Eventually([&] { return log.started.load() == 1; }));
    // The job ends well after the shutdown's time-out, however late either runs.
    const ThreadTime timeout = After(20);
    std::thread opener([&] {
        while (GetThreadTime() < timeout + 300) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        log.gate.Open();
    });
    EXPECT_FALSE(pool.Shutdown(ThreadPool::kJobWaitAll, timeout));
    opener.join();
    EXPECT_EQ(log.finished.load(), 1);
}

TEST(ThreadPool, ReturnsAllItsMemory) {
    CountingAllocator allocator;
    {
        ThreadPool* pool = ThreadPoolFactory::Create();
        ASSERT_NE(pool, nullptr);
        JobLog log;
        for (int i = 0; i < 20; ++i) ASSERT_GT(pool->Begin(NoteRunner, &log), 0);
        ASSERT_EQ(pool->WaitForJobCompletion(-1, ThreadPool::kJobWaitAll, After(kGenerousMs)), 0);
        EXPECT_EQ(log.started.load(), 20);
        ThreadPoolFactory::Destroy(pool);
    }
    EXPECT_EQ(allocator.Live(), 0);
}

}  // namespace
