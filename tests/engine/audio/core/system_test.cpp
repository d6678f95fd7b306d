// System creation and release, the lock, reporting and the frame cycle.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/audio/core/collection.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/timer.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::AudioTest;
using zqaudio::Reported;

// Checks the system from creation to release: its allocations, its recursive lock, its reports,
// its clock, and the commands and timers that run once per frame. Plain TEST cases build their own
// system on a TestAllocator to examine its start and end, while SystemTest cases borrow the
// fixture's. Work is set up under the lock, the lock is dropped, and Frames then runs the cycle
// that executes it. Probes and counters live on the test's stack, so a timer still registered at
// the end is removed before its probe goes away.
TEST(SystemLifecycle, CreateAndReleaseFreeEverything) {
    zqaudio::TestAllocator allocator;
    System* system = System::CreateInstance(&allocator, 4096);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(System::GetInstance(), system);
    EXPECT_EQ(system->GetFrameCount(), 1u);
    EXPECT_EQ(system->GetTime(), 0.0);
    EXPECT_EQ(system->GetSampleRate(), 0.0f);
    EXPECT_EQ(system->GetThreadPriority(), 15);
    EXPECT_EQ(system->GetThreadProcessor(), System::GetProcessorsCount() - 1);
    // Every debug feature starts enabled, which is why the other tests get reports without
    // switching anything on.
    for (int f = 0; f < DEBUGFEATURE_MAX; ++f) EXPECT_TRUE(system->IsDebugFeatureEnabled(f));
    system->Release();
    EXPECT_EQ(System::GetInstance(), nullptr);
    EXPECT_EQ(allocator.live, 0);
}

TEST(SystemLifecycle, FailedAllocationsLeaveNothingBehind) {
    // Each pass lets one more allocation succeed before the failure, so creation is cut short at
    // three different points. Whatever was obtained before that point must be given back, and no
    // instance may stay published.
    for (int allowed = 0; allowed < 3; ++allowed) {
        zqaudio::TestAllocator allocator;
        allocator.failAfter = allowed;
        EXPECT_EQ(System::CreateInstance(&allocator, 4096), nullptr) << allowed;
        EXPECT_EQ(System::GetInstance(), nullptr);
        EXPECT_EQ(allocator.live, 0);
    }
}

class SystemTest : public AudioTest {};

TEST_F(SystemTest, AllocFailureIsReportedByBlockName) {
    allocator.failNamed = "Some Block";
    EXPECT_EQ(system->Alloc(64, "Some Block", 16), nullptr);
    EXPECT_TRUE(Reported("Memory allocation of block \"Some Block\" failed."));
    // Reports add up, so the one from the first failure is cleared before the silent case is
    // counted.
    zqaudio::ClearReports();
    system->DisableDebugFeatures();
    system->Alloc(64, "Some Block", 16);
    EXPECT_EQ(zqaudio::ReportCount(), 0u);
}

TEST_F(SystemTest, LockIsRecursiveAndOwnedByOneThread) {
    system->Lock();
    system->Lock();
    system->Unlock();
    EXPECT_TRUE(system->IsLocked()) << "the owner word stays until the outermost unlock";
    // Starts as true so that the false checked below can only have come from the other thread.
    std::atomic<bool> otherSeesLocked{true};
    // IsLocked answers for the calling thread. The other thread only asks and never takes the
    // lock, so joining it while the lock is held here cannot deadlock.
    std::thread other([&] { otherSeesLocked = system->IsLocked(); });
    other.join();
    EXPECT_FALSE(otherSeesLocked);
    system->Unlock();
    EXPECT_FALSE(system->IsLocked());
}

TEST_F(SystemTest, CallsOutsideTheLockAreReportedAndCarryOn) {
    system->SetThreadProcessor(0);
    EXPECT_TRUE(Reported("qv::audio::core::System::SetThreadProcessor() - This function must be called within a qv::audio::core::System::Lock()"));
    // The missing lock is reported but does not stop the call: the new processor is stored all the
    // same.
    EXPECT_EQ(system->GetThreadProcessor(), 0);
    system->Lock();
    // Processors are numbered from 0, so the count itself is one past the last valid number.
    system->SetThreadProcessor(System::GetProcessorsCount());
    EXPECT_TRUE(Reported("Requested processor does not exist."));
    system->SetJobScheduler(this);
    // The second call finds a scheduler in place. The fixture pointer serves only as a non-null
    // value.
    system->SetJobScheduler(this);
    EXPECT_TRUE(Reported("The job scheduler instance has already been set."));
    system->Unlock();
}

TEST_F(SystemTest, ReportsCarryTheBannerFields) {
    system->Assert("x > 0", "something info", "file.cpp", 42);
    EXPECT_TRUE(Reported("VIRorarEvev Library assertion failed:"));
    EXPECT_TRUE(Reported("  Info  : something info\n  Assert: x > 0\n  File  : file.cpp\n  Line  : 42"));
    // A null info text is printed as Unknown instead of being dereferenced.
    system->Assert("y", nullptr, "f", 1);
    EXPECT_TRUE(Reported("  Info  : Unknown"));
}

TEST_F(SystemTest, SampleRateSetsTheFrameDuration) {
    system->SetSampleRate(48000.0f);
    // A frame is 256 samples, so at 48000 Hz it lasts about 5.33 ms, and two advances bring the
    // clock to about 10.67 ms.
    EXPECT_FLOAT_EQ(system->GetFrameDuration(), 256.0f / 48000.0f);
    system->AdvanceTime();
    system->AdvanceTime();
    EXPECT_NEAR(system->GetTime(), 512.0 / 48000.0, 1e-9);
}

TEST(SystemLifecycle, ZeroCommandBufferIsReported) {
    zqaudio::TestAllocator allocator;
    System* system = System::CreateInstance(&allocator, 0);
    ASSERT_NE(system, nullptr);
    // The report came before a handler could be installed: through stderr.
    system->Lock();
    system->SetAssertHandler(&zqaudio::CaptureReport);
    zqaudio::ClearReports();
    // With a buffer of 0 bytes not even one record fits, so the first post already runs out of
    // space.
    system->QueueCommand([](CommandRecord*) -> uint32_t { return 16; }, nullptr);
    EXPECT_TRUE(Reported("Ran out of command buffer space."));
    system->Unlock();
    system->Release();
    EXPECT_EQ(allocator.live, 0);
}

// Commands

struct Counter {
    int runs = 0;
};
// Reads the user pointer that is stored right behind the record header. The return value is the
// size of the whole record, and the walk over the buffer adds it to find the next command, so it
// must match what was posted: 16 bytes.
uint32_t CountCommand(CommandRecord* record) {
    ++(*reinterpret_cast<Counter**>(record + 1))[0].runs;
    return 16;
}

TEST_F(SystemTest, CommandsRunOncePerFrameInOrderAndCompleteTheirFrame) {
    Counter counter;
    system->Lock();
    // The current frame's number identifies the commands posted during it; they count as complete
    // once that frame has been processed.
    const uint32_t id = system->GetFrameCount();
    system->QueueCommand(&CountCommand, &counter);
    system->QueueCommand(&CountCommand, &counter);
    // Two records of 16 bytes each. The index is a byte offset, not a number of commands.
    EXPECT_EQ(system->GetCommandIndex(), 32u);
    EXPECT_FALSE(system->IsCommandComplete(id));
    system->Unlock();
    Frames(1);
    EXPECT_EQ(counter.runs, 2);
    EXPECT_TRUE(system->IsCommandComplete(id));
    // Processing rewinds the buffer, so the next frame posts from offset 0 again, while the
    // maximum keeps its 32.
    EXPECT_EQ(system->GetCommandIndex(), 0u);
    EXPECT_EQ(system->GetMaxCommandIndex(), 32u);
    Frames(1);
    EXPECT_EQ(counter.runs, 2);
    EXPECT_EQ(system->GetFrameCount(), id + 2) << "an empty frame still counts";
    EXPECT_EQ(system->GetMaxCommandIndex(), 32u) << "the largest use is kept";
}

TEST_F(SystemTest, CommandOfBadSizeIsReportedAndEndsTheFramesWalk) {
    Counter counter;
    system->Lock();
    // A size of 4 is below the minimum of 8, so the start of the next record cannot be trusted.
    // The walk stops there, CountCommand is never reached, and the buffer is still emptied.
    system->QueueCommand([](CommandRecord*) -> uint32_t { return 4; }, nullptr);
    system->QueueCommand(&CountCommand, &counter);
    system->Unlock();
    Frames(1);
    EXPECT_TRUE(Reported("sizeOfCommand >= 8"));
    EXPECT_EQ(counter.runs, 0);
    EXPECT_EQ(system->GetCommandIndex(), 0u);
}

TEST_F(SystemTest, CommandsCannotPostCommands) {
    system->Lock();
    system->QueueCommand(
        [](CommandRecord*) -> uint32_t {
            // While commands are being executed no slot is handed out, since the buffer they sit
            // in is the one being walked.
            EXPECT_EQ(System::GetInstance()->GetCommandSlot(16), nullptr);
            return 16;
        },
        nullptr);
    system->Unlock();
    Frames(1);
    EXPECT_TRUE(Reported("!mCommandsExecuting"));
}

// Timers

struct TimerProbe {
    TimerHandle handle;
    TimerHandle* other = nullptr;
    int calls = 0;
    bool removeSelf = false;
    // Counts the call before removing anything, so a timer that removes itself still shows the
    // call in which it did so. The user pointer is the probe that was given to AddTimer.
    static void Callback(void* user, float) {
        auto* p = static_cast<TimerProbe*>(user);
        ++p->calls;
        System* system = System::GetInstance();
        if (p->removeSelf) system->RemoveTimer(&p->handle);
        if (p->other != nullptr) system->RemoveTimer(p->other);
    }
};

TEST_F(SystemTest, TimerRemovingItselfIsFreedAfterItsCallAndOthersStillRun) {
    TimerProbe a, b, c;
    a.removeSelf = true;
    system->Lock();
    // Used nodes are pushed at the front: c runs first, then b, then a.
    ASSERT_EQ(system->AddTimer(&a.handle, &TimerProbe::Callback, &a, "a", TIMERSTAGE_BEFORECOMMANDS, 0), 0);
    ASSERT_EQ(system->AddTimer(&b.handle, &TimerProbe::Callback, &b, "b", TIMERSTAGE_BEFORECOMMANDS, 0), 0);
    ASSERT_EQ(system->AddTimer(&c.handle, &TimerProbe::Callback, &c, "c", TIMERSTAGE_AFTERCOMMANDS, 0), 0);
    // The flag is read only inside the callback, so setting it after registration still takes
    // effect in the first frame.
    b.removeSelf = true;
    system->Unlock();
    // The first frame calls all three timers and drops a and b; the second reaches only c, in the
    // other stage. That gives the counts 1, 1 and 2.
    Frames(2);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(system->GetTimerManager().GetStage(0).GetSize(), 0);
    EXPECT_EQ(a.handle.mStage, TIMERSTAGE_NONE);
    system->Lock();
    system->RemoveTimer(&c.handle);
    system->Unlock();
}

TEST_F(SystemTest, TimerRemovingAnUnreachedTimerSkipsIt) {
    TimerProbe first, second;
    system->Lock();
    system->AddTimer(&second.handle, &TimerProbe::Callback, &second, "second", 0, 0);
    system->AddTimer(&first.handle, &TimerProbe::Callback, &first, "first", 0, 0);  // runs first
    // first sits in front of second, so its callback removes a timer that the running walk has yet
    // to visit. The walk must not call it any more.
    first.other = &second.handle;
    system->Unlock();
    Frames(1);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    system->Lock();
    // Only this handle is left to remove; second's was taken out by the callback.
    system->RemoveTimer(&first.handle);
    system->Unlock();
}

TEST_F(SystemTest, TimerRegistrationChecks) {
    TimerProbe p;
    system->Lock();
    // The stages are 0 and 1, so 2 is refused. The handle stays unused and can be added right
    // after.
    EXPECT_EQ(system->AddTimer(&p.handle, &TimerProbe::Callback, &p, "p", 2, 0), -1);
    EXPECT_TRUE(Reported("invalid timerStage"));
    EXPECT_EQ(system->AddTimer(&p.handle, &TimerProbe::Callback, &p, "p", 0, 0), 0);
    EXPECT_EQ(system->GetTimerManager().GetStage(0).GetCapacity(), 74);
    // A handle belongs to at most one stage, so naming the other stage does not get round the
    // check.
    EXPECT_EQ(system->AddTimer(&p.handle, &TimerProbe::Callback, &p, "p", 1, 0), -1);
    EXPECT_TRUE(Reported("This timer is already enabled"));
    system->RemoveTimer(&p.handle);
    system->Unlock();
}

TEST_F(SystemTest, TimerIteratorSkipsHiddenTimers) {
    TimerProbe a, b, c;
    system->Lock();
    // The last argument marks a timer as hidden from iteration; 1 hides it and 0 shows it.
    system->AddTimer(&a.handle, &TimerProbe::Callback, &a, "a", 0, 1);
    system->AddTimer(&b.handle, &TimerProbe::Callback, &b, "b", 1, 1);
    TimerIterator hiddenOnly(system);
    EXPECT_EQ(hiddenOnly.Get(), nullptr);
    system->AddTimer(&c.handle, &TimerProbe::Callback, &c, "c", 1, 0);
    TimerIterator it(system);
    EXPECT_EQ(it.Get(), &c.handle);
    // c is the only visible timer, so the iterator is at its end after one step, and stepping once
    // more is reported.
    EXPECT_EQ(it.Next(), nullptr);
    it.Next();
    EXPECT_TRUE(Reported("Attempted iteration past end of list."));
    for (TimerProbe* p : {&a, &b, &c}) system->RemoveTimer(&p->handle);
    system->Unlock();
}

struct Client : TimerClient {
    int updates = 0;
    bool unlock = false;
    void Update(float) override {
        ++updates;
        // Gives up the lock that the system holds around the update and does not take it back,
        // which the system detects and reports.
        if (unlock) System::GetInstance()->Unlock();
    }
};

TEST_F(SystemTest, TimerClientsUpdateEachFrameAndMustKeepTheLock) {
    Client client;
    system->Lock();
    system->AddTimer(&client);
    system->Unlock();
    Frames(2);
    EXPECT_EQ(client.updates, 2);
    client.unlock = true;
    Frames(1);
    EXPECT_TRUE(Reported("A timer client has unlocked the VIRorarEvev mutex but failed to re-lock it."));
    client.unlock = false;
    system->Lock();
    system->RemoveTimer(&client);
    // The first call emptied the client list, so this one has nothing to remove and is reported.
    system->RemoveTimer(&client);
    EXPECT_TRUE(Reported("No timers installed."));
    system->Unlock();
}

}  // namespace
