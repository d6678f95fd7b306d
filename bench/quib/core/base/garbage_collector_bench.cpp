// One frame of the collector's work: 128 new objects that nobody took,
// collected at the start of the next frame, against the same objects taken
// and released at once (deleted without the collector's help).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/ref_ptr.h"
#include "bench/quib/core/support/bench_game_facade.h"

namespace {

using QuibBench::BenchFacade;

class Item final : public Quib::Base {
  public:
    explicit Item(int v) : value(v) {}
    int value;
};

constexpr int kObjectsPerFrame = 128;

void BM_CollectFrameOf128(benchmark::State& state) {
    BenchFacade facade;
    Quib::GarbageCollector::Create();
    Quib::GarbageCollector* gc = Quib::GarbageCollector::GetInstance();
    for (auto _ : state) {
        for (int i = 0; i < kObjectsPerFrame; ++i)
            benchmark::DoNotOptimize(Quib::AutoRelease(new (__FILE__, __LINE__, 0, &facade.heap) Item(i)));
        gc->Collect();
    }
    state.SetItemsProcessed(state.iterations() * kObjectsPerFrame);
    Quib::GarbageCollector::Destroy();
}
BENCHMARK(BM_CollectFrameOf128);

void BM_TakeAndReleaseFrameOf128(benchmark::State& state) {
    BenchFacade facade;
    Quib::GarbageCollector::Create();
    for (auto _ : state) {
        for (int i = 0; i < kObjectsPerFrame; ++i) {
            Quib::RefPtr<Item> item = Quib::AutoRelease(new (__FILE__, __LINE__, 0, &facade.heap) Item(i));
            benchmark::DoNotOptimize(item.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectsPerFrame);
    Quib::GarbageCollector::Destroy();
}
BENCHMARK(BM_TakeAndReleaseFrameOf128);

}  // namespace
