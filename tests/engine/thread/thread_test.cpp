// Threads: start forms and results, ids across many concurrent threads,
// WaitForExit around the whole life of a thread, early exit, names,
// priorities, processors, wake-up of an alertable sleep and run wrappers.
#include "engine/thread/thread.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/thread/factory.h"
#include "tests/engine/thread/thread_test_support.h"

namespace {

using namespace Vy::Thread;
using thread_test::After;
using thread_test::AssertionRecorder;
using thread_test::CountingAllocator;
using thread_test::Gate;
using thread_test::kGenerousMs;

// The context is a number carried in the pointer itself and is never dereferenced, so nothing has
// to stay alive for the thread.
int32_t ReturnContext(void* context) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(context)); }

// Doubling tells the object form from the function form: 21 comes back as 42, which merely handing
// the context through could not give. The thread is started with a pointer to the object, so the
// object must last until the run ends.
class Doubler : public IRunnable {
  public:
    int32_t Run(void* context) override { return 2 * static_cast<int32_t>(reinterpret_cast<intptr_t>(context)); }
};

TEST(Thread, BothStartFormsDeliverTheirResult) {
    Thread function;
    Thread object;
    Doubler doubler;
    ASSERT_NE(function.Start(ReturnContext, reinterpret_cast<void*>(41)), kThreadIdInvalid);
    ASSERT_NE(object.Start(&doubler, reinterpret_cast<void*>(21)), kThreadIdInvalid);
    int32_t result = 0;
    EXPECT_EQ(function.WaitForExit(After(kGenerousMs), &result), Thread::kStatusEnded);
    EXPECT_EQ(result, 41);
    EXPECT_EQ(object.WaitForExit(After(kGenerousMs), &result), Thread::kStatusEnded);
    EXPECT_EQ(result, 42);
    // The result can be read again from the status after a wait has already fetched it.
    EXPECT_EQ(object.GetStatus(&result), Thread::kStatusEnded);
    EXPECT_NE(function.GetId(), object.GetId());
}

// Every thread blocks until all have started, then ends through its return
// value or through ExitThread, so the ids are compared while all are alive
// and the 129th record (past the static ones) is exercised both ways.
struct ManyThreads {
    Gate gate;
    std::atomic<int> started{0};
    // Plain elements are enough: each thread writes its own before it raises started, and the test
    // reads them only after it has seen started at 129.
    ThreadId seen[129] = {};
    bool viaExit = false;
};

// One per thread, since the thread function gets a single pointer. The slots lie in the test's
// frame and are read up to the end of each thread, so they must outlast all the waits.
struct ManyThreadsSlot {
    ManyThreads* shared;
    int index;
};

int32_t RecordIdThenEnd(void* context) {
    auto* slot = static_cast<ManyThreadsSlot*>(context);
    slot->shared->seen[slot->index] = GetThreadId();
    // Has to follow the store of the id. Raised earlier, the count could reach 129 while an
    // element of seen was still unset.
    slot->shared->started.fetch_add(1);
    slot->shared->gate.Pass();
    // Both ways of ending yield 1000 plus the index, so one check serves both, and a result
    // delivered to the wrong thread shows up as a wrong number.
    if (slot->shared->viaExit) ExitThread(1000 + slot->index);
    return 1000 + slot->index;
}

class ManyConcurrentThreads : public ::testing::TestWithParam<bool> {};

TEST_P(ManyConcurrentThreads, HaveDistinctIdsAndReleaseEveryRecord) {
    // Stands outside the inner block so that it outlives the Thread objects, whose destruction may
    // give up the last hold on a record. The count of 0 is checked only after that block has
    // closed.
    CountingAllocator allocator;
    {
        ManyThreads shared;
        shared.viaExit = GetParam();
        ManyThreadsSlot slots[129];
        std::vector<Thread> threads(129);
        std::vector<ThreadId> startIds;
        for (int i = 0; i < 129; ++i) {
            slots[i] = {&shared, i};
            ThreadParameters parameters;
            // Small, but with room for the program's static thread-local
            // blocks, which every stack holds (the audio encoder's alone is 64 KiB).
            parameters.mnStackSize = 256 * 1024;
            startIds.push_back(threads[i].Start(RecordIdThenEnd, &slots[i], &parameters));
            ASSERT_NE(startIds.back(), kThreadIdInvalid);
        }
        ASSERT_TRUE(thread_test::Eventually([&] { return shared.started.load() == 129; }));
        EXPECT_GE(allocator.Live(), 1) << "the 129th record comes from the allocator";
        std::set<ThreadId> distinct;
        for (int i = 0; i < 129; ++i) {
            // The id is seen from three sides, by the thread itself, by the caller of Start and
            // through the Thread object, and all must agree while the thread is alive.
            EXPECT_EQ(shared.seen[i], startIds[i]);
            EXPECT_EQ(threads[i].GetId(), startIds[i]);
            distinct.insert(shared.seen[i]);
        }
        EXPECT_EQ(distinct.size(), 129u);
        EXPECT_EQ(distinct.count(GetThreadId()), 0u);
        // Nothing may wait for these threads before this, because each of them is blocked at the
        // gate.
        shared.gate.Open();
        for (int i = 0; i < 129; ++i) {
            int32_t result = 0;
            EXPECT_EQ(threads[i].WaitForExit(After(kGenerousMs), &result), Thread::kStatusEnded);
            EXPECT_EQ(result, 1000 + i);
        }
    }
    EXPECT_EQ(allocator.Live(), 0) << "every heap record was released";
}

// Runs the test twice, with false for an ordinary return and true for ExitThread.
INSTANTIATE_TEST_SUITE_P(ReturnOrExitThread, ManyConcurrentThreads, ::testing::Bool());

// Keeps a thread running for as long as the test wants, then ends it with the known result 5. The
// gate has to outlive the thread.
int32_t PassGate(void* context) {
    static_cast<Gate*>(context)->Pass();
    return 5;
}

TEST(ThreadWaitForExit, BeforeStartDuringAndAfterEnd) {
    Thread never;
    EXPECT_EQ(never.WaitForExit(kTimeoutImmediate), Thread::kStatusNone);
    // The time runs out here as no thread ever appears, and the answer is still kStatusNone, so a
    // caller can tell "never started" from "still running".
    EXPECT_EQ(never.WaitForExit(After(30)), Thread::kStatusNone);
    EXPECT_EQ(never.GetStatus(), Thread::kStatusNone);

    // A wait begun before the start follows the thread once it appears.
    Thread thread;
    Gate gate;
    std::atomic<int> waited{-5};
    int32_t waitedResult = 0;
    // Waits on the same Thread object that the test goes on to start and to wait for itself. Its
    // plain result variable is read only after the join.
    std::thread waiter([&] { waited = thread.WaitForExit(After(kGenerousMs), &waitedResult); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(thread.Start(PassGate, &gate), kThreadIdInvalid);

    // A wait that runs out answers kStatusRunning, whether it was a mere poll or lasted 20 ms.
    // Callers must compare with kStatusEnded to know that the thread is done.
    EXPECT_EQ(thread.WaitForExit(kTimeoutImmediate), Thread::kStatusRunning);
    EXPECT_EQ(thread.WaitForExit(After(20)), Thread::kStatusRunning);
    EXPECT_EQ(thread.GetStatus(), Thread::kStatusRunning);

    gate.Open();
    int32_t result = 0;
    EXPECT_EQ(thread.WaitForExit(After(kGenerousMs), &result), Thread::kStatusEnded);
    EXPECT_EQ(result, 5);
    // The end and its result stay available, so a later wait returns at once with the same 5 and
    // does not disturb the other waiter.
    EXPECT_EQ(thread.WaitForExit(kTimeoutImmediate, &result), Thread::kStatusEnded);
    waiter.join();
    EXPECT_EQ(waited.load(), Thread::kStatusEnded);
    EXPECT_EQ(waitedResult, 5);
}

// Hands the wait's status back as the thread's own result, which is how the test learns what the
// inner call returned.
int32_t WaitForSelf(void* context) { return static_cast<Thread*>(context)->WaitForExit(kTimeoutNone); }

TEST(ThreadWaitForExit, OnItselfIsReportedInsteadOfHanging) {
    AssertionRecorder reports;
    Thread thread;
    ASSERT_NE(thread.Start(WaitForSelf, &thread), kThreadIdInvalid);
    int32_t result = 0;
    ASSERT_EQ(thread.WaitForExit(After(kGenerousMs), &result), Thread::kStatusEnded);
    // With no time-out a wait for itself could never finish, as the thread cannot end while it
    // waits. The call therefore returns kStatusRunning and leaves a report.
    EXPECT_EQ(result, Thread::kStatusRunning);
    EXPECT_EQ(reports.Count("mThreadData.mpData->mhThread != Vy::Thread::GetThreadId()"), 1);
}

TEST(Thread, CopiesShareTheRecord) {
    Gate gate;
    Thread copy;
    {
        Thread original;
        ASSERT_NE(original.Start(PassGate, &gate), kThreadIdInvalid);
        // Covers assignment, and the construction of second below covers copying. Both of the
        // other objects are destroyed while the thread is still held at the gate, so from then on
        // the copy alone must keep the record usable.
        copy = original;
        EXPECT_EQ(copy.GetId(), original.GetId());
        Thread second(original);
        EXPECT_EQ(second.GetId(), original.GetId());
    }
    gate.Open();
    int32_t result = 0;
    EXPECT_EQ(copy.WaitForExit(After(kGenerousMs), &result), Thread::kStatusEnded);
    EXPECT_EQ(result, 5);
}

TEST(Thread, NamesKeepTheFirst63Characters) {
    Thread thread;
    EXPECT_STREQ(thread.GetName(), "");
    Gate gate;
    // 70 characters against the 63 kept, so the cut really happens. The string stays in scope
    // throughout, as the parameters hold just a pointer into it.
    const std::string longName(70, 'n');
    ThreadParameters parameters;
    parameters.mpName = longName.c_str();
    ASSERT_NE(thread.Start(PassGate, &gate, &parameters), kThreadIdInvalid);
    EXPECT_EQ(std::string(thread.GetName()), longName.substr(0, 63));
    // Replaces the name of a thread that is still running; the gate holds it there.
    thread.SetName("worker");
    EXPECT_STREQ(thread.GetName(), "worker");
    gate.Open();
    EXPECT_EQ(thread.WaitForExit(After(kGenerousMs)), Thread::kStatusEnded);
}

// The retry rule over a setter that accepts only what the caller allows.
struct PrioritySetterLog {
    // Stands in for the system's verdict on a priority, so the retry rule can be tested without
    // any right to change priorities.
    bool (*accepts)(int);
    std::vector<int> tried;
};

// The target arrives as the untyped pointer that was given to ApplyPriority, here the log. The
// value is noted before the verdict, so refused tries are recorded as well.
bool LoggingSetter(void* target, int priority) {
    auto* log = static_cast<PrioritySetterLog*>(target);
    log->tried.push_back(priority);
    return log->accepts(priority);
}

// The accepted values leave gaps from -14 to -3 and from 3 to 14. Requests that fall into these
// gaps are the ones that need retries.
bool IsPriorityLevel(int p) { return p == -15 || p == -2 || p == -1 || p == 0 || p == 1 || p == 2 || p == 15; }
bool IsLoweringLevel(int p) { return IsPriorityLevel(p) && p <= 0; }

TEST(ThreadPriority, RefusedValuesRetryUpwardToTheNearestLevel) {
    // The finalTry field is the last value handed to the setter, accepted or not. In the last case
    // it is 15 with a false result: the search went up to the top and every value was refused.
    struct Case {
        int requested;
        bool (*accepts)(int);
        int finalTry;
        bool result;
    } cases[] = {
        {5, IsPriorityLevel, 15, true},    // 5..14 refused, time critical
        {-5, IsPriorityLevel, -2, true},   // -5, -4, -3 refused, lowest
        {-20, IsPriorityLevel, -15, true}, // below idle: idle
        {20, IsPriorityLevel, 15, true},   // above time critical: time critical
        {1, IsPriorityLevel, 1, true},
        {1, IsLoweringLevel, 15, false},   // no right to raise: every try refused
    };
    for (const Case& c : cases) {
        PrioritySetterLog log{c.accepts, {}};
        EXPECT_EQ(Detail::ApplyPriority(c.requested, LoggingSetter, &log), c.result) << c.requested;
        ASSERT_FALSE(log.tried.empty());
        // The request itself must be tried first, even when it is out of range like -20. For -5
        // the log starts with -5 and ends with -2.
        EXPECT_EQ(log.tried.front(), c.requested);
        EXPECT_EQ(log.tried.back(), c.finalTry) << c.requested;
    }
}

struct PriorityProbe {
    Gate gate;
    // The unknown value marks "not read yet", so the test can poll until the thread has stored a
    // real priority.
    std::atomic<int> seen{kThreadPriorityUnknown};
};

int32_t ReadOwnPriority(void* context) {
    auto* probe = static_cast<PriorityProbe*>(context);
    probe->seen = GetThreadPriority();
    // Holding the thread here keeps it alive while the test asks for its priority from outside.
    probe->gate.Pass();
    return 0;
}

TEST(ThreadPriority, LoweredThreadsEndAtLowestAndZeroIsNotApplied) {
    PriorityProbe normal;
    Thread plain;
    ThreadParameters zero;
    ASSERT_NE(plain.Start(ReadOwnPriority, &normal, &zero), kThreadIdInvalid);
    ASSERT_TRUE(thread_test::Eventually([&] { return normal.seen.load() != kThreadPriorityUnknown; }));
    // With a priority of zero the new thread must read the same value as the thread that started
    // it.
    EXPECT_EQ(normal.seen.load(), GetThreadPriority());

    PriorityProbe lowered;
    Thread low;
    ThreadParameters parameters;
    parameters.mnPriority = -5;
    ASSERT_NE(low.Start(ReadOwnPriority, &lowered, &parameters), kThreadIdInvalid);
    // -5 is not a level, so the retries settle on the lowest one. It is read once from outside
    // through the Thread and once by the thread itself.
    EXPECT_EQ(low.GetPriority(), kThreadPriorityLowest);
    ASSERT_TRUE(thread_test::Eventually([&] { return lowered.seen.load() != kThreadPriorityUnknown; }));
    EXPECT_EQ(lowered.seen.load(), kThreadPriorityLowest);
    normal.gate.Open();
    lowered.gate.Open();
    EXPECT_EQ(plain.WaitForExit(After(kGenerousMs)), Thread::kStatusEnded);
    EXPECT_EQ(low.WaitForExit(After(kGenerousMs)), Thread::kStatusEnded);
    EXPECT_EQ(Thread().GetPriority(), kThreadPriorityUnknown);
}

int32_t CountOwnProcessors(void*) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process id 0 means the calling thread, so this has to run inside the thread under test; the
    // count travels back as the thread's result.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    return CPU_COUNT(&set);
}

TEST(ThreadProcessor, AChosenProcessorPinsTheThread) {
    ThreadParameters parameters;
    parameters.mnProcessor = 0;
    Thread pinned;
    ASSERT_NE(pinned.Start(CountOwnProcessors, nullptr, &parameters), kThreadIdInvalid);
    int32_t processors = 0;
    ASSERT_EQ(pinned.WaitForExit(After(kGenerousMs), &processors), Thread::kStatusEnded);
    EXPECT_EQ(processors, 1);
}

// The one CPU a pinned thread may run on, or -1 when it may run on several.
int32_t PinnedCpu(void*) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) != 1) return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) return cpu;
    }
    return -1;
}

TEST(ThreadProcessor, ThreadsWithoutAChoiceRotateOverTheProcessors) {
    int32_t cpus[2] = {-1, -1};
    // Each thread has ended before the next one starts, so two different processors come from the
    // rotation and not from the first being busy. The result goes straight into the array through
    // the reference.
    for (int32_t& cpu : cpus) {
        Thread thread;
        ASSERT_NE(thread.Start(PinnedCpu, nullptr), kThreadIdInvalid);
        ASSERT_EQ(thread.WaitForExit(After(kGenerousMs), &cpu), Thread::kStatusEnded);
        // -1 would mean the thread was free to run on several processors; even without a choice it
        // must be pinned to one.
        EXPECT_GE(cpu, 0);
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // With a single allowed processor both threads can only land on the same one, so the
    // comparison needs at least two.
    if (CPU_COUNT(&allowed) >= 2) {
        EXPECT_NE(cpus[0], cpus[1]);
    }
}

// The value returned by Sleep becomes the thread's result: 1 when woken, 0 when the time ran out.
// The sleep is three times as long as the test waits for it, so a missed wake-up fails the wait
// instead of passing late.
int32_t SleepLong(void*) { return Sleep(kGenerousMs * 3); }

TEST(Thread, WakeEndsAnAlertableSleep) {
    Thread sleeper;
    ASSERT_NE(sleeper.Start(SleepLong, nullptr), kThreadIdInvalid);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sleeper.Wake();
    int32_t result = -1;
    ASSERT_EQ(sleeper.WaitForExit(After(kGenerousMs), &result), Thread::kStatusEnded);
    EXPECT_EQ(result, 1);
    // The wake was meant for the sleeper alone, so the test's own sleep runs its full time and
    // returns 0.
    EXPECT_EQ(Sleep(1), 0);
}

TEST(ThreadId, ThreadsStartedElsewhereKeepOneIdAndAreSwept) {
    AssertionRecorder reports;
    const ThreadId mine = GetThreadId();
    EXPECT_NE(mine, kThreadIdInvalid);
    EXPECT_EQ(GetThreadId(), mine);
    std::set<ThreadId> ids;
    // More foreign threads than the handle table has slots, one after the
    // other: ended threads' handles are swept, so the table never fills.
    for (int i = 0; i < 300; ++i) {
        ThreadId first = 0;
        ThreadId second = 0;
        // A std::thread does not pass through Thread::Start, so its id has to come from
        // GetThreadId itself, and the second call must find the first one's answer.
        std::thread([&] {
            first = GetThreadId();
            second = GetThreadId();
        }).join();
        EXPECT_EQ(first, second);
        ids.insert(first);
    }
    // The set drops duplicates, so 300 entries mean that no id was given out twice, even though
    // each thread had ended before the next began.
    EXPECT_EQ(ids.size(), 300u);
    EXPECT_EQ(ids.count(mine), 0u);
    EXPECT_EQ(reports.Count("hThread == 0"), 0);
}

std::atomic<int> gWrapperCalls{0};

// The added 1 makes the wrapper visible in the result: ReturnContext gives 9 and the thread ends
// with 10.
int32_t CountingRunWrapper(ThreadFunction function, void* context) {
    gWrapperCalls.fetch_add(1);
    return function(context) + 1;
}

int32_t OtherRunWrapper(ThreadFunction function, void* context) { return function(context); }

TEST(ThreadRunWrapper, IsSetOnceAndWrapsLibraryThreads) {
    AssertionRecorder reports;
    SetThreadRunWrapper(CountingRunWrapper);
    // The second setting is reported and ignored, and the first wrapper stays in place from then
    // on, also for whatever runs later in the same process.
    SetThreadRunWrapper(OtherRunWrapper);
    EXPECT_EQ(reports.Count("false"), 1);
    EXPECT_EQ(GetThreadRunWrapper(), &CountingRunWrapper);
    Thread thread;
    ASSERT_NE(thread.Start(ReturnContext, reinterpret_cast<void*>(9), nullptr, GetThreadRunWrapper()),
              kThreadIdInvalid);
    int32_t result = 0;
    ASSERT_EQ(thread.WaitForExit(After(kGenerousMs), &result), Thread::kStatusEnded);
    EXPECT_EQ(result, 10);
    // The wrapper is both registered and passed to Start, yet it must run once. Applied twice, it
    // would give 11 and a count of 2.
    EXPECT_EQ(gWrapperCalls.load(), 1);
}

TEST(ThreadFactory, CreatesFromTheLibraryAllocatorAndConstructsInPlace) {
    CountingAllocator allocator;
    Thread* thread = ThreadFactory::Create();
    ASSERT_NE(thread, nullptr);
    Gate gate;
    ASSERT_NE(thread->Start(PassGate, &gate), kThreadIdInvalid);
    // Opened before the wait, which would otherwise run out its time with the thread still
    // blocked.
    gate.Open();
    EXPECT_EQ(thread->WaitForExit(After(kGenerousMs)), Thread::kStatusEnded);
    ThreadFactory::Destroy(thread);
    ThreadFactory::Destroy(nullptr);
    EXPECT_EQ(allocator.Live(), 0);

    alignas(Thread) unsigned char place[sizeof(Thread)];
    EXPECT_EQ(ThreadFactory::GetSize(), sizeof(Thread));
    EXPECT_EQ(ThreadFactory::Construct(nullptr), nullptr);
    Thread* placed = ThreadFactory::Construct(place);
    // An object built in place but never started has no thread, so its id is the invalid one.
    EXPECT_EQ(placed->GetId(), kThreadIdInvalid);
    ThreadFactory::Destruct(placed);
}

TEST(ThreadVersion, IsExactlyOneNineZero) {
    EXPECT_TRUE(CheckVersion(1, 9, 0));
    // The check is for equality and not for a minimum: a difference in the last number alone is
    // refused, just like one in the first.
    EXPECT_FALSE(CheckVersion(1, 9, 1));
    EXPECT_FALSE(CheckVersion(2, 9, 0));
    EXPECT_EQ(GetVersion().mnMinor, 9u);
}

}  // namespace
