// Atom look-ups and registration: the static atom table (the process-wide
// shape, 500 ids in 19,040 bytes) and the dynamic table against
// std::unordered_map<std::string, uint16_t> holding the same strings.
// Look-ups are hits in a random order; the map gets its keys as ready-made
// std::strings, the tables get the const char* their callers have.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/atom/dynamic_atom_table.h"
#include "engine/atom/process_atom_table.h"
#include "engine/atom/static_atom_table.h"
#include "engine/core/resource/resource_allocator.h"

namespace {

using qv::core::atom::DynamicAtomTable;
using qv::core::atom::StaticAtomTable;

// Names of the length engine atoms have ("PlayerRunSpeed17").
std::vector<std::string> Names(size_t count) {
    // The stems contain no digits and each index is used once, so all names differ. Index 17 takes
    // stem 17 % 5 = 2 and gives "CameraShake17".
    static const char* const kStems[] = {"PlayerRunSpeed", "BallSpin", "CameraShake", "CrowdVolume", "MenuFocus"};
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        std::string name = kStems[i % 5];
        names.push_back(name += std::to_string(i));
    }
    return names;
}

// Draws 4096 indices below count, which must not be 0. The fixed seed gives each table the same
// sequence for the same count, and the look-up loops wrap over it with the mask 4095.
std::vector<size_t> Order(size_t count) {
    std::mt19937 random(42);
    std::vector<size_t> order;
    for (int i = 0; i < 4096; ++i) order.push_back(random() % count);
    return order;
}

// Keeps the table together with the buffer it works in, so both have the same lifetime. Initialize
// can be called again on the same buffer to start over.
struct StaticTable {
    StaticAtomTable table;
    alignas(8) uint8_t buffer[qv::core::atom::kProcessAtomTableBufferSize];
    StaticTable() { table.Initialize(buffer, sizeof buffer, qv::core::atom::kProcessAtomTableNumAtomIDs); }
};

void BM_StaticFindID(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    const std::vector<size_t> order = Order(names.size());
    static StaticTable t;
    // The object is static and outlives a run, and the library may call this function several
    // times. Initializing again drops the names registered by an earlier call, for example the 100
    // of the first argument before the 250 of the next.
    t.table.Initialize(t.buffer, sizeof t.buffer, qv::core::atom::kProcessAtomTableNumAtomIDs);
    for (const std::string& n : names) t.table.Register(n.c_str());
    size_t i = 0;
    for (auto _ : state) {
        uint16_t id;
        // Both the result and the id written through the reference are kept alive, so the compiler
        // can't drop either half of the look-up.
        benchmark::DoNotOptimize(t.table.FindID(names[order[i++ & 4095]].c_str(), id));
        benchmark::DoNotOptimize(id);
    }
}

void BM_DynamicFindID(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    const std::vector<size_t> order = Order(names.size());
    // A local table starts empty on each call, so it needs no reset like the static one.
    DynamicAtomTable table(qv::GetDefaultAllocator());
    for (const std::string& n : names) table.Register(n.c_str());
    size_t i = 0;
    for (auto _ : state) {
        uint16_t id;
        benchmark::DoNotOptimize(table.FindID(names[order[i++ & 4095]].c_str(), id));
        benchmark::DoNotOptimize(id);
    }
}

void BM_MapFind(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    const std::vector<size_t> order = Order(names.size());
    std::unordered_map<std::string, uint16_t> map;
    // The argument is evaluated before the insertion, so ids count up from 0: the first name gets
    // 0, the second 1.
    for (const std::string& n : names) map.emplace(n, static_cast<uint16_t>(map.size()));
    size_t i = 0;
    // Each key was inserted above, so the iterator is never end() and needs no check.
    for (auto _ : state) benchmark::DoNotOptimize(map.find(names[order[i++ & 4095]]));
}

// Registering N new atoms into an empty table (one iteration fills it).
void BM_StaticRegister(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    static StaticTable t;
    for (auto _ : state) {
        // Resetting inside the timed loop empties the table for each fill. Its cost is counted, as
        // construction and destruction are for the other two tables.
        t.table.Initialize(t.buffer, sizeof t.buffer, qv::core::atom::kProcessAtomTableNumAtomIDs);
        for (const std::string& n : names) benchmark::DoNotOptimize(t.table.Register(n.c_str()));
    }
    // Counts names rather than fills, so rates for 250 and 450 names can be compared directly.
    state.SetItemsProcessed(state.iterations() * names.size());
}

void BM_DynamicRegister(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    for (auto _ : state) {
        // Created and destroyed within the iteration, so the time includes the allocations made
        // while the table grows and the release of its memory.
        DynamicAtomTable table(qv::GetDefaultAllocator());
        for (const std::string& n : names) benchmark::DoNotOptimize(table.Register(n.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}

void BM_MapRegister(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    for (auto _ : state) {
        // Like the dynamic table, the map is built and torn down in the timed loop; it also copies
        // each std::string key.
        std::unordered_map<std::string, uint16_t> map;
        for (const std::string& n : names) benchmark::DoNotOptimize(map.emplace(n, static_cast<uint16_t>(map.size())));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}

// The largest count, 450, stays below the static table's 500 ids.
BENCHMARK(BM_StaticFindID)->Arg(100)->Arg(250)->Arg(450);
BENCHMARK(BM_DynamicFindID)->Arg(100)->Arg(250)->Arg(450);
BENCHMARK(BM_MapFind)->Arg(100)->Arg(250)->Arg(450);
BENCHMARK(BM_StaticRegister)->Arg(250)->Arg(450);
BENCHMARK(BM_DynamicRegister)->Arg(250)->Arg(450);
BENCHMARK(BM_MapRegister)->Arg(250)->Arg(450);

}  // namespace
