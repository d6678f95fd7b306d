// Jobs, entry points, events and their lists, without a scheduler.
#include "engine/jobs/job.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/jobs/job_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using Vy::Jobs::EntryPoint;
using Vy::Jobs::Event;
using Vy::Jobs::Job;

// Tests jobs, entry points and events as plain objects, without adding them to a scheduler. SetUp
// installs the process's job allocator before a test body creates its first job. The recorder
// starts empty for each test and collects failed checks while execution goes on, so a test can
// look at both the report and the state left afterwards. Report counts add up within a test, which
// is why a repeated expectation of 1 means that nothing new was reported. Builds without the
// checks skip those expectations or the whole test.
class JobTest : public ::testing::Test {
  protected:
    void SetUp() override { jobs_test::JobAllocator(); }
    jobs_test::ReportRecorder reports;
};

TEST_F(JobTest, EntryPointDefaultsAndNames) {
    EntryPoint entry;
    EXPECT_STREQ(entry.GetName(), "");
    EXPECT_EQ(entry.GetPriority(), 128u);
    // 63 sets the six lowest bits, so by default a job belongs to all six of those thread groups.
    EXPECT_EQ(entry.GetThreadMask(), 63u);
    EXPECT_EQ(entry.GetEnvironment(), Vy::Jobs::JOB_ENVIRONMENT_LOCAL);
    EXPECT_FALSE(entry.GetAllowSleepOn());
    EXPECT_EQ(entry.GetLocalJob(), nullptr);

    entry.SetName("twenty characters!!!");
    // The name is cut to 15 characters.
    EXPECT_STREQ(entry.GetName(), "twenty characte");
    entry.SetName(nullptr);
    EXPECT_STREQ(entry.GetName(), "");

    Job job("named job");
    EXPECT_STREQ(job.GetEntryPoint().GetName(), "named job");
    EXPECT_EQ(reports.Total(), 0u);
}

TEST_F(JobTest, LocalCodeComesWithSizeZero) {
    EntryPoint entry(Vy::Jobs::JOB_ENVIRONMENT_LOCAL, nullptr, 16);
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.CountExpression("0 == codeSize"), 1);
    }
}

TEST_F(JobTest, DataMustNotLiveOnTheStack) {
    Job job;
    int local[4] = {};
    job.SetData(local, sizeof local);
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.CountMessage("Data must not reside on the stack"), 1);
    }

    // The count stays at 1 after this call, so heap memory passes the check.
    auto heap = std::make_unique<int[]>(4);
    job.SetData(heap.get(), 4 * sizeof(int));
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.CountMessage("Data must not reside on the stack"), 1);
    }
    EXPECT_EQ(job.GetData(), heap.get());
    EXPECT_EQ(job.GetDataSize(), 4 * sizeof(int));
}

TEST_F(JobTest, NullDataGoesWithSizeZeroOnly) {
    ZQ_NEEDS_ASSERTIONS();
    const char* const nullJobMessage =
        "NULL jobs must have a data size of zero and non-NULL jobs must have non-zero size";
    // Static data keeps the separate check for stack addresses quiet, so the reports counted here
    // concern the size alone.
    static int data[2];
    Job job;
    job.SetData(nullptr, 0);
    EXPECT_EQ(reports.Total(), 0u);
    // Either mismatch is reported: a pointer with size 0 here, then null with size 8 below.
    job.SetData(data, 0);
    EXPECT_EQ(reports.CountMessage(nullJobMessage), 1);
    job.SetData(nullptr, 8);
    EXPECT_EQ(reports.CountMessage(nullJobMessage), 2);
}

TEST_F(JobTest, DependenciesOverflowIntoASecondNode) {
    Job job;
    Job others[11];
    // Each call records both directions: job gains a dependency and the other job gains a
    // dependent.
    for (Job& other : others) job.DependsOn(&other);
    ASSERT_EQ(job.GetNumDependencies(), 11);
    // Index 10 is past the first node, so the lookup has to follow the link to the second.
    EXPECT_EQ(job.GetDependency(10), &others[10]);
    EXPECT_EQ(job.GetDependency(0), &others[0]);
    for (Job& other : others) {
        ASSERT_EQ(other.GetNumDependents(), 1);
        EXPECT_EQ(other.GetDependent(0), &job);
    }
    // Seven dependents overflow the dependents' node of six.
    Job shared;
    Job users[7];
    for (Job& user : users) user.DependsOn(&shared);
    EXPECT_EQ(shared.GetNumDependents(), 7);
    EXPECT_EQ(shared.GetDependent(6), &users[6]);

    job.Reset();
    EXPECT_EQ(job.GetNumDependencies(), 0);
    EXPECT_EQ(reports.Total(), 0u);
}

TEST_F(JobTest, IndexesPastTheListAreReportedAndAnswerNothing) {
    ZQ_NEEDS_ASSERTIONS();
    Job job;
    Job other;
    job.DependsOn(&other);
    // The list holds one entry. An index past it is reported and yields null, as does a negative
    // one.
    EXPECT_EQ(job.GetDependency(5), nullptr);
    EXPECT_EQ(reports.CountExpression("i < node->mSize"), 1);
    EXPECT_EQ(job.GetDependency(-1), nullptr);
    EXPECT_EQ(reports.CountExpression("i >= 0"), 1);
}

TEST_F(JobTest, AJobCannotDependOnItself) {
    Job job;
    job.DependsOn(&job);
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.CountMessage("JM ERROR: Attempted to add a job as it's own dependency"), 1);
    }
    // The refused edge is not stored; a job waiting for itself could not become ready.
    EXPECT_EQ(job.GetNumDependencies(), 0);
    job.DependsOn(nullptr);
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.CountExpression("job != 0"), 1);
    }
}

TEST_F(JobTest, AJobNeverAddedReadsAsDone) {
    Job job;
    // Without a valid instance there is nothing to wait for, so the job reads as done and Wait
    // below returns at once.
    EXPECT_TRUE(job.IsDone());
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.CountExpression("mJobInstanceHandle.Valid()"), 1);
    }
    EXPECT_TRUE(job.Wait(nullptr, nullptr, 0));
}

struct CallbackCount {
    int calls = 0;
    static void Bump(void* context) { ++static_cast<CallbackCount*>(context)->calls; }
};

TEST_F(JobTest, EventsWithACounterActOnTheLastRunOnly) {
    // With the counter at 3, the first two runs leave target at 0 and the third writes 77.
    unsigned counter = 3;
    unsigned target = 0;
    const Event write(Event::EVENT_TYPE_WRITE, 77u, &target, &counter);
    write.Run();
    write.Run();
    EXPECT_EQ(target, 0u);
    write.Run();
    EXPECT_EQ(target, 77u);

    CallbackCount count;
    // Without a counter the event acts on each run.
    const Event callback(Event::EVENT_TYPE_CALLBACK, CallbackCount::Bump, &count, nullptr);
    callback.Run();
    callback.Run();
    EXPECT_EQ(count.calls, 2);

    Event().Run();  // no type: nothing
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.Total(), 0u);
    }

    // These arguments select the constructor for write events, so the callback type is reported.
    Event wrongType(Event::EVENT_TYPE_CALLBACK, 1u, &target, nullptr);
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(reports.CountExpression("type == EVENT_TYPE_WRITE"), 1);
    }
}

}  // namespace
