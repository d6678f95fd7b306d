// The stack allocator against std::pmr::monotonic_buffer_resource on the same
// work: many small allocations of mixed sizes, then one release of them all,
// repeated. Both get their blocks from the same upstream: the C heap, or a
// general allocator (the stack allocator's default core functions reach the
// process default general allocator; the monotonic buffer gets a memory
// resource over the same heap). So only the bump-pointer paths, the block
// chaining and the upstream traffic each design causes are compared.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory_resource>

#include "allocator/general/default_allocator.h"
#include "allocator/general/general_allocator.h"
#include "allocator/stack/stack_allocator.h"

namespace {

using Vy::Allocator::GeneralAllocator;
using Vy::Allocator::StackAllocator;

constexpr size_t kSizes[] = {8, 24, 16, 40, 64, 8, 120, 32};  // 39 bytes on average

void* HeapAllocate(size_t size, size_t* actualSize, void*) {
    *actualSize = size;
    return std::malloc(size);
}
void HeapFree(void* block, void*) { std::free(block); }

// The general allocator both designs use as upstream in the "general" cases.
GeneralAllocator& UpstreamHeap() {
    static GeneralAllocator heap;
    return heap;
}

class GeneralAllocatorResource : public std::pmr::memory_resource {
    void* do_allocate(size_t bytes, size_t alignment) override {
        return UpstreamHeap().MallocAligned(bytes, alignment);
    }
    void do_deallocate(void* p, size_t, size_t) override { UpstreamHeap().Free(p); }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

// Arguments: 16-byte alignment or not; the first block's size (0: the default
// 8 KiB, so that a round chains many blocks; 256 KiB holds a round of 4,096);
// the upstream (0: the C heap, 1: a general allocator); allocations per round
// (1,024, 4,096 or 16,384: about 40, 160 or 640 KiB).
void BM_StackAllocator(benchmark::State& state) {
    const bool aligned = state.range(0) != 0;
    const bool general = state.range(2) != 0;
    const int count = int(state.range(3));
    Vy::Allocator::SetDefaultGeneralAllocator(&UpstreamHeap());
    StackAllocator stack(nullptr, size_t(state.range(1)), general ? nullptr : &HeapAllocate,
                         general ? nullptr : &HeapFree, nullptr);
    for (auto _ : state) {
        void* mark = stack.Malloc(8);
        for (int i = 0; i < count; ++i) {
            const size_t size = kSizes[i % 8];
            void* p = aligned ? stack.MallocAligned(size, 16, 0) : stack.Malloc(size);
            benchmark::DoNotOptimize(p);
        }
        stack.FreeObjects(mark);
    }
    stack.Shutdown();
    Vy::Allocator::SetDefaultGeneralAllocator(nullptr);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_PmrMonotonic(benchmark::State& state) {
    const size_t alignment = state.range(0) ? 16 : 8;
    const int count = int(state.range(3));
    GeneralAllocatorResource general;
    std::pmr::memory_resource* upstream = state.range(2) ? &general : std::pmr::new_delete_resource();
    std::pmr::monotonic_buffer_resource resource(size_t(state.range(1) ? state.range(1) : 8192), upstream);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            void* p = resource.allocate(kSizes[i % 8], alignment);
            benchmark::DoNotOptimize(p);
        }
        resource.release();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void Cases(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{0, 1}, {0, 256 << 10}, {0, 1}, {1024, 4096, 16384}})
        ->ArgNames({"aligned16", "first", "general", "count"});
}
BENCHMARK(BM_StackAllocator)->Apply(Cases);
BENCHMARK(BM_PmrMonotonic)->Apply(Cases);

}  // namespace
