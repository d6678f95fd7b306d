// The thread library's blocking primitives against their standard peers:
// uncontended and 4-thread contended mutexes, semaphore ping-pong between
// two threads, and condition ping-pong under a mutex.
#include <benchmark/benchmark.h>
#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/thread/sync/condition.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/sync/semaphore.h"

namespace {

// --- mutexes ---------------------------------------------------------------

void BM_VyMutexUncontended(benchmark::State& state) {
    Vy::Thread::Mutex mutex;
    for (auto _ : state) {
        mutex.Lock();
        mutex.Unlock();
    }
}
BENCHMARK(BM_VyMutexUncontended);

void BM_StdRecursiveMutexUncontended(benchmark::State& state) {
    // A recursive mutex also tracks its owner and depth, a cost that a plain std::mutex would not
    // show.
    std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutexUncontended);

// These are globals because the benchmark function runs once in each thread; a local mutex would
// give every thread its own and remove the contention.
Vy::Thread::Mutex gVyShared;
std::recursive_mutex gStdShared;
long long gCounter = 0;  // guarded by whichever mutex the benchmark takes

void BM_VyMutexContended(benchmark::State& state) {
    for (auto _ : state) {
        gVyShared.Lock();
        benchmark::DoNotOptimize(++gCounter);
        gVyShared.Unlock();
    }
}
// Threads blocked on the lock use little CPU time, so the result is based on wall-clock time.
BENCHMARK(BM_VyMutexContended)->Threads(4)->UseRealTime();

void BM_StdRecursiveMutexContended(benchmark::State& state) {
    for (auto _ : state) {
        gStdShared.lock();
        benchmark::DoNotOptimize(++gCounter);
        gStdShared.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutexContended)->Threads(4)->UseRealTime();

// --- semaphore ping-pong ----------------------------------------------------

struct VySemaphorePair {
    // Both counts start at zero, so a Wait blocks until the other side has posted. In both pair
    // types true selects ping and false selects pong.
    Vy::Thread::Semaphore ping{0};
    Vy::Thread::Semaphore pong{0};
    void Post(bool first) { (first ? ping : pong).Post(1); }
    void Wait(bool first) { (first ? ping : pong).Wait(); }
};

struct PosixSemaphorePair {
    sem_t ping;
    sem_t pong;
    PosixSemaphorePair() {
        // The first zero shares the semaphore between threads of this process only; the second is
        // the initial count.
        sem_init(&ping, 0, 0);
        sem_init(&pong, 0, 0);
    }
    ~PosixSemaphorePair() {
        sem_destroy(&ping);
        sem_destroy(&pong);
    }
    void Post(bool first) { sem_post(first ? &ping : &pong); }
    void Wait(bool first) {
        // sem_wait fails with EINTR when a signal handler interrupts it. Without the retry, a
        // return without a token would be taken for a completed wait.
        while (sem_wait(first ? &ping : &pong) != 0) {
        }
    }
};

// The partner answers every ping with a pong; one iteration is a round trip.
template <class Pair>
void SemaphorePingPong(benchmark::State& state) {
    Pair pair;
    std::atomic<bool> stop{false};
    // The thread uses pair and stop by reference, so it has to be joined before either goes out of
    // scope.
    std::thread partner([&] {
        for (;;) {
            pair.Wait(true);
            // The flag is read only after a ping arrives, so the partner leaves without a pong and
            // nobody waits for one.
            if (stop.load()) return;
            pair.Post(false);
        }
    });
    for (auto _ : state) {
        pair.Post(true);
        pair.Wait(false);
    }
    // The flag is set before the last ping; in the other order the partner could wake, miss it,
    // answer and block for good, and join would hang.
    stop.store(true);
    pair.Post(true);
    partner.join();
}

void BM_VySemaphorePingPong(benchmark::State& state) { SemaphorePingPong<VySemaphorePair>(state); }
BENCHMARK(BM_VySemaphorePingPong)->UseRealTime();

void BM_PosixSemaphorePingPong(benchmark::State& state) { SemaphorePingPong<PosixSemaphorePair>(state); }
BENCHMARK(BM_PosixSemaphorePingPong)->UseRealTime();

// --- condition ping-pong ----------------------------------------------------

struct VyConditionTurn {
    Vy::Thread::Mutex mutex;
    Vy::Thread::Condition changed;
    int turn = 0;  // guarded by mutex: 1 the partner's, 0 the benchmark's
    // Both peers signal after unlocking, so a woken waiter finds the mutex free.
    void Pass(int to) {
        {
            Vy::Thread::ScopedLock lock(mutex);
            turn = to;
        }
        changed.Signal(false);
    }
    // The turn is tested under the mutex before any wait, so a Pass that came first is not lost,
    // and a wake-up without a change of turn just waits again.
    void Await(int mine) {
        Vy::Thread::ScopedLock lock(mutex);
        while (turn != mine) changed.Wait(&mutex);
    }
};

struct StdConditionTurn {
    std::mutex mutex;
    std::condition_variable changed;
    int turn = 0;  // guarded by mutex
    void Pass(int to) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            turn = to;
        }
        // The caller is not waiting itself, so the other peer is the only possible waiter and one
        // notification is enough.
        changed.notify_one();
    }
    void Await(int mine) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return turn == mine; });
    }
};

template <class Turn>
void ConditionPingPong(benchmark::State& state) {
    // The turn starts at 0, so the partner sleeps until the first Pass(1). Each round trip takes
    // it from 0 to 1 and back.
    Turn turn;
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        for (;;) {
            turn.Await(1);
            if (stop.load()) return;
            turn.Pass(0);
        }
    });
    for (auto _ : state) {
        turn.Pass(1);
        turn.Await(0);
    }
    // As with the semaphores, the flag goes first and the final Pass(1) wakes the partner to see
    // it.
    stop.store(true);
    turn.Pass(1);
    partner.join();
}

void BM_VyConditionPingPong(benchmark::State& state) { ConditionPingPong<VyConditionTurn>(state); }
BENCHMARK(BM_VyConditionPingPong)->UseRealTime();

void BM_StdConditionPingPong(benchmark::State& state) { ConditionPingPong<StdConditionTurn>(state); }
BENCHMARK(BM_StdConditionPingPong)->UseRealTime();

}  // namespace
