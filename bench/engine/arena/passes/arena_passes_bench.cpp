// Saving (unfix + refix into a byte vector) and loading (check, relocation,
// fix-up) arenas of 1k and 10k objects. Every object holds a reference to
// the next object and one to the middle of its neighbour, so each save
// converts two references per object, one by handle and one by address.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_allocator.h"

namespace {

using namespace qv::core::arena;
using qv::core::ref::Ref32;

constexpr uint32_t kTypeItem = 0x20140;

// The two references exercise different conversions: next refers to the start of an arena entry,
// while inside refers to an address within another item.
struct Item {
    Ref32<Item> next;
    Ref32<uint8_t> inside;
    uint32_t payload[2];
};

// Runs on each object before it is written out. The untouched bytes have to be saved before either
// field is overwritten, because ItemRefix restores from that copy. Each reference is then replaced
// by the id the arena gives for it, stored in the same field as if it were a handle.
UnfixContextImpl* ItemUnfix(void* object, UnfixContextImpl* context) {
    auto* item = static_cast<Item*>(object);
    context->iterator->GetRefixCopyList().SaveCopy(item, sizeof(Item));
    item->next = Ref32<Item>::FromHandle(context->arena->RefToId(item->next));
    item->inside = Ref32<uint8_t>::FromHandle(context->arena->RefToId(item->inside));
    return context;
}
// Undoes ItemUnfix by restoring the saved bytes, so the live arena has its real references again
// and BM_ArenaSave can save the same arena on each iteration.
void ItemRefix(void* object, uint32_t, ArenaIterator* iterator) { iterator->GetRefixCopyList().Restore(object); }
// The loading counterpart of ItemUnfix. The fields hold ids at this point; Serialize takes each
// local by reference and rewrites it, and the results go back into the fields as handles.
bool ItemFixup(void* object, ArenaIterator* iterator) {
    auto* item = static_cast<Item*>(object);
    uint32_t next = item->next.GetHandle(), inside = item->inside.GetHandle();
    iterator->Serialize(next);
    iterator->Serialize(inside);
    item->next = Ref32<Item>::FromHandle(next);
    item->inside = Ref32<uint8_t>::FromHandle(inside);
    return true;
}

void Open() {
    // The static initializer runs its lambda once per process, however many arenas are built. The
    // registry buffer is static too, since the registry stays in use after Open returns.
    static bool opened = [] {
        alignas(16) static uint8_t registry[16384];
        qvArenaOpen(registry, sizeof registry, GetDefaultArenaIdMap());
        return RegisterArenaType(GetArenaTypeRegistry(), kTypeItem, ItemUnfix, ItemRefix, ItemFixup, nullptr);
    }();
    (void)opened;
}

bool Collect(const void* data, uint32_t size, uint32_t padding, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    // Padding goes in front of the data: a call with padding 4 and size 16 appends four zero
    // bytes, then the 16 data bytes.
    out->insert(out->end(), padding, 0);
    // The size test avoids pointer arithmetic on data when there is nothing to copy.
    if (size != 0) out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return true;
}

// Builds a ring of count items in a fresh arena and owns what that takes: the arena's memory and a
// block of reference handles.
struct BuiltArena {
    explicit BuiltArena(uint32_t count) {
        Open();
        const uint32_t types[] = {kTypeItem};
        WriteArenaSectionsBlock(sections, 0x7100, types, 1, nullptr, 0);
        const qv::ResourceDescriptor pool(count * sizeof(Item), 4);
        // The size request and Initialize must get the same count, section block and pool
        // descriptor, or the memory allocated would not match the layout built in it.
        const qv::ResourceDescriptor descriptor = Arena::GetResourceDescriptor(count, false, 0x7100, sections, pool);
        memory = qv::GetDefaultAllocator()->Allocate(descriptor, "bench arena");
        arena = Arena::Initialize(memory, count, false, 0x7100, sections, pool, nullptr);
        std::vector<Item*> items;
        for (uint32_t i = 0; i < count; ++i) {
            const qv::ResourceDescriptor d(sizeof(Item), 4);
            const qv::Resource r = arena->Allocate(d);
            // Clears both references before the object is added, so they hold no stray values
            // until the second loop links them.
            std::memset(r.GetMainMemory(), 0, sizeof(Item));
            arena->AddObject(r, kTypeItem, d);
            items.push_back(static_cast<Item*>(r.GetMainMemory()));
        }
        // Reserves one handle per item. These handles are needed because the inside references
        // point into the middle of an item, which has no arena entry of its own.
        insideRefs = qv::core::ref::RefTable::AcquireBlock(count, this);
        for (uint32_t i = 0; i < count; ++i) {
            // Linking waits until all items exist, since each refers to the one after it. The
            // modulo closes the ring: with 1000 items, item 999 refers to item 0.
            items[i]->next = Ref32<Item>::FromHandle(arena->GetEntryRef((i + 1) % count));
            qv::core::ref::RefTable::Set(insideRefs + i, reinterpret_cast<uint8_t*>(items[(i + 1) % count]) + 8);
            items[i]->inside = Ref32<uint8_t>::FromHandle(insideRefs + i);
        }
    }
    ~BuiltArena() {
        // The arena goes first, while the handles and the memory it uses are still valid.
        arena->Release();
        qv::core::ref::RefTable::ReleaseBlock(insideRefs);
        qv::GetDefaultAllocator()->Free(memory);
    }
    // The unfix pass must finish before the refix pass starts, and both share one iterator because
    // it carries the saved copies. The refix pass delivers the bytes to Collect.
    std::vector<uint8_t> Save() const {
        std::vector<uint8_t> out;
        ArenaIterator iterator;
        Arena::UnfixStart(arena, &iterator, 0);
        while (Arena::UnfixNext(&iterator)) {
        }
        Arena::RefixStart(&iterator, Collect, &out);
        while (Arena::RefixNext(&iterator)) {
        }
        return out;
    }
    alignas(4) uint8_t sections[256];
    qv::Resource memory;
    Arena* arena = nullptr;
    qv::core::ref::RefHandle insideRefs = 0;
};

void BM_ArenaSave(benchmark::State& state) {
    BuiltArena built(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(built.Save());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArenaSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ArenaLoad(benchmark::State& state) {
    std::vector<uint8_t> image;
    {
        BuiltArena built(static_cast<uint32_t>(state.range(0)));
        // Only the byte image survives this scope; the source arena is destroyed before the first
        // load.
        image = built.Save();
    }
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes become 128.
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(64, (image.size() + 63) / 64 * 64));
    static ArenaGroupStorage storage(16);
    for (auto _ : state) {
        // Loading changes the block in place, so each iteration needs a fresh copy of the image.
        // The copy is therefore part of the measured time.
        std::memcpy(block, image.data(), image.size());
        Arena* arena = Arena::InitializeFromMemoryDump(block, image.size(), nullptr, storage.GetGroup());
        benchmark::DoNotOptimize(arena);
        // A null result means the load failed and there is nothing to release. Otherwise the arena
        // must be released before the next iteration overwrites its block.
        if (arena != nullptr) arena->Release();
    }
    std::free(block);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArenaLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
