// The stack allocator against std::pmr::monotonic_buffer_resource on the same
// work: many small allocations of mixed sizes, then one release of them all,
// repeated. Both get their blocks from the C heap, so only the bump-pointer
// paths and the block chaining are compared.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory_resource>

#include "allocator/stack/stack_allocator.h"

namespace {

using Vy::Allocator::StackAllocator;

constexpr int kAllocationsPerRound = 4096;
constexpr size_t kSizes[] = {8, 24, 16, 40, 64, 8, 120, 32};

void* HeapAllocate(size_t size, size_t* actualSize, void*) {
    *actualSize = size;
    return std::malloc(size);
}
void HeapFree(void* block, void*) { std::free(block); }

// Second argument: the first block's size (0: the default 8 KiB, so that each
// round chains about twenty blocks; 256 KiB holds a whole round).
void BM_StackAllocator(benchmark::State& state) {
    const bool aligned = state.range(0) != 0;
    StackAllocator stack(nullptr, size_t(state.range(1)), &HeapAllocate, &HeapFree, nullptr);
    for (auto _ : state) {
        void* mark = stack.Malloc(8);
        for (int i = 0; i < kAllocationsPerRound; ++i) {
            const size_t size = kSizes[i % 8];
            void* p = aligned ? stack.MallocAligned(size, 16, 0) : stack.Malloc(size);
            benchmark::DoNotOptimize(p);
        }
        stack.FreeObjects(mark);
    }
    state.SetItemsProcessed(state.iterations() * kAllocationsPerRound);
}
BENCHMARK(BM_StackAllocator)->ArgsProduct({{0, 1}, {0, 256 << 10}})->ArgNames({"aligned16", "first"});

void BM_PmrMonotonic(benchmark::State& state) {
    const size_t alignment = state.range(0) ? 16 : 8;
    std::pmr::monotonic_buffer_resource resource(size_t(state.range(1) ? state.range(1) : 8192),
                                                 std::pmr::new_delete_resource());
    for (auto _ : state) {
        for (int i = 0; i < kAllocationsPerRound; ++i) {
            void* p = resource.allocate(kSizes[i % 8], alignment);
            benchmark::DoNotOptimize(p);
        }
        resource.release();
    }
    state.SetItemsProcessed(state.iterations() * kAllocationsPerRound);
}
BENCHMARK(BM_PmrMonotonic)->ArgsProduct({{0, 1}, {0, 256 << 10}})->ArgNames({"aligned16", "first"});

}  // namespace
