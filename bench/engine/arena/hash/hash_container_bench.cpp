// Arena id look-ups: the arena id map (HashContainer over 1024 preallocated
// slots, FNV-1 hash, linear probing) against std::unordered_map<uint32_t,
// Arena*>, with the same ids, at a quarter and at half the map's capacity.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/arena/core/arena_group.h"

namespace {

using qv::core::arena::Arena;
using qv::core::arena::ArenaIdMap;
using qv::core::arena::ArenaIdMapSlot;

// Used both as the length of the slot vector and as the capacity given to the map's buffer, so the
// two can't disagree. The largest run, 512 ids, fills half of it.
constexpr uint32_t kSlots = 1024;

std::vector<uint32_t> Ids(size_t count) {
    std::mt19937 random(42);
    std::vector<uint32_t> ids;
    while (ids.size() < count) {
        // Clearing the top bit and skipping 0 keeps ids in 1 to 0x7FFFFFFF. Queries relies on
        // this: it sets the top bit for a miss, so a miss can't equal a stored id.
        const uint32_t id = random() & 0x7FFFFFFF;
        if (id != 0) ids.push_back(id);
    }
    return ids;
}

// Look-ups in a random order, three hits for every miss.
std::vector<uint32_t> Queries(const std::vector<uint32_t>& ids) {
    std::mt19937 random(7);
    std::vector<uint32_t> queries;
    // Of the 4096 queries, 1024 (i = 3, 7, 11 and so on) are misses and 3072 are hits.
    for (int i = 0; i < 4096; ++i)
        queries.push_back(i % 4 == 3 ? (random() | 0x80000000u) : ids[random() % ids.size()]);
    return queries;
}

Arena* FakeArena(uint32_t i) { return reinterpret_cast<Arena*>(uintptr_t(i + 1) * 256); }

void BM_HashContainerFind(benchmark::State& state) {
    const std::vector<uint32_t> ids = Ids(size_t(state.range(0)));
    const std::vector<uint32_t> queries = Queries(ids);
    qv::qvHashContainerAssertOnHalfFull = 0;
    // The vector owns the storage the map works in. It is declared first, so it is destroyed after
    // the map.
    std::vector<ArenaIdMapSlot> slots(kSlots);
    ArenaIdMap map(ArenaIdMap::Buffer(slots.data(), kSlots));
    for (uint32_t i = 0; i < ids.size(); ++i) map.Insert(ids[i], FakeArena(i));
    size_t q = 0;
    for (auto _ : state) {
        // The mask wraps q over the 4096 queries without a division; it must stay one less than
        // the query count.
        const ArenaIdMap::Iterator it = map.Find(queries[q++ & 4095]);
        Arena* arena = it == map.End() ? nullptr : it->datum;
        benchmark::DoNotOptimize(arena);
    }
}

void BM_UnorderedMapFind(benchmark::State& state) {
    const std::vector<uint32_t> ids = Ids(size_t(state.range(0)));
    const std::vector<uint32_t> queries = Queries(ids);
    std::unordered_map<uint32_t, Arena*> map;
    for (uint32_t i = 0; i < ids.size(); ++i) map.emplace(ids[i], FakeArena(i));
    size_t q = 0;
    for (auto _ : state) {
        const auto it = map.find(queries[q++ & 4095]);
        Arena* arena = it == map.end() ? nullptr : it->second;
        benchmark::DoNotOptimize(arena);
    }
}

}  // namespace

BENCHMARK(BM_HashContainerFind)->Arg(16)->Arg(256)->Arg(512);
BENCHMARK(BM_UnorderedMapFind)->Arg(16)->Arg(256)->Arg(512);
