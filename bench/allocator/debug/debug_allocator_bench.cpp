// Per-operation cost of the host's debug heap profile (size, flags, place,
// time, call stack and guard fields; metrics; the pointer map; level-3
// validation on every operation) against the plain general allocator, and the
// debug allocator with no debug fields at all.
#include <benchmark/benchmark.h>

#include <vector>

#include "allocator/debug/general_allocator_debug.h"

namespace {

using Vy::Allocator::GeneralAllocator;
using Vy::Allocator::GeneralAllocatorDebug;

enum Profile { kPlain, kDebugBare, kDebugHostFields, kDebugHost };

void ApplyHostFields(GeneralAllocatorDebug& heap) {
    for (uint32_t id : {2u, 3u, 6u, 10u, 11u, 7u}) heap.SetDefaultDebugDataFlag(id);
    heap.SetOption(GeneralAllocatorDebug::kOptionEnableMetrics, 1);
    heap.SetOption(GeneralAllocatorDebug::kOptionEnableDebugDataMap, 1);
}

// One Malloc and one Free per iteration over a window of 64 live blocks, with
// `resident` blocks kept alive throughout (validation walks them all).
void MallocFree(benchmark::State& state, Profile profile) {
    GeneralAllocator plain;
    GeneralAllocatorDebug debug;
    GeneralAllocator* heap = profile == kPlain ? &plain : &debug;
    if (profile >= kDebugHostFields) ApplyHostFields(debug);
    if (profile == kDebugHost) debug.SetAutoHeapValidation(3, 1);
    std::vector<void*> resident;
    for (int64_t i = 0; i < state.range(0); ++i) resident.push_back(heap->Malloc(64 + size_t(i % 7) * 40));
    void* window[64] = {};
    size_t slot = 0;
    for (auto _ : state) {
        heap->Free(window[slot]);
        window[slot] = heap->Malloc(16 + (slot * 37) % 500);
        benchmark::DoNotOptimize(window[slot]);
        slot = (slot + 1) % 64;
    }
    for (void* p : window) heap->Free(p);
    for (void* p : resident) heap->Free(p);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(MallocFree, plain, kPlain)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(MallocFree, debug_bare, kDebugBare)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(MallocFree, debug_host_fields, kDebugHostFields)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(MallocFree, debug_host_validated, kDebugHost)->Arg(100)->Arg(1000);

}  // namespace
