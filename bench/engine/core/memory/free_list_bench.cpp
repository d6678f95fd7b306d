// Free lists against std::pmr::unsynchronized_pool_resource: fill a working
// set of 32-byte entries, free every other one, refill, free all. The free
// list finds an entry's block by walking its blocks, so the working set size
// (in blocks of 64 entries) is the interesting axis.
#include <benchmark/benchmark.h>

#include <memory_resource>
#include <vector>

#include "engine/core/memory/free_list.h"

namespace {

constexpr uint32_t kEntryBytes = 32;
constexpr uint32_t kEntriesPerBlock = 64;

template <typename Alloc, typename Free>
void Churn(std::vector<void*>& entries, Alloc alloc, Free release) {
    for (void*& e : entries) e = alloc();
    for (size_t i = 0; i < entries.size(); i += 2) release(entries[i]);
    for (size_t i = 0; i < entries.size(); i += 2) entries[i] = alloc();
    for (void* e : entries) release(e);
}

void BM_FreeList(benchmark::State& state) {
    qv::FreeListModuleOpen();
    qv::FreeList* list = qv::FreeListInitialize(nullptr, kEntryBytes, kEntriesPerBlock, 8, 0, 0);
    std::vector<void*> entries(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        Churn(
            entries, [&] { return qv::FreeListAlloc(list); }, [&](void* e) { qv::FreeListFree(list, e); });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()) * 3 / 2);
    qv::FreeListModuleClose();
}

void BM_PmrUnsynchronizedPool(benchmark::State& state) {
    std::pmr::pool_options options;
    options.max_blocks_per_chunk = kEntriesPerBlock;
    std::pmr::unsynchronized_pool_resource pool(options);
    std::vector<void*> entries(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        Churn(
            entries, [&] { return pool.allocate(kEntryBytes, 8); },
            [&](void* e) { pool.deallocate(e, kEntryBytes, 8); });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()) * 3 / 2);
}

BENCHMARK(BM_FreeList)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_PmrUnsynchronizedPool)->Arg(64)->Arg(1024)->Arg(8192);

}  // namespace
