// One frame of the operation manager with all 24 slots live: each strategy
// goes on, half of them with a deadline far ahead, so every step runs the
// strategy and half also compare the clock.
#include <benchmark/benchmark.h>

#include <vector>

#include "quib/core/base/facade_link.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation_manager.h"
#include "bench/quib/core/support/bench_game_facade.h"

namespace {

class Busy final : public Quib::OperationStrategy {
  public:
    bool OperationProcess(Quib::Operation*) override {
        ++steps;
        return true;
    }
    void OperationCancel(Quib::Operation*) override {}
    uint64_t steps = 0;
};

void BM_ProcessWith24LiveOperations(benchmark::State& state) {
    QuibBench::BenchFacade facade;
    Quib::GarbageCollector::Create();
    {
        Quib::RefPtr<Quib::OperationManagerConcrete> manager =
            new (__FILE__, __LINE__, 0, &facade.heap) Quib::OperationManagerConcrete();
        Quib::SetOperationManager(manager);
        std::vector<Quib::RefPtr<Busy>> strategies;
        for (uint32_t i = 0; i < Quib::OperationManagerConcrete::MAXIMUM_OPERATIONS; ++i) {
            strategies.push_back(new (__FILE__, __LINE__, 0, &facade.heap) Busy());
            manager->CreateOperation(i % 2 == 0 ? 0 : 3600000, strategies.back(), nullptr);
        }
        for (auto _ : state) manager->Process();
        state.SetItemsProcessed(state.iterations() * Quib::OperationManagerConcrete::MAXIMUM_OPERATIONS);
        benchmark::DoNotOptimize(strategies[0]->steps);
        manager = nullptr;
        Quib::SetOperationManager(nullptr);
    }
    Quib::GarbageCollector::Destroy();
}
BENCHMARK(BM_ProcessWith24LiveOperations);

}  // namespace
