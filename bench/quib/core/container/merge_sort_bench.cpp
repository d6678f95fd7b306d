// The in-place merge sort through its Permutor (a final class, called
// directly, and through the base class) against std::stable_sort on the same
// random keys, at the SDK's usual list size (25), a large one (1000) and one beyond the
// sorter's stack index list (10000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "quib/core/container/merge_sorter.h"

namespace {

class IntPermutor final : public Quib::Permutor {
  public:
    explicit IntPermutor(std::vector<int>& v) : values(v) {}
    int Compare(uint32_t i, uint32_t j) override { return values[i] < values[j] ? -1 : (values[i] > values[j] ? 1 : 0); }
    void Swap(uint32_t i, uint32_t j) override { std::swap(values[i], values[j]); }
    std::vector<int>& values;
};

std::vector<int> RandomKeys(size_t n) {
    std::mt19937 random(1000 + static_cast<unsigned>(n));
    std::vector<int> keys(n);
    for (int& k : keys) k = static_cast<int>(random() % 10000);
    return keys;
}

// Sorts a fresh copy of the keys per iteration; `throughBase` hands the
// sorter a Permutor* (every compare and swap a virtual call, as for a
// permutor class that is not final) instead of the final class itself.
void SortRounds(benchmark::State& state, bool throughBase) {
    const std::vector<int> input = RandomKeys(static_cast<size_t>(state.range(0)));
    std::vector<int> work;
    Quib::MergeSorter sorter;
    for (auto _ : state) {
        work = input;
        IntPermutor permutor(work);
        if (throughBase) {
            Quib::Permutor* base = &permutor;
            benchmark::DoNotOptimize(base);
            sorter.Sort(base, static_cast<uint32_t>(work.size()));
        } else {
            sorter.Sort(&permutor, static_cast<uint32_t>(work.size()));
        }
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_MergeSorter(benchmark::State& state) { SortRounds(state, false); }
BENCHMARK(BM_MergeSorter)->Arg(25)->Arg(1000)->Arg(10000);

void BM_MergeSorterVirtual(benchmark::State& state) { SortRounds(state, true); }
BENCHMARK(BM_MergeSorterVirtual)->Arg(25)->Arg(1000)->Arg(10000);

void BM_StdStableSort(benchmark::State& state) {
    const std::vector<int> input = RandomKeys(static_cast<size_t>(state.range(0)));
    std::vector<int> work;
    for (auto _ : state) {
        work = input;
        std::stable_sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_StdStableSort)->Arg(25)->Arg(1000)->Arg(10000);

}  // namespace
