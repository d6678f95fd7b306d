// The scheduler, its local queue and job threads. Order is checked through
// what jobs record when they run, never through timing; jobs that must stay
// put wait at a gate that the test opens.
#include "engine/jobs/job_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/stdc/stopwatch/stopwatch_counters.h"
#include "platform/thread/native_thread.h"
#include "tests/engine/jobs/job_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using Vy::Jobs::EntryPoint;
using Vy::Jobs::Event;
using Vy::Jobs::Job;
using Vy::Jobs::JobInstanceHandle;
using Vy::Jobs::JobParameter;
using Vy::Jobs::JobScheduler;
using Vy::Jobs::JobThreadHandle;
using Vy::Jobs::JobThreadParameters;
using jobs_test::Eventually;
using jobs_test::JobGate;

// What a job records when it runs: a sequence number from a shared counter.
struct RunLog {
    // Numbering starts at 1, so that 0 in order means the step has not run.
    std::atomic<int> next{1};
    // Indexed by Step::id, which must stay below 16.
    std::atomic<int> order[16] = {};
};

// The job gets the address of its Step, so the Step must stay in place until the run has ended.
struct Step {
    RunLog* log;
    int id;
};

// The data pointer and its size arrive as the second and third parameters. With a wrong size
// nothing is recorded, and the step's entry stays 0.
void RecordStep(JobParameter, JobParameter data, JobParameter size, JobParameter) {
    auto* step = reinterpret_cast<Step*>(data);
    if (size != sizeof(Step)) return;
    // fetch_add hands each run its own number, so runs on different threads can be compared
    // without looking at the time.
    step->log->order[step->id].store(step->log->next.fetch_add(1));
}

// Holds a job thread until the test opens the gate or the gate's own time limit of 20 seconds
// passes.
void PassJobGate(JobParameter gate, JobParameter, JobParameter, JobParameter) { reinterpret_cast<JobGate*>(gate)->Pass(); }

void Count(JobParameter counter, JobParameter, JobParameter, JobParameter) {
    reinterpret_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

class SchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override { jobs_test::JobAllocator(); }

    // The host's configuration: 128 entries, three threads on processors
    // 3, 4 and 5 with masks 1, 1 and 63.
    void StartHostConfiguration() {
        // The queue must exist before threads are added to it.
        scheduler.Initialize(128);
        const int processors[3] = {3, 4, 5};
        const uint32_t masks[3] = {1, 1, 63};
        for (int i = 0; i < 3; ++i) {
            JobThreadParameters parameters;
            parameters.processor = processors[i];
            parameters.threadMask = masks[i];
            ASSERT_TRUE(scheduler.AddThread(parameters).Valid());
        }
    }

    // Declared before the scheduler and therefore destroyed after it, so reports made while the
    // scheduler shuts down still reach the recorder.
    jobs_test::ReportRecorder reports;
    JobScheduler scheduler;
};

TEST_F(SchedulerTest, HostConfigurationRunsADiamondInOrder) {
    StartHostConfiguration();
    ASSERT_EQ(scheduler.GetNumThreads(Vy::Jobs::JOB_ENVIRONMENT_LOCAL), 3);
    const JobThreadHandle third = scheduler.GetThreadHandle(Vy::Jobs::JOB_ENVIRONMENT_LOCAL, 2);
    ASSERT_NE(third.GetThreadParameters(), nullptr);
    EXPECT_EQ(third.GetThreadParameters()->threadMask, 63u);
    EXPECT_EQ(third.GetThreadParameters()->processor, 5);
    EXPECT_STREQ(third.GetThreadParameters()->name, "Job Manager - Job Thread");
    EXPECT_NE(third.GetThreadId(), 0u);

    // top -> left, right -> bottom, added in an order that lists the bottom first.
    for (int round = 0; round < 20; ++round) {
        auto log = std::make_unique<RunLog>();
        // The steps live on the heap because SetData reports stack addresses, and this test
        // expects no reports at the end.
        auto steps = std::make_unique<Step[]>(4);
        Job jobs[4];
        enum { kBottom, kLeft, kTop, kRight };
        for (int i = 0; i < 4; ++i) {
            steps[i] = {log.get(), i};
            jobs[i].GetEntryPoint().SetCode(RecordStep);
            // The three threads all have bit 0 in their masks, so each may take any of the four
            // jobs. Dependencies alone fix the order.
            jobs[i].GetEntryPoint().SetThreadMask(i == kLeft ? 1u : 63u);
            jobs[i].SetData(&steps[i], sizeof(Step));
        }
        jobs[kLeft].DependsOn(&jobs[kTop]);
        jobs[kRight].DependsOn(&jobs[kTop]);
        jobs[kBottom].DependsOn(&jobs[kLeft]);
        jobs[kBottom].DependsOn(&jobs[kRight]);
        scheduler.Add(jobs, 4);
        // The jobs, steps and log belong to this round, so the wait must finish before they are
        // destroyed.
        ASSERT_TRUE(Vy::Jobs::WaitForAllJobs(jobs, 4, nullptr, nullptr, 1));
        const int top = log->order[kTop], left = log->order[kLeft], right = log->order[kRight],
                  bottom = log->order[kBottom];
        // A positive number for top, together with the comparisons below, also proves that the
        // other three ran.
        EXPECT_GT(top, 0);
        EXPECT_LT(top, left);
        EXPECT_LT(top, right);
        EXPECT_LT(left, bottom);
        EXPECT_LT(right, bottom);
    }
    EXPECT_TRUE(scheduler.WaitForIdle(nullptr, nullptr, 1));
    EXPECT_EQ(reports.Total(), 0u);
}

TEST_F(SchedulerTest, RecursiveAddReachesEveryDependencyAndDependent) {
    StartHostConfiguration();
    auto log = std::make_unique<RunLog>();
    auto steps = std::make_unique<Step[]>(4);
    Job jobs[4];
    for (int i = 0; i < 4; ++i) {
        steps[i] = {log.get(), i};
        jobs[i].GetEntryPoint().SetCode(RecordStep);
        jobs[i].SetData(&steps[i], sizeof(Step));
    }
    jobs[1].DependsOn(&jobs[0]);
    jobs[2].DependsOn(&jobs[0]);
    jobs[3].DependsOn(&jobs[1]);
    jobs[3].DependsOn(&jobs[2]);
    // Job 0 is reached as a dependency and job 3 as a dependent; job 2 can be found only through
    // one of those two.
    scheduler.AddRecursive(jobs[1]);  // from the middle of the graph
    ASSERT_TRUE(Vy::Jobs::WaitForAllJobs(jobs, 4, nullptr, nullptr, 1));
    EXPECT_LT(log->order[0], log->order[1]);
    EXPECT_LT(log->order[2], log->order[3]);
    EXPECT_LT(log->order[1], log->order[3]);
}

TEST_F(SchedulerTest, ARunWithTwoDependenciesWaitsForBoth) {
    StartHostConfiguration();
    auto gate = std::make_unique<JobGate>();
    auto counter = std::make_unique<std::atomic<int>>(0);
    Job jobs[3];
    jobs[0].GetEntryPoint().SetCode(PassJobGate);
    jobs[0].SetParameters(reinterpret_cast<JobParameter>(gate.get()), 0, 0, 0);
    jobs[1].GetEntryPoint().SetCode(Count);
    jobs[1].SetParameters(reinterpret_cast<JobParameter>(counter.get()), 0, 0, 0);
    jobs[2].GetEntryPoint().SetCode(Count);
    jobs[2].SetParameters(reinterpret_cast<JobParameter>(counter.get()), 0, 0, 0);
    jobs[2].DependsOn(&jobs[0]);
    jobs[2].DependsOn(&jobs[1]);
    scheduler.Add(jobs, 3);

    ASSERT_TRUE(jobs[1].Wait(nullptr, nullptr, 1));
    // Ensures that job 0 is inside its run and not merely queued when the next line looks at job
    // 2.
    ASSERT_TRUE(Eventually([&] { return gate->reached.load(); }));
    EXPECT_FALSE(jobs[2].IsDone());  // one dependency is still running
    // The 1 comes from job 1. Job 2 adds the second count after the gate has opened.
    EXPECT_EQ(counter->load(), 1);
    gate->open.store(true);
    ASSERT_TRUE(jobs[2].Wait(nullptr, nullptr, 1));
    EXPECT_EQ(counter->load(), 2);
}

TEST_F(SchedulerTest, StartDependenciesReleaseWhenTheirJobStarts) {
    StartHostConfiguration();
    auto gate = std::make_unique<JobGate>();
    auto counter = std::make_unique<std::atomic<int>>(0);
    Job jobs[2];
    jobs[0].GetEntryPoint().SetCode(PassJobGate);
    jobs[0].SetParameters(reinterpret_cast<JobParameter>(gate.get()), 0, 0, 0);
    jobs[1].GetEntryPoint().SetCode(Count);
    jobs[1].SetParameters(reinterpret_cast<JobParameter>(counter.get()), 0, 0, 0);
    // WHEN_START releases the dependent as soon as job 0 begins. The previous test, which leaves
    // this argument out, waits for the end.
    jobs[1].DependsOn(&jobs[0], Event::WHEN_START);
    scheduler.Add(jobs, 2);
    ASSERT_TRUE(jobs[1].Wait(nullptr, nullptr, 1));  // while the first still waits at its gate
    // If job 1 had waited for the end of job 0, the wait above would have lasted until the gate
    // timed out, and job 0 would read as done here.
    EXPECT_FALSE(jobs[0].IsDone());
    gate->open.store(true);
    EXPECT_TRUE(jobs[0].Wait(nullptr, nullptr, 1));
}

TEST_F(SchedulerTest, JobEventsFireAroundTheRun) {
    StartHostConfiguration();
    auto started = std::make_unique<unsigned>(0);
    auto ended = std::make_unique<unsigned>(0);
    Job job;
    job.GetEntryPoint().SetCode(Count);
    auto counter = std::make_unique<std::atomic<int>>(0);
    job.SetParameters(reinterpret_cast<JobParameter>(counter.get()), 0, 0, 0);
    // Different values in separate targets show which of the two events fired.
    job.AddEvent(Event(Event::EVENT_TYPE_WRITE, 5u, started.get(), nullptr), Event::WHEN_START);
    job.AddEvent(Event(Event::EVENT_TYPE_WRITE, 9u, ended.get(), nullptr), Event::WHEN_END);
    scheduler.Add(job);
    ASSERT_TRUE(job.Wait(nullptr, nullptr, 1));
    // The targets are plain integers written on a job thread, so they are read through atomic_ref.
    // Reading the end value right after Wait relies on end events firing before the job reads as
    // done.
    EXPECT_EQ(std::atomic_ref<unsigned>(*started).load(), 5u);
    EXPECT_EQ(std::atomic_ref<unsigned>(*ended).load(), 9u);
    EXPECT_EQ(counter->load(), 1);
}

// One job thread kept busy at a gate, so that the test thread alone takes
// the queued runs with RunOneJob and the order it sees is the queue's.
class QueueOrderTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        scheduler.Initialize(16);
        ASSERT_TRUE(scheduler.AddThread(JobThreadParameters()).Valid());
        blocker = scheduler.Add(EntryPoint(PassJobGate), reinterpret_cast<JobParameter>(&gate));
        // Until the thread has reached the gate it could still pick up runs that a test queues,
        // which would spoil the order.
        ASSERT_TRUE(Eventually([&] { return gate.reached.load(); }));
    }
    void TearDown() override {
        // The gate has to open first, or the wait would last until the gate's time limit. The
        // blocker must also end here, because gate, log and steps are destroyed before the base
        // class's scheduler.
        gate.open.store(true);
        EXPECT_TRUE(blocker.Wait(nullptr, nullptr, 1));
    }

    // Queues one recording run. Its Step is kept in the fixture, so the address passed on stays
    // valid after this function returns; each id may be used once per test.
    JobInstanceHandle Queue(uint32_t mask, uint32_t priority, int id) {
        steps[id] = {&log, id};
        EntryPoint entry(RecordStep);
        entry.SetThreadMask(mask);
        entry.SetPriority(priority);
        return scheduler.Add(entry, 0, reinterpret_cast<JobParameter>(&steps[id]), sizeof(Step), 0);
    }

    JobGate gate;
    JobInstanceHandle blocker;
    RunLog log;
    Step steps[16];
};

TEST_F(QueueOrderTest, WiderSharedMaskThenPriorityThenAge) {
    Queue(1, 128, 0);   // oldest, one group
    Queue(63, 128, 1);  // all groups
    Queue(63, 128, 2);  // all groups, younger
    Queue(63, 7, 3);    // all groups, urgent
    // Ids 1, 2 and 3 share six groups with mask 63 and id 0 shares one, so id 0 goes last although
    // it is the oldest. Among the others the lower priority number goes first (7 before 128), and
    // then the older run.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(scheduler.RunOneJob(63));
    // The queue is empty now; the blocker is already running and does not count.
    EXPECT_FALSE(scheduler.RunOneJob(63));
    EXPECT_EQ(log.order[3], 1);
    EXPECT_EQ(log.order[1], 2);
    EXPECT_EQ(log.order[2], 3);
    EXPECT_EQ(log.order[0], 4);
}

TEST_F(QueueOrderTest, AThreadRunsOnlyJobsItsMaskShares) {
    Queue(2, 128, 0);
    Queue(6, 128, 1);
    EXPECT_FALSE(scheduler.RunOneJob(1));  // neither job has group 0
    // 1 | 4 shares bit 2 with mask 6 and nothing with mask 2, so the younger run is taken and the
    // older one is passed over.
    EXPECT_TRUE(scheduler.RunOneJob(1 | 4));
    EXPECT_EQ(log.order[1], 1);
    // Run 0 is still queued, but a thread with this mask may not take it.
    EXPECT_FALSE(scheduler.RunOneJob(1 | 4));
    EXPECT_TRUE(scheduler.RunOneJob(2));
    EXPECT_EQ(log.order[0], 2);
}

TEST_F(QueueOrderTest, RunsAwaitingNotificationStayUntilEnabled) {
    steps[0] = {&log, 0};
    // The run occupies a place in the queue but cannot be picked until Enable is called on its
    // handle.
    const JobInstanceHandle handle = scheduler.AddNotReady(EntryPoint(RecordStep), 0,
                                                           reinterpret_cast<JobParameter>(&steps[0]), sizeof(Step), 0);
    EXPECT_FALSE(scheduler.RunOneJob(63));
    EXPECT_FALSE(handle.IsDone());
    handle.Enable();
    EXPECT_TRUE(scheduler.RunOneJob(63));
    EXPECT_TRUE(handle.IsDone());
    EXPECT_EQ(log.order[0], 1);
}

TEST_F(SchedulerTest, TheThirtyThirdThreadIsRefused) {
    ZQ_NEEDS_ASSERTIONS();
    scheduler.Initialize(8);
    // The limit of 32 threads does not depend on the queue, which has 8 entries here.
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(scheduler.AddThread(JobThreadParameters()).Valid()) << i;
    const JobThreadHandle refused = scheduler.AddThread(JobThreadParameters());
    EXPECT_FALSE(refused.Valid());
    EXPECT_EQ(reports.CountMessage("Job Manager: trying to start more threads than we have room for"), 1);
    EXPECT_EQ(scheduler.GetNumThreads(Vy::Jobs::JOB_ENVIRONMENT_LOCAL), 32);

    // An ended thread frees its place.
    JobThreadHandle first = scheduler.GetThreadHandle(Vy::Jobs::JOB_ENVIRONMENT_LOCAL, 0);
    // WaitForEnd does not ask the thread to stop, so the request has to come first. Afterwards the
    // handle is invalid and the count is down to 31.
    first.RequestEnd();
    first.WaitForEnd();
    EXPECT_FALSE(first.Valid());
    EXPECT_EQ(scheduler.GetNumThreads(Vy::Jobs::JOB_ENVIRONMENT_LOCAL), 31);
    EXPECT_TRUE(scheduler.AddThread(JobThreadParameters()).Valid());
}

TEST_F(SchedulerTest, DefaultThreadsOnePerProcessorAtLeastTwo) {
    scheduler.Initialize(8);
    Vy::Jobs::StartWithDefaultThreads(scheduler);
    // One processor still gives 2 threads, 8 give 8, and larger machines stop at kMaxJobThreads.
    const int expected = std::min(std::max(2, platform::GetProcessorCount()), Vy::Jobs::kMaxJobThreads);
    EXPECT_EQ(scheduler.GetNumThreads(Vy::Jobs::JOB_ENVIRONMENT_LOCAL), expected);
    // The second thread is tied to processor 1.
    EXPECT_EQ(scheduler.GetThreadHandle(Vy::Jobs::JOB_ENVIRONMENT_LOCAL, 1).GetThreadParameters()->processor, 1);
}

TEST_F(SchedulerTest, AddingWithoutAThreadIsReportedAndStillQueued) {
    ZQ_NEEDS_ASSERTIONS();
    scheduler.Initialize(8);
    // The missing thread is reported but does not stop the add: the handle is valid and the run
    // stays pending.
    const JobInstanceHandle handle = scheduler.AddNotReady(EntryPoint(Count));
    EXPECT_EQ(reports.CountMessage("Job Manager: trying to add a local job without at least one thread available to "
                                   "run it. Did you forget to call StartWithDefaultThreads(JobScheduler&) or "
                                   "JobScheduler::AddThread(...) perhaps?"),
              1);
    EXPECT_TRUE(handle.Valid());
    EXPECT_FALSE(handle.IsDone());
}

TEST_F(SchedulerTest, ASecondInitializeKeepsTheFirstQueue) {
    scheduler.Initialize(8);
    Vy::Jobs::SchedulerBackend* first = scheduler.GetBackend(Vy::Jobs::JOB_ENVIRONMENT_LOCAL);
    // The repeated call fails two checks and leaves the first backend in place, as the pointer
    // comparison at the end shows.
    scheduler.Initialize(8);
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.CountExpression("mThreadEvent == 0"), 1);
    }
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.CountExpression("mSchedulers[JOB_ENVIRONMENT_LOCAL] == 0"), 1);
    }
    EXPECT_EQ(scheduler.GetBackend(Vy::Jobs::JOB_ENVIRONMENT_LOCAL), first);
}

TEST_F(SchedulerTest, ACollectedRunReadsAsDoneAndTakesNoEvents) {
    StartHostConfiguration();
    auto counter = std::make_unique<std::atomic<int>>(0);
    const JobInstanceHandle handle = scheduler.Add(EntryPoint(Count), reinterpret_cast<JobParameter>(counter.get()));
    ASSERT_TRUE(handle.Wait(nullptr, nullptr, 1));
    // Collecting gives up the finished run that the handle refers to. The handle must still answer
    // that it is done.
    scheduler.CollectGarbage();
    EXPECT_TRUE(handle.IsDone());
    unsigned target = 0;
    // An event for a run that is gone is refused with one report and leaves nothing pending.
    handle.AddEvent(Event(Event::EVENT_TYPE_WRITE, 1u, &target, nullptr), Event::WHEN_END);
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.Total(), 1u);  // the add was refused
        EXPECT_EQ(scheduler.GetBackend(Vy::Jobs::JOB_ENVIRONMENT_LOCAL)->GetNumPending(), 0);
    }
}

struct ProfilingBatches {
    std::vector<int> sizes;
    // Receives one batch per call; user is the pointer given to SetProfilingUserData. The times
    // must be in the order queued, started, ended, where equal values are allowed.
    static void Collect(const Vy::Jobs::ProfilingRecord* records, int count, void* user) {
        auto* self = static_cast<ProfilingBatches*>(user);
        self->sizes.push_back(count);
        for (int i = 0; i < count; ++i) {
            EXPECT_STREQ(records[i].entryPoint.GetName(), "profiled");
            EXPECT_LE(records[i].queuedTime, records[i].startTime);
            EXPECT_LE(records[i].startTime, records[i].endTime);
            EXPECT_NE(records[i].threadId, 0u);
        }
    }
};

TEST_F(SchedulerTest, ProfilingRecordsComeInBatchesOfTwentyThree) {
    StartHostConfiguration();
    ProfilingBatches batches;
    scheduler.SetProfilingCallback(ProfilingBatches::Collect);
    // The scheduler keeps a pointer to batches, so batches has to exist for as long as records can
    // still be delivered.
    scheduler.SetProfilingUserData(&batches);
    auto counter = std::make_unique<std::atomic<int>>(0);
    EntryPoint entry(Count);
    entry.SetName("profiled");
    std::vector<JobInstanceHandle> handles;
    for (int i = 0; i < 30; ++i) handles.push_back(scheduler.Add(entry, reinterpret_cast<JobParameter>(counter.get())));
    ASSERT_TRUE(Vy::Jobs::WaitForAllJobs(handles.data(), 30, nullptr, nullptr, 1));
    // 30 runs make one full batch of 23 and a rest of 7. The sizes are read only after this call,
    // when the partial batch has been delivered too.
    scheduler.CollectGarbage();
    EXPECT_EQ(batches.sizes, (std::vector<int>{23, 7}));
    EXPECT_EQ(counter->load(), 30);
}

TEST_F(SchedulerTest, SleepersReturnOnceTheRunIsDone) {
    StartHostConfiguration();
    auto gate = std::make_unique<JobGate>();
    Job job;
    job.GetEntryPoint().SetCode(PassJobGate);
    // SleepOn needs this permission, and it has to be set before the job is added.
    job.GetEntryPoint().SetAllowSleepOn(true);
    job.SetParameters(reinterpret_cast<JobParameter>(gate.get()), 0, 0, 0);
    scheduler.Add(job);
    std::atomic<int> woken{0};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 2; ++i) {
        // The thread uses job and woken by reference, so it is joined before they go out of scope.
        sleepers.emplace_back([&] {
            job.GetJobInstanceHandle().SleepOn();
            woken.fetch_add(1);
        });
    }
    ASSERT_TRUE(Eventually([&] { return gate->reached.load(); }));
    // Each sleeper may reach SleepOn before or after this point. It has to return in both cases,
    // so the test does not depend on which happens.
    gate->open.store(true);
    job.SleepOn();
    EXPECT_TRUE(job.GetJobInstanceHandle().IsDone());
    for (std::thread& sleeper : sleepers) sleeper.join();
    EXPECT_EQ(woken.load(), 2);
    scheduler.CollectGarbage();
    // No run is left pending once the sleepers have returned and the finished run has been
    // collected.
    EXPECT_EQ(scheduler.GetBackend(Vy::Jobs::JOB_ENVIRONMENT_LOCAL)->GetNumPending(), 0);
    EXPECT_EQ(reports.Total(), 0u);
}

TEST_F(SchedulerTest, SleepOnNeedsPermission) {
    StartHostConfiguration();
    auto gate = std::make_unique<JobGate>();
    Job job;
    job.GetEntryPoint().SetCode(PassJobGate);
    job.SetParameters(reinterpret_cast<JobParameter>(gate.get()), 0, 0, 0);
    scheduler.Add(job);
    ASSERT_TRUE(Eventually([&] { return gate->reached.load(); }));
    job.SleepOn();  // reported, and returns rather than blocking
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_GE(reports.CountMessage("Job Manager: Did you forget to call SetAllowSleepOn?"), 1);
    }
    gate->open.store(true);
    // Wait works without the permission that SleepOn needs.
    EXPECT_TRUE(job.Wait(nullptr, nullptr, 1));
}

// A callback that returns 0 ends the wait, which then reports false if the work is not finished.
// The waits that pass null have no such way out.
int StopAtOnce(void*) { return 0; }

TEST_F(SchedulerTest, WaitsEndWhenTheCallbackSaysSo) {
    StartHostConfiguration();
    auto gate = std::make_unique<JobGate>();
    Job jobs[2];
    jobs[0].GetEntryPoint().SetCode(PassJobGate);
    jobs[0].SetParameters(reinterpret_cast<JobParameter>(gate.get()), 0, 0, 0);
    auto counter = std::make_unique<std::atomic<int>>(0);
    jobs[1].GetEntryPoint().SetCode(Count);
    jobs[1].SetParameters(reinterpret_cast<JobParameter>(counter.get()), 0, 0, 0);
    scheduler.Add(jobs, 2);
    // Job 0 is held at the gate, so the jobs cannot all be done and the callback decides the
    // result.
    EXPECT_FALSE(Vy::Jobs::WaitForAllJobs(jobs, 2, StopAtOnce, nullptr, 0));
    // Null entries are skipped, both when waiting for any job and when waiting for all.
    const Job* pointers[3] = {&jobs[0], nullptr, &jobs[1]};
    EXPECT_TRUE(Vy::Jobs::WaitForAnyJob(pointers, 3, nullptr, nullptr, 1));  // the counting job ends
    EXPECT_TRUE(jobs[1].IsDone());
    // The run at the gate keeps the scheduler from being idle.
    EXPECT_FALSE(scheduler.WaitForIdle(StopAtOnce, nullptr, 0));
    gate->open.store(true);
    EXPECT_TRUE(Vy::Jobs::WaitForAllJobs(pointers, 3, nullptr, nullptr, 1));
    EXPECT_TRUE(scheduler.WaitForIdle(nullptr, nullptr, 1));
}

// A performance counter that runs a second ahead at every read, so that
// waits for a free slot reach their limit at once.
struct RacingClock {
    static inline std::atomic<uint64_t> now{1};
    // Adding 1000000000 at a frequency of 1000000000 is one second per read. The counter is atomic
    // because job threads may read the clock as well.
    static uint64_t Read() { return now.fetch_add(1000000000ull); }
    static uint64_t Frequency() { return 1000000000ull; }
    static uint64_t Cycles() { return now.load(); }
    // Returns at once, so that waiting loops take no real time.
    static void Sleep(uint32_t) {}
};

class QueueFullTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        scheduler.Initialize(4);
        ASSERT_TRUE(scheduler.AddThread(JobThreadParameters()).Valid());
        // Static, because the table is passed by address and must stay in place while it is
        // installed.
        static const qv::core::stdc::StopwatchCounters racing = {RacingClock::Read, RacingClock::Frequency,
                                                                 RacingClock::Cycles, RacingClock::Sleep};
        qv::core::stdc::SetStopwatchCounters(&racing);
    }
    void TearDown() override {
        // The callback and the clock are set for the whole process, so both are put back here;
        // otherwise later tests would run on the racing clock.
        Vy::Jobs::SetTimeoutCallback(nullptr);
        qv::core::stdc::SetStopwatchCounters(nullptr);
    }
    void Fill(int runs) {
        // Runs that are never enabled cannot start, so they hold their slots for the whole test.
        for (int i = 0; i < runs; ++i) ASSERT_TRUE(scheduler.AddNotReady(EntryPoint(Count)).Valid());
    }

    // Static, because the time-out callback takes no argument through which a fixture could be
    // passed.
    static inline std::atomic<int> timeoutCalls{0};
    // fetch_add returns the old count: the first call sees 0 and asks to go on waiting, the second
    // sees 1 and gives up.
    static bool GiveUpOnSecondCall() { return timeoutCalls.fetch_add(1) == 0; }
};

TEST_F(QueueFullTest, TheTimeOutCallbackDecidesWhenToGiveUp) {
    ZQ_NEEDS_ASSERTIONS();
    Fill(4);
    // The counter outlives each fixture, so it is reset before use.
    timeoutCalls = 0;
    Vy::Jobs::SetTimeoutCallback(GiveUpOnSecondCall);
    const JobInstanceHandle refused = scheduler.AddNotReady(EntryPoint(Count));
    EXPECT_FALSE(refused.Valid());
    EXPECT_EQ(timeoutCalls.load(), 2);
    EXPECT_EQ(reports.CountMessage("Job Manager - Failed to add job to queue, too dangerous to continue"), 1);
}

TEST_F(QueueFullTest, WithoutACallbackTheAddGivesUpAfterItsTime) {
    ZQ_NEEDS_ASSERTIONS();
    Fill(4);
    const JobInstanceHandle refused = scheduler.AddNotReady(EntryPoint(Count));
    EXPECT_FALSE(refused.Valid());
    EXPECT_EQ(reports.CountMessage("Job Manager - Failed to add job to queue, too dangerous to continue"), 1);
}

struct NestedAdd {
    JobScheduler* scheduler;
    // -1 means the job has not stored a result, 0 that its add was refused, 1 that it was
    // accepted.
    std::atomic<int> result{-1};
};

void AddFromTheJobThread(JobParameter context, JobParameter, JobParameter, JobParameter) {
    auto* nested = reinterpret_cast<NestedAdd*>(context);
    nested->result.store(nested->scheduler->AddNotReady(EntryPoint(Count)).Valid() ? 1 : 0);
}

TEST_F(QueueFullTest, TheOnlyJobThreadIsNotStuckOnAFullQueue) {
    // Three idle runs and the job added below fill the four slots. That job then tries to add a
    // fifth run from the only thread that could free a slot, so waiting without a limit would
    // never end. The add has to return with an invalid handle, which is stored as 0.
    Fill(3);
    auto nested = std::make_unique<NestedAdd>();
    nested->scheduler = &scheduler;
    const JobInstanceHandle handle =
        scheduler.Add(EntryPoint(AddFromTheJobThread), reinterpret_cast<JobParameter>(nested.get()));
    ASSERT_TRUE(handle.Wait(nullptr, nullptr, 1));
    EXPECT_EQ(nested->result.load(), 0);
}

}  // namespace
