// The end of a thread: once its owner has waited for it and dropped it, or
// once the stop has joined the threads nobody holds, the thread is gone from
// the process, not merely marked ended. A thread still on its way out would
// run in unmapped code once the library is unloaded.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/thread/thread.h"
#include "platform/thread/native_thread.h"
#include "tests/engine/thread/thread_test_support.h"

namespace {

using namespace Vy::Thread;
using thread_test::After;
using thread_test::Gate;
using thread_test::kGenerousMs;

// Whether the thread can still run code of ours: it is in the process and
// not yet exiting. A join returns once the kernel has cleared the thread's
// id, which it does on the way out, so a joined thread may stay listed for a
// moment, marked exiting (the kernel's PF_EXITING flag in the ninth field of
// its stat line).
bool TaskRunsCode(uint32_t systemId) {
    std::ifstream in("/proc/self/task/" + std::to_string(systemId) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const size_t nameEnd = line.rfind(')');  // the name may hold spaces
    if (nameEnd == std::string::npos) return false;
    std::istringstream fields(line.substr(nameEnd + 2));
    std::string field;
    for (int i = 3; i < 9; ++i) fields >> field;  // state .. tpgid
    unsigned long flags = 0;
    fields >> flags;
    constexpr unsigned long kExiting = 0x4;
    return (flags & kExiting) == 0;
}

// A thread that lingers after its function has returned, as one does whose
// thread-specific data has destructors: the key's destructor runs after the
// thread's end mark.
pthread_key_t gLingerKey;
pthread_once_t gLingerKeyOnce = PTHREAD_ONCE_INIT;

void Linger(void*) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
void CreateLingerKey() { pthread_key_create(&gLingerKey, Linger); }

struct LingeringRun {
    std::atomic<uint32_t> systemId{0};
    Gate* gate = nullptr;
};

int32_t NoteIdAndLinger(void* context) {
    auto* run = static_cast<LingeringRun*>(context);
    run->systemId = static_cast<uint32_t>(syscall(SYS_gettid));
    if (run->gate != nullptr) run->gate->Pass();
    pthread_once(&gLingerKeyOnce, CreateLingerKey);
    pthread_setspecific(gLingerKey, run);
    return 0;
}

// The owner waits and drops the thread at once, while the thread may still
// be between its end mark and its exit: the drop waits for the exit. One
// processor for both makes the owner's wake-up land in that window often.
TEST(ThreadEnd, AThreadWaitedForAndDroppedHasLeftTheProcess) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    SetThreadProcessor(0);
    for (int i = 0; i < 1000; ++i) {
        LingeringRun run;
        {
            Thread thread;
            ThreadParameters parameters;
            parameters.mnProcessor = 0;
            ASSERT_NE(thread.Start(NoteIdAndLinger, &run, &parameters), kThreadIdInvalid);
            ASSERT_EQ(thread.WaitForExit(After(kGenerousMs)), Thread::kStatusEnded);
        }
        ASSERT_NE(run.systemId.load(), 0u);
        ASSERT_FALSE(TaskRunsCode(run.systemId)) << "run " << i << ": the thread outlived its owner's drop";
    }
    sched_setaffinity(0, sizeof before, &before);
}

// A thread whose owner let it go while it ran is joined by the stop's
// join, which waits for it to end.
TEST(ThreadEnd, TheStopJoinsThreadsThatNobodyHolds) {
    Gate gate;
    LingeringRun run;
    run.gate = &gate;
    {
        Thread thread;
        ASSERT_NE(thread.Start(NoteIdAndLinger, &run), kThreadIdInvalid);
    }
    EXPECT_GE(platform::JoinReleasedNativeThreads(0), 1) << "the running thread is not joined yet";
    while (run.systemId.load() == 0) std::this_thread::yield();
    EXPECT_TRUE(TaskRunsCode(run.systemId)) << "a thread held at its gate runs";
    gate.Open();
    EXPECT_EQ(platform::JoinReleasedNativeThreads(static_cast<uint32_t>(kGenerousMs)), 0);
    ASSERT_NE(run.systemId.load(), 0u);
    EXPECT_FALSE(TaskRunsCode(run.systemId));
}

// A thread still held by an open handle is counted, and the stop's join
// gives up on it after its time instead of hanging.
TEST(ThreadEnd, TheStopCountsAThreadStillHeld) {
    Gate gate;
    LingeringRun run;
    run.gate = &gate;
    Thread thread;
    ASSERT_NE(thread.Start(NoteIdAndLinger, &run), kThreadIdInvalid);
    EXPECT_EQ(platform::JoinReleasedNativeThreads(20), 1);
    gate.Open();
    ASSERT_EQ(thread.WaitForExit(After(kGenerousMs)), Thread::kStatusEnded);
    // Ended but still held: joined by the handle's close, not yet.
    EXPECT_EQ(platform::JoinReleasedNativeThreads(0), 1);
    thread = Thread();
    EXPECT_EQ(platform::JoinReleasedNativeThreads(0), 0);
    EXPECT_FALSE(TaskRunsCode(run.systemId));
}

}  // namespace
