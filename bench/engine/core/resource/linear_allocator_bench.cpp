// The linear resource allocator against std::pmr::monotonic_buffer_resource
// over the same buffer: a burst of small aligned requests, then a rewind.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory_resource>
#include <vector>

#include "engine/core/resource/linear_resource_allocator.h"

namespace {

// Large enough for the biggest burst: 4096 requests of at most 200 bytes plus 31 of padding come
// to 946,176 bytes, below 1,048,576.
constexpr size_t kBufferBytes = 1 << 20;

struct Request {
    uint32_t size;
    uint32_t alignment;
};

// A fixed mix of sizes 8-200 and alignments 4-32, the same for both sides.
const std::vector<Request>& Requests(size_t count) {
    // Cached between calls and rebuilt only when count changes. A rebuild replaces the contents
    // behind references returned earlier.
    static std::vector<Request> requests;
    if (requests.size() != count) {
        requests.clear();
        uint32_t seed = 12345;
        for (size_t i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The first step turns the seed into 3554416254, which gives size 8 + 54236 % 193 = 11
            // and alignment 4 << 2 = 16.
            requests.push_back({8 + (seed >> 16) % 193, 4u << ((seed >> 8) % 4)});
        }
    }
    return requests;
}

// Aligned to the 64 that the allocator's descriptor states.
alignas(64) unsigned char gBuffer[kBufferBytes];

void BM_LinearResourceAllocator(benchmark::State& state) {
    const auto& requests = Requests(static_cast<size_t>(state.range(0)));
    qv::LinearResourceAllocator allocator(qv::Resource(gBuffer), qv::ResourceDescriptor(kBufferBytes, 64));
    for (auto _ : state) {
        for (const Request& r : requests) benchmark::DoNotOptimize(allocator.Alloc(r.size, "bench", 0, r.alignment));
        // Without the rewind, successive iterations would use up the buffer.
        allocator.Clear();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(requests.size()));
}

void BM_PmrMonotonicBuffer(benchmark::State& state) {
    const auto& requests = Requests(static_cast<size_t>(state.range(0)));
    // The null upstream throws instead of falling back to the heap, so the timing covers this
    // buffer alone.
    std::pmr::monotonic_buffer_resource resource(gBuffer, kBufferBytes, std::pmr::null_memory_resource());
    for (auto _ : state) {
        for (const Request& r : requests) benchmark::DoNotOptimize(resource.allocate(r.size, r.alignment));
        resource.release();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(requests.size()));
}

BENCHMARK(BM_LinearResourceAllocator)->Arg(64)->Arg(4096);
BENCHMARK(BM_PmrMonotonicBuffer)->Arg(64)->Arg(4096);

}  // namespace
