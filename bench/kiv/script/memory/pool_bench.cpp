// The general pool's MemAlloc/MemFree against glibc malloc/free, measured in
// one run: a single block allocated and freed at once (the free-list fast
// path), and a working set of mixed sizes (8 to 248 bytes) filled, freed in a
// shuffled order and refilled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "kiv/script/memory/ferul_pool_manager.h"

namespace {

void* HostAlloc(size_t size) { return std::malloc(size); }
void HostFree(void* block) { std::free(block); }

struct Pool {
    // Only the allocate and free callbacks are given; the other two stay null.
    FERUL_PoolManager manager{KivUserFunctions{HostAlloc, HostFree, nullptr, nullptr}};
    // Create runs in the constructor, so a benchmark that declares a Pool has a manager ready
    // before its timed loop and shares it with no other run.
    Pool() { manager.Create(4 << 20, 1 << 20, 4, 256, 0, false, 0, true); }
};

std::vector<size_t> MixedSizes(size_t count) {
    // The seed is fixed, so the pool and malloc working sets get the same sizes for the same
    // count.
    std::mt19937 random(26);
    std::vector<size_t> sizes(count);
    // The remainder is 0 to 240, which gives sizes from 8 to 248 bytes.
    for (size_t& s : sizes) s = 8 + random() % 241;
    return sizes;
}

std::vector<size_t> Shuffled(size_t count) {
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    // The shuffle only reorders the indexes, so each one still appears once and each block is
    // freed exactly once.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

void BM_PoolAllocFreeOne(benchmark::State& state) {
    Pool pool;
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = pool.manager.MemAlloc(size);
        // Keeps the compiler from dropping an allocation whose block is otherwise never used.
        benchmark::DoNotOptimize(p);
        // The pool is told the block's size again on free, so callers must keep it; Churn passes
        // it to both allocators for this reason.
        pool.manager.MemFree(p, size);
    }
}

void BM_MallocFreeOne(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

// Runs one identical sequence for either allocator. `blocks` must be as long as `sizes`, and
// `order` must hold each index once. Every block is released by the end, so the next iteration
// starts with none of them live.
template <typename Alloc, typename Free>
void Churn(const std::vector<size_t>& sizes, const std::vector<size_t>& order, std::vector<void*>& blocks, Alloc alloc,
           Free release) {
    for (size_t i = 0; i < sizes.size(); ++i) blocks[i] = alloc(sizes[i]);
    for (size_t i : order) release(blocks[i], sizes[i]);
    // The refill meets whatever free lists the shuffled frees left behind.
    for (size_t i = 0; i < sizes.size(); ++i) blocks[i] = alloc(sizes[i]);
    for (size_t i = 0; i < sizes.size(); ++i) release(blocks[i], sizes[i]);
}

void BM_PoolWorkingSet(benchmark::State& state) {
    Pool pool;
    const auto count = static_cast<size_t>(state.range(0));
    const auto sizes = MixedSizes(count);
    const auto order = Shuffled(count);
    std::vector<void*> blocks(count);
    for (auto _ : state) {
        Churn(
            sizes, order, blocks, [&](size_t s) { return pool.manager.MemAlloc(s); },
            [&](void* p, size_t s) { pool.manager.MemFree(p, s); });
    }
    // Churn makes four passes over the set, so 64 blocks count as 256 operations per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count) * 4);
}

void BM_MallocWorkingSet(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    const auto sizes = MixedSizes(count);
    const auto order = Shuffled(count);
    std::vector<void*> blocks(count);
    for (auto _ : state) {
        Churn(
            sizes, order, blocks, [](size_t s) { return std::malloc(s); }, [](void* p, size_t) { std::free(p); });
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count) * 4);
}

}  // namespace

BENCHMARK(BM_PoolAllocFreeOne)->Arg(16)->Arg(100);
BENCHMARK(BM_MallocFreeOne)->Arg(16)->Arg(100);
BENCHMARK(BM_PoolWorkingSet)->Arg(64)->Arg(4096);
BENCHMARK(BM_MallocWorkingSet)->Arg(64)->Arg(4096);
