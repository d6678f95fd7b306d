// Submit-to-run latency (one job added, the adder spins until it has run)
// and throughput (batches of 100 small jobs, waited for as a whole) of the
// job manager in the host's configuration (queue of 128, three threads),
// against three std::threads that take function pointers from a queue
// under a mutex and a condition variable.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/jobs/job_allocator.h"
#include "engine/jobs/job_scheduler.h"

namespace {

// Both pools run the same tiny job, an atomic increment, and the benchmark thread spins on the
// counter to learn that the work is done. The job scheduler is built once and shared by its two
// benchmarks, while each run of a plain-queue benchmark starts and joins its own workers outside
// the timed loop. The counters live on the benchmark's stack, so every pass waits for its full
// total; that wait is also what keeps a job from outliving its counter.
class HeapAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int alignment, unsigned int) override {
        const size_t align = alignment < 16 ? 16 : alignment;
        // aligned_alloc is given a size rounded up to a multiple of the alignment: 100 bytes at
        // alignment 64 become (100 + 63) / 64 * 64 = 128.
        return aligned_alloc(align, (size + align - 1) / align * align);
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override { free(block); }
};

constexpr int kBatch = 100;

// The first parameter carries the counter's address as an integer. The release increment pairs
// with the acquire load in WaitFor.
void Bump(Vy::Jobs::JobParameter counter, Vy::Jobs::JobParameter, Vy::Jobs::JobParameter, Vy::Jobs::JobParameter) {
    reinterpret_cast<std::atomic<int>*>(counter)->fetch_add(1, std::memory_order_release);
}

Vy::Jobs::JobScheduler& HostScheduler() {
    static HeapAllocator allocator;
    // The lambda runs on the first call alone. The allocator is installed before the scheduler is
    // created and is static because the scheduler goes on using it; the scheduler is never
    // deleted, so its threads stay up between benchmarks.
    static Vy::Jobs::JobScheduler* scheduler = [] {
        Vy::Jobs::SetAllocator(allocator);
        auto* created = new Vy::Jobs::JobScheduler();
        // A batch of 100 fits in the 128 entries, as each batch is waited for before the next is
        // added.
        created->Initialize(128);
        const int processors[3] = {3, 4, 5};
        const uint32_t masks[3] = {1, 1, 63};
        // Both arrays are read with the same index: the last thread gets processor 5 and mask 63.
        for (int i = 0; i < 3; ++i) {
            Vy::Jobs::JobThreadParameters parameters;
            parameters.processor = processors[i];
            parameters.threadMask = masks[i];
            created->AddThread(parameters);
        }
        return created;
    }();
    return *scheduler;
}

// Spins without yielding, so no wake-up of the waiting thread enters the measured time, at the
// price of one busy processor. value is a running total, not a count for this pass.
void WaitFor(const std::atomic<int>& counter, int value) {
    while (counter.load(std::memory_order_acquire) < value) {
    }
}

void BM_JobManagerLatency(benchmark::State& state) {
    Vy::Jobs::JobScheduler& scheduler = HostScheduler();
    const Vy::Jobs::EntryPoint entry(Bump);
    std::atomic<int> counter{0};
    int expected = 0;
    for (auto _ : state) {
        scheduler.Add(entry, reinterpret_cast<Vy::Jobs::JobParameter>(&counter));
        // The counter is never reset: pass 1 waits for 1, pass 2 for 2.
        WaitFor(counter, ++expected);
    }
}
BENCHMARK(BM_JobManagerLatency)->UseRealTime();

void BM_JobManagerThroughput(benchmark::State& state) {
    Vy::Jobs::JobScheduler& scheduler = HostScheduler();
    const Vy::Jobs::EntryPoint entry(Bump);
    std::atomic<int> counter{0};
    int expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) scheduler.Add(entry, reinterpret_cast<Vy::Jobs::JobParameter>(&counter));
        expected += kBatch;
        WaitFor(counter, expected);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_JobManagerThroughput)->UseRealTime();

// The baseline: a locked queue of plain function calls and three workers.
class PlainPool {
  public:
    PlainPool() {
        for (int i = 0; i < 3; ++i) mWorkers.emplace_back([this] { Work(); });
    }
    // The flag is set under the lock so that a worker between testing its condition and going to
    // sleep cannot miss it. All workers are woken, since each has to see the flag before join can
    // return.
    ~PlainPool() {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mStop = true;
        }
        mReady.notify_all();
        for (std::thread& worker : mWorkers) worker.join();
    }
    void Add(void (*function)(std::atomic<int>*), std::atomic<int>* argument) {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mQueue.push_back({function, argument});
        }
        // Notified after the lock's scope has ended, so the woken worker does not run straight
        // into a held mutex.
        mReady.notify_one();
    }

  private:
    struct Item {
        void (*function)(std::atomic<int>*);
        std::atomic<int>* argument;
    };
    void Work() {
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(mLock);
                mReady.wait(lock, [this] { return mStop || !mQueue.empty(); });
                // The wait ends on a stop or on work, so an empty queue here means stop. Items
                // still queued when the flag is set are run first.
                if (mQueue.empty()) return;
                item = mQueue.front();
                mQueue.pop_front();
            }
            // Called on a copy with the lock released, so the three workers can run items at the
            // same time.
            item.function(item.argument);
        }
    }
    std::mutex mLock;
    std::condition_variable mReady;
    std::deque<Item> mQueue;
    bool mStop = false;
    std::vector<std::thread> mWorkers;
};

void PlainBump(std::atomic<int>* counter) { counter->fetch_add(1, std::memory_order_release); }

void BM_PlainQueueLatency(benchmark::State& state) {
    PlainPool pool;
    // Declared after the pool and so destroyed before it; by then WaitFor has seen every
    // increment, and no queued item still points here.
    std::atomic<int> counter{0};
    int expected = 0;
    for (auto _ : state) {
        pool.Add(PlainBump, &counter);
        WaitFor(counter, ++expected);
    }
}
BENCHMARK(BM_PlainQueueLatency)->UseRealTime();

void BM_PlainQueueThroughput(benchmark::State& state) {
    PlainPool pool;
    std::atomic<int> counter{0};
    int expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) pool.Add(PlainBump, &counter);
        expected += kBatch;
        WaitFor(counter, expected);
    }
    // Items are single jobs, 100 to a pass, which makes the rate comparable with the job
    // manager's.
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PlainQueueThroughput)->UseRealTime();

}  // namespace
