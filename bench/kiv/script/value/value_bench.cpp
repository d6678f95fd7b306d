// Script values against the standard library, measured in one run: member
// look-up in a KivNativeHash against std::unordered_map<std::string, void*>,
// and recycled number creation (KivFloat::Create through the free list and
// the delayed-release vector) against new/delete of a small object.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

void* HostAlloc(size_t size) { return std::malloc(size); }
void HostFree(void* block) { std::free(block); }

// The runtime's value layer, started once for the whole program.
void StartRuntime() {
    // A function-local static runs the lambda on the first call only, so both runtime benchmarks
    // can call StartRuntime in any order.
    static const bool started = [] {
        // The pools come first, because the string class and the string pool below are both given
        // the general pool.
        KivCreateRuntimePools(KivUserFunctions{HostAlloc, HostFree, nullptr, nullptr}, 4 << 20, 1 << 20, 4 << 20,
                              1 << 20, KivGetValueSizeTable(), KivGetSizeOfKivValue);
        VyStringC::MemInitialize(KivGetGeneralPool());
        StringPool::Initialize(*KivGetGeneralPool(), 256, KivString::StringPoolOps());
        KivSetSimulationThread();
        KivDelayedRelease::Create(256);
        // The shared values are made last, once the pools, the strings, the thread and the delayed
        // release are set up.
        return KivValueStatics::InitStatics(KivValueStaticsSizes());
    }();
    (void)started;
}

std::vector<std::string> MemberNames(int64_t count) {
    std::vector<std::string> names;
    for (int64_t i = 0; i < count; ++i) names.push_back("member_" + std::to_string(i * 7919));
    return names;
}

void BM_NativeHashLookup(benchmark::State& state) {
    StartRuntime();
    const std::vector<std::string> names = MemberNames(state.range(0));
    KivNativeHash hash(8);
    std::vector<VyStringC> keys;
    for (const std::string& name : names) {
        keys.emplace_back(name.c_str());
        // One shared value serves all the keys, since only finding the key is measured.
        hash.Set(keys.back(), KivValueStatics::Undefined());
    }
    // Script names arrive as fresh strings (their own buffers, hash cached).
    std::vector<VyStringC> probes;
    for (const std::string& name : names) {
        probes.emplace_back(name.c_str());
        // Hashing is done here, ahead of the timed loop, so the loop measures the look-up with a
        // hash already at hand.
        probes.back().CalculateHashValue();
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hash.Lookup(probes[i]));
        // Walks the probes in a circle: with 8 names i runs from 0 to 7 and returns to 0. The
        // probe list must not be empty.
        if (++i == probes.size()) i = 0;
    }
    hash.Clear();
}
BENCHMARK(BM_NativeHashLookup)->Arg(8)->Arg(64)->Arg(512);

void BM_UnorderedMapLookup(benchmark::State& state) {
    const std::vector<std::string> names = MemberNames(state.range(0));
    std::unordered_map<std::string, void*> map;
    for (const std::string& name : names) map.emplace(name, nullptr);
    // Separate copies, so a match has to compare text in another buffer. A std::string keeps no
    // hash, so any hashing that find does is timed.
    std::vector<std::string> probes(names);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(probes[i]));
        if (++i == probes.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapLookup)->Arg(8)->Arg(64)->Arg(512);

constexpr int kBatch = 64;

// A script's burst of temporaries: 64 numbers made, referenced, dropped,
// then the frame's flush recycles them.
void BM_KivFloatRecycled(benchmark::State& state) {
    StartRuntime();
    KivFloat* batch[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            batch[i] = KivFloat::Create(static_cast<float>(i));
            // Each reference taken here is dropped once below, before the flush.
            batch[i]->AddRef();
        }
        for (KivFloat* value : batch) value->Release();
        // The flush is inside the timed loop so that the cost of recycling is counted, and so that
        // released numbers don't pile up from one iteration to the next.
        KivDelayedRelease::Flush();
        benchmark::DoNotOptimize(batch);
    }
    // An item is one number made and released, 64 per iteration, as in the new/delete loop.
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_KivFloatRecycled);

// Two 4-byte fields behind a virtual destructor: with 8-byte pointers this normally makes 16
// bytes.
struct BoxedFloat {
    virtual ~BoxedFloat() = default;
    uint32_t header = 0;
    float value = 0;
};

void BM_NewDeleteFloat(benchmark::State& state) {
    BoxedFloat* batch[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            batch[i] = new BoxedFloat();
            batch[i]->value = static_cast<float>(i);
            // Lets the pointer escape, as the compiler may otherwise remove a matching new and
            // delete.
            benchmark::DoNotOptimize(batch[i]);
        }
        for (BoxedFloat* value : batch) delete value;
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_NewDeleteFloat);

}  // namespace

// Expands to the program's main, which runs every benchmark registered in the files linked with
// it; a second one in another file would clash.
BENCHMARK_MAIN();
