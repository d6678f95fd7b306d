// Mutexes: recursion and its limit, time-outs, owner checks, exclusion, the
// inter-process form and the scoped and critical-section locks.
#include "engine/thread/sync/mutex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/thread/sync/sync_factories.h"
#include "engine/thread/thread.h"
#include "platform/thread/native_semaphore.h"
#include "tests/engine/thread/thread_test_support.h"

namespace {

using namespace Vy::Thread;
using thread_test::After;
using thread_test::AssertionRecorder;
using thread_test::kGenerousMs;

// Lock and Unlock both return the caller's depth after the call, so three locks give 1, 2, 3 and
// the unlocks 2, 1, 0; ownership ends only at 0. The holder re-enters even with kTimeoutImmediate,
// since it never has to wait for itself.
TEST(Mutex, CountsRecursionAndOwnership) {
    Mutex mutex;
    EXPECT_FALSE(mutex.IsOwnedByCaller());
    EXPECT_EQ(mutex.Lock(), 1);
    EXPECT_EQ(mutex.Lock(kTimeoutImmediate), 2);
    EXPECT_EQ(mutex.Lock(After(kGenerousMs)), 3);
    EXPECT_TRUE(mutex.IsOwnedByCaller());
    EXPECT_EQ(mutex.GetLockCount(), 3);
    EXPECT_EQ(mutex.Unlock(), 2);
    EXPECT_EQ(mutex.Unlock(), 1);
    EXPECT_EQ(mutex.Unlock(), 0);
    EXPECT_FALSE(mutex.IsOwnedByCaller());
}

TEST(Mutex, NestingPast100000IsReportedButTaken) {
    AssertionRecorder reports;
    Mutex mutex;
    for (int i = 0; i < 99999; ++i) mutex.Lock();
    // The silent 100000 and the report at 100001 show that the condition looks at the depth before
    // it is raised: 99999 passes it, 100000 does not. The report does not stop the lock from being
    // taken, so each of these levels still needs its own Unlock.
    EXPECT_EQ(mutex.Lock(), 100000);
    EXPECT_EQ(reports.Total(), 0u);
    EXPECT_EQ(mutex.Lock(), 100001);
    EXPECT_EQ(reports.Count("mMutexData.mnLockCount < 100000"), 1);
    while (mutex.GetLockCount() > 0) mutex.Unlock();
}

TEST(Mutex, TimeoutsWhileAnotherThreadHoldsIt) {
    Mutex mutex;
    ASSERT_EQ(mutex.Lock(), 1);
    int immediate = 0;
    int shortWait = 0;
    ThreadTime waited = 0;
    // The waits have to come from a second thread, because the holder's own Lock would just nest
    // to 2. Joining before the checks also makes the plain ints readable here without atomics.
    std::thread([&] {
        immediate = mutex.Lock(kTimeoutImmediate);
        const ThreadTime start = GetThreadTime();
        shortWait = mutex.Lock(After(30));
        waited = GetThreadTime() - start;
    }).join();
    EXPECT_EQ(immediate, -2);
    EXPECT_EQ(shortWait, -2);
    // One below the 30 asked for, so a wait that ends a tick early still passes.
    EXPECT_GE(waited, 29u);
    EXPECT_EQ(mutex.Unlock(), 0);
}

TEST(Mutex, UnlockByANonOwnerIsReportedAndRefused) {
    AssertionRecorder reports;
    Mutex mutex;
    EXPECT_EQ(mutex.Unlock(), -1) << "nobody holds it";
    ASSERT_EQ(mutex.Lock(), 1);
    int stranger = 0;
    // A refused Unlock must leave the holder's state alone: the depth stays 1, the owner stays the
    // owner, and its own Unlock below still reaches 0.
    std::thread([&] { stranger = mutex.Unlock(); }).join();
    EXPECT_EQ(stranger, -1);
    EXPECT_EQ(mutex.GetLockCount(), 1);
    EXPECT_TRUE(mutex.IsOwnedByCaller());
    // A lower bound, because two calls are refused here, the one on the unheld mutex and the
    // stranger's, and only one report through this expression is required.
    EXPECT_GE(reports.Count("mMutexData.mThreadId == Vy::Thread::GetThreadId()"), 1);
    EXPECT_EQ(mutex.Unlock(), 0);
}

TEST(Mutex, ExcludesConcurrentWriters) {
    Mutex mutex;
    long long counter = 0;  // guarded by mutex
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                // The two guards cover construction from a reference and from a pointer. The
                // second nests, so each pass takes the depth to 2 and the scope's end brings it
                // back to 0.
                ScopedLock lock(mutex);
                ScopedLock again(&mutex);
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // 4 threads times 5000 passes. The increment is a plain read and write, so two threads inside
    // at once could lose one and leave the sum short.
    EXPECT_EQ(counter, 20000);
    EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST(Mutex, AWaiterHeldOffPastItsTriesSleepsUntilTheUnlock) {
    Mutex mutex;
    ASSERT_EQ(mutex.Lock(), 1);
    std::atomic<bool> released{false};
    std::atomic<bool> sawRelease{false};
    int depth = 0;
    bool owned = false;
    std::thread waiter([&] {
        depth = mutex.Lock();
        sawRelease = released.load();
        owned = mutex.IsOwnedByCaller();
        mutex.Unlock();
    });
    usleep(20000);  // far longer than a waiter's tries before it sleeps
    // Must come before the Unlock: whoever gets the lock from that Unlock then reads true, and a
    // waiter let in early reads false. The other way round, a correct mutex could fail when the
    // waiter ran between the two steps.
    released = true;
    EXPECT_EQ(mutex.Unlock(), 0);
    waiter.join();
    // The waiter begins its own count at 1; nothing of the former holder's depth carries over.
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(sawRelease) << "the waiter got the lock only after the holder let it go";
    EXPECT_TRUE(owned);
    EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST(Mutex, InitOnlyOnceAndOnlyWithParameters) {
    // The false puts creation off until Init. Lock then answers -1, distinct from the -2 of a
    // time-out, and a failed Init with null does not use up the one that may succeed.
    Mutex later(nullptr, false);
    EXPECT_EQ(later.Lock(kTimeoutImmediate), -1) << "not created yet";
    EXPECT_FALSE(later.Init(nullptr));
    const MutexParameters parameters;
    EXPECT_TRUE(later.Init(&parameters));
    EXPECT_FALSE(later.Init(&parameters));
    EXPECT_EQ(later.Lock(), 1);
    EXPECT_EQ(later.Unlock(), 0);
}

TEST(Mutex, NamedInterProcessMutexesShareOneLock) {
    // The process id keeps test runs side by side from meeting on one lock. The remainder has at
    // most five digits, so the name has at most 8 characters and stays under the cut at 15: id
    // 4123456 gives zqm23456.
    const std::string name = "zqm" + std::to_string(getpid() % 100000);
    const MutexParameters parameters(false, name.c_str());
    {
        Mutex first(&parameters);
        Mutex second(&parameters);
        ASSERT_EQ(first.Lock(), 1);
        EXPECT_EQ(first.Lock(kTimeoutImmediate), 2) << "recursion is counted here";
        int other = 0;
        // The second object has never been locked itself, so its -2 can only come from the lock it
        // shares with the first through the name.
        std::thread([&] { other = second.Lock(kTimeoutImmediate); }).join();
        EXPECT_EQ(other, -2);
        EXPECT_EQ(first.Unlock(), 1);
        EXPECT_EQ(first.Unlock(), 0);
        std::thread([&] {
            other = second.Lock(After(kGenerousMs));
            second.Unlock();
        }).join();
        EXPECT_EQ(other, 1);
    }
    // The name outlasts both objects, so it is removed by hand once they are gone. The native name
    // carries "m." before the mutex's own.
    EXPECT_TRUE(platform::RemoveNativeSemaphoreName(("m." + name).c_str()));
}

TEST(MutexParameters, NamesAreCutAt15Characters) {
    const MutexParameters parameters(true, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ(parameters.mName, "abcdefghijklmno");
    char part[kObjectNameSize];
    MakePartName(part, "abcdefghijklmnopqrstuvwxyz", ".cq");
    // The name gives way, not the suffix: 12 characters plus the 3 of ".cq" fill the 15. Names
    // that agree in their first 12 characters therefore get the same part name.
    EXPECT_STREQ(part, "abcdefghijkl.cq");
    MakePartName(part, "", ".cq");
    EXPECT_STREQ(part, "") << "unnamed objects have unnamed parts";
}

TEST(SyncFactories, CreateFromTheLibraryAllocatorAndConstructInPlace) {
    thread_test::CountingAllocator allocator;
    Mutex* mutex = MutexFactory::Create();
    Semaphore* semaphore = SemaphoreFactory::Create();
    Condition* condition = ConditionFactory::Create();
    ReadWriteMutex* rw = ReadWriteMutexFactory::Create();
    Barrier* barrier = BarrierFactory::Create();
    CriticalSectionLock* section = CriticalSectionLockFactory::Create();
    // One live allocation for each of the six Create calls, so constructing the objects takes
    // nothing more from the allocator.
    EXPECT_EQ(allocator.Live(), 6);
    EXPECT_EQ(mutex->Lock(), 1);
    EXPECT_EQ(mutex->Unlock(), 0);
    EXPECT_EQ(semaphore->Post(2), 2);
    EXPECT_TRUE(condition->Signal(true));
    EXPECT_EQ(rw->Lock(ReadWriteMutex::kLockTypeRead), 1);
    EXPECT_EQ(rw->Unlock(), 0);
    EXPECT_FALSE(barrier->Init(nullptr));
    section->Lock();
    section->Unlock();
    MutexFactory::Destroy(mutex);
    SemaphoreFactory::Destroy(semaphore);
    ConditionFactory::Destroy(condition);
    ReadWriteMutexFactory::Destroy(rw);
    BarrierFactory::Destroy(barrier);
    CriticalSectionLockFactory::Destroy(section);
    MutexFactory::Destroy(nullptr);
    EXPECT_EQ(allocator.Live(), 0);

    // A byte array has no alignment of its own to rely on, so the type's is asked for before an
    // object is built in it.
    alignas(Mutex) unsigned char place[sizeof(Mutex)];
    EXPECT_EQ(MutexFactory::GetSize(), sizeof(Mutex));
    EXPECT_EQ(MutexFactory::Construct(nullptr), nullptr);
    Mutex* placed = MutexFactory::Construct(place);
    EXPECT_EQ(placed->Lock(), 1);
    EXPECT_EQ(placed->Unlock(), 0);
    // Ends the object but leaves its storage, which is this stack frame's; Destroy is for objects
    // that came from Create.
    MutexFactory::Destruct(placed);
}

}  // namespace
