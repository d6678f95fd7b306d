// Find and set on a 2 KB text (a request or match report) and on a 256 KiB
// text (a roster download). Each text holds numbered keys with a mix of bare
// and quoted values; lookups go for the last key, the worst case of a scan.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pellnet/tagfield.h"

namespace {

std::vector<char> MakeText(size_t bytes, int* lastIndex) {
    std::vector<char> text(bytes + 256, 0);
    const int32_t capacity = int32_t(bytes);
    int i = 0;
    for (;; ++i) {
        char key[32];
        std::snprintf(key, sizeof(key), "%d.player", i);
        const int32_t n = (i % 2) ? TagFieldSetString(text.data(), capacity, key, "Ann Example \"10\"")
                                  : TagFieldSetNumber(text.data(), capacity, key, i * 37);
        if (n < 0 || size_t(n) + 64 > bytes) break;
    }
    *lastIndex = i - 1;
    return text;
}

void BM_Find(benchmark::State& state) {
    int last;
    const std::vector<char> text = MakeText(size_t(state.range(0)), &last);
    char key[32];
    std::snprintf(key, sizeof(key), "%d.player", last);
    for (auto _ : state) benchmark::DoNotOptimize(TagFieldFind(text.data(), key));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_FindAndGetString(benchmark::State& state) {
    int last;
    const std::vector<char> text = MakeText(size_t(state.range(0)), &last);
    char key[32];
    std::snprintf(key, sizeof(key), "%d.player", last | 1);
    char out[64];
    for (auto _ : state) benchmark::DoNotOptimize(TagFieldGetString(TagFieldFind(text.data(), key), out, 64, ""));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// A dictionary's replace: delete the key, append it again.
void BM_DeleteAndSet(benchmark::State& state) {
    int last;
    std::vector<char> text = MakeText(size_t(state.range(0)), &last);
    const int32_t capacity = int32_t(text.size());
    for (auto _ : state) {
        TagFieldDelete(text.data(), "SCORE");
        benchmark::DoNotOptimize(TagFieldSetString(text.data(), capacity, "SCORE", "3 - 1"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_Find)->Arg(2048)->Arg(256 * 1024);
BENCHMARK(BM_FindAndGetString)->Arg(2048)->Arg(256 * 1024);
BENCHMARK(BM_DeleteAndSet)->Arg(2048)->Arg(256 * 1024);
