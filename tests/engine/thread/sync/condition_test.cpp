// Conditions: signal and broadcast to blocked waiters, signals with nobody
// waiting, time-outs, and waits on a recursively held or foreign mutex.
#include "engine/thread/sync/condition.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/engine/thread/thread_test_support.h"

namespace {

using namespace Vy::Thread;
using thread_test::After;
using thread_test::AssertionRecorder;
using thread_test::kGenerousMs;

// Waiters take one ticket each; the test hands out tickets and signals.
struct TicketBoard {
    Mutex mutex;
    Condition condition;
    int tickets = 0;   // guarded by mutex
    int waiting = 0;   // guarded by mutex
    int served = 0;    // guarded by mutex
    int timeouts = 0;  // guarded by mutex

    void TakeTicket() {
        ScopedLock lock(mutex);
        ++waiting;
        while (tickets == 0) {
            if (condition.Wait(&mutex, After(kGenerousMs)) < 0) {
                ++timeouts;
                break;
            }
        }
        --tickets;
        ++served;
    }
    int Read(int TicketBoard::*field) {
        ScopedLock lock(mutex);
        return this->*field;
    }
};

TEST(Condition, SignalWakesOneWaiterAndBroadcastWakesTheRest) {
    TicketBoard board;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) waiters.emplace_back([&] { board.TakeTicket(); });
    // A waiter counted under the mutex has released it only inside Wait.
    ASSERT_TRUE(thread_test::Eventually([&] { return board.Read(&TicketBoard::waiting) == 3; }));

    {
        ScopedLock lock(board.mutex);
        board.tickets = 1;
        EXPECT_TRUE(board.condition.Signal(false));
    }
    ASSERT_TRUE(thread_test::Eventually([&] { return board.Read(&TicketBoard::served) == 1; }));
    EXPECT_TRUE(thread_test::StaysFalse([&] { return board.Read(&TicketBoard::served) > 1; }, 30));

    {
        ScopedLock lock(board.mutex);
        board.tickets = 2;
        EXPECT_TRUE(board.condition.Signal(true));
    }
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(board.served, 3);
    EXPECT_EQ(board.timeouts, 0);
}

TEST(Condition, ASignalWithNobodyWaitingChangesNothing) {
    Mutex mutex;
    Condition condition;
    EXPECT_TRUE(condition.Signal(false));
    EXPECT_TRUE(condition.Signal(true));
    ScopedLock lock(mutex);
    EXPECT_EQ(condition.Wait(&mutex, After(20)), Condition::kResultTimeout);
    EXPECT_EQ(mutex.GetLockCount(), 1) << "the mutex is held again after a time-out";
}

TEST(Condition, WaitWithARecursivelyHeldMutexReleasesAllOfIt) {
    Mutex mutex;
    Condition condition;
    bool ready = false;  // guarded by mutex
    ASSERT_EQ(mutex.Lock(), 1);
    ASSERT_EQ(mutex.Lock(), 2);
    std::atomic<int> signallerLock{0};
    std::thread signaller([&] {
        // Only possible if the waiter gave up every level of the mutex.
        signallerLock = mutex.Lock(After(kGenerousMs));
        if (signallerLock.load() > 0) {
            ready = true;
            condition.Signal(false);
            mutex.Unlock();
        }
    });
    int result = 0;
    while (!ready && result >= 0) result = condition.Wait(&mutex, After(kGenerousMs));
    signaller.join();
    EXPECT_EQ(signallerLock.load(), 1);
    EXPECT_GE(result, 0);
    EXPECT_TRUE(ready);
    EXPECT_EQ(mutex.GetLockCount(), 2) << "every level comes back";
    EXPECT_TRUE(mutex.IsOwnedByCaller());
    mutex.Unlock();
    mutex.Unlock();
}

TEST(Condition, WaitWithoutHoldingTheMutexIsRefused) {
    AssertionRecorder reports;
    Mutex mutex;
    Condition condition;
    EXPECT_EQ(condition.Wait(&mutex, After(kGenerousMs)), Condition::kResultError);
    EXPECT_EQ(condition.Wait(nullptr, After(kGenerousMs)), Condition::kResultError);
    EXPECT_EQ(reports.Count("pMutex"), 1);
    // The refused waits left no waiter behind for a signal to go to.
    ScopedLock lock(mutex);
    EXPECT_TRUE(condition.Signal(false));
    EXPECT_EQ(condition.Wait(&mutex, After(20)), Condition::kResultTimeout);
}

TEST(Condition, TimedOutWaitersDoNotSwallowLaterSignals) {
    TicketBoard board;
    {
        ScopedLock lock(board.mutex);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(board.condition.Wait(&board.mutex, After(5)), Condition::kResultTimeout);
    }
    std::thread waiter([&] { board.TakeTicket(); });
    ASSERT_TRUE(thread_test::Eventually([&] { return board.Read(&TicketBoard::waiting) == 1; }));
    {
        ScopedLock lock(board.mutex);
        board.tickets = 1;
        board.condition.Signal(false);
    }
    waiter.join();
    EXPECT_EQ(board.served, 1);
    EXPECT_EQ(board.timeouts, 0);
}

}  // namespace

namespace {

using namespace Vy::Thread;

// Two threads hand a turn back and forth, each signalling and then waiting
// at once. A newcomer to Wait must not take the wakeup meant for the other.
struct Turn {
    Mutex mutex;
    Condition changed;
    int turn = 0;  // guarded by mutex

    void Pass(int to) {
        ScopedLock lock(mutex);
        turn = to;
        changed.Signal(false);
    }
    bool Await(int mine) {
        ScopedLock lock(mutex);
        while (turn != mine) {
            if (changed.Wait(&mutex, thread_test::After(2000)) == Condition::kResultTimeout) return false;
        }
        return true;
    }
};

TEST(Condition, PingPongBetweenTwoThreadsLosesNoWakeup) {
    constexpr int kRounds = 3000;
    Turn turn;
    std::atomic<bool> partnerOk{true};
    std::thread partner([&] {
        for (int round = 0; round < kRounds; ++round) {
            if (!turn.Await(1)) {
                partnerOk = false;
                return;
            }
            turn.Pass(0);
        }
    });
    bool ok = true;
    for (int round = 0; round < kRounds && ok; ++round) {
        turn.Pass(1);
        ok = turn.Await(0);
    }
    partner.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(partnerOk.load());
}

}  // namespace
