// The arena module: open, close, the null arena and the default group.
#include "engine/arena/core/arena_manager.h"

#include <initializer_list>

#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_passes.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/core/debug/assert.h"

namespace qv::core::arena {

ArenaManagerData& ArenaManager::Data() const {
    // ArenaManager has no members of its own, so every temporary ArenaManager reaches this one
    // instance, which is built on the first call.
    static ArenaManagerData sData;
    return sData;
}

qv_ArenaTypeRegistry* GetArenaTypeRegistry() { return ArenaManager().Data().GetRegistry(); }

// Order matters here: the registry comes first because the type registrations need it, and the id
// map must be in the default group before the null arena is initialized with that group. The open
// flag is set last, after the null arena exists.
bool qvArenaOpen(void* buf, size_t size, ArenaIdMap* arenaIdMap) {
    QV_ASSERT(buf);
    QV_ASSERT(arenaIdMap);
    if (buf == nullptr || arenaIdMap == nullptr) return false;
    ArenaManagerData& data = ArenaManager().Data();
    if (data.m_open) return false;

    qv_ArenaTypeRegistry* registry = qv_ArenaTypeRegistry::Open(buf, size);
    if (registry == nullptr) return false;
    data.m_registry = registry;
    data.m_defaultGroup.m_ArenaIdMap = arenaIdMap;

    bool registered = true;
    // The results are gathered with &=, which does not short-circuit, so one refused type does not
    // keep the later ones from being registered.
    for (uint32_t typeId : std::initializer_list<uint32_t>{QVOBJECTTYPE_NULL, QVOBJECTTYPE_NA, QVOBJECTTYPE_RAW, 0x10030u, 0x10031u, 0x10032u})
        registered &= RegisterArenaType(registry, typeId, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
                                        qv_PassThroughFixupCB, nullptr);
    registered &= ArenaRegisterCoreSectionTypes(registry);
    QV_ASSERT_MSG(registered, "The arena module's own types do not fit the type registry");

    uint8_t* holder = data.m_nullArenaHolder.bytes;
    uint8_t* sections = holder + qv_NullArenaHolderType::kSectionsOffset;
    // The sections block is written before the arena is initialized over it, with no own types and
    // no external arenas, which is what fits the fixed space in the holder.
    WriteArenaSectionsBlock(sections, QVARENA_ARENA_ID_NULL, nullptr, 0, nullptr, 0);
    const qv::ResourceDescriptor pool(0, 1);
    // The holder is a fixed array, so this checks that an arena with one entry and an empty pool
    // fits it.
    QV_ASSERT(sizeof(qv_NullArenaHolderType) >=
              Arena::GetResourceDescriptor(1, false, QVARENA_ARENA_ID_NULL, sections, pool).GetSize());
    Arena* nullArena = Arena::Initialize(qv::Resource(holder), 1, false, QVARENA_ARENA_ID_NULL, sections, pool,
                                         &data.m_defaultGroup);
    if (nullArena == nullptr) return false;
    // The null arena is its own null slot.
    nullArena->GetNative()->slots[kArenaSlotNull] = {nullArena, nullArena->GetDict()};
    nullArena->AddObject(qv::Resource(), QVOBJECTTYPE_NULL, qv::ResourceDescriptor());
    // The constant entry offset assumes that the dictionary directly follows the record and the
    // 136-byte sections block; this checks that the initialized arena agrees.
    QV_ASSERT(reinterpret_cast<uint8_t*>(nullArena->GetDict()) == holder + qv_NullArenaHolderType::kEntryOffset);
    data.m_nullArena = nullArena;
    data.m_open = true;
    return true;
}

// Releases the null arena, then empties the id map of whatever is still registered. Because the
// open flag stays set, clearing the null arena pointer is what makes a second close return early.
void qvArenaClose() {
    ArenaManagerData& data = ArenaManager().Data();
    if (!data.m_open || data.m_nullArena == nullptr) return;
    data.m_nullArena->Release();
    data.m_nullArena = nullptr;
    ArenaIdMap* map = data.GetArenaIdMap();
    QV_ASSERT(map);
    if (map == nullptr) return;
    // Removal shifts slots, so each forgotten arena is taken from a fresh scan.
    for (ArenaIdMap::Iterator it = map->Begin(); !(it == map->End()); it = map->Begin()) {
        Arena* arena = it->datum;
        QV_PRINT(nullptr, "Arena 0x%x not released before the shutdown of the arena module.", it->key);
        // An arena is taken out through its group only if that group is the default one; a null
        // datum or an arena of another group fails the test.
        const bool removed = arena != nullptr && arena->GetArenaGroup() == &data.m_defaultGroup &&
                             data.m_defaultGroup.RemoveArena(arena);
        // Erasing the entry directly guarantees progress: the loop restarts at Begin, so an entry
        // left in place would be visited forever.
        if (!removed) map->Remove(it);
    }
    map->Clear();
}

Arena* qv_FindArena(uint32_t id) { return ArenaManager().Data().GetDefaultGroup().FindArena(id); }
bool qv_AddArena(Arena* arena) { return ArenaManager().Data().GetDefaultGroup().AddArena(arena); }
bool qv_RemoveArena(Arena* arena) { return ArenaManager().Data().GetDefaultGroup().RemoveArena(arena); }

uint32_t qv_GetNumArenas() {
    ArenaIdMap* map = ArenaManager().Data().GetArenaIdMap();
    QV_ASSERT(ArenaManager().Data().GetArenaIdMap());
    return map != nullptr ? map->Size() : 0;
}

// The loop is bounded by capacity as well as by the map, so the array is not overrun even if
// execution continues after the assert. With 5 arenas and a capacity of 3, three pointers are
// written and 3 is returned.
uint32_t qv_CopyArenaPtrs(Arena** out, uint32_t capacity) {
    ArenaIdMap* map = ArenaManager().Data().GetArenaIdMap();
    QV_ASSERT(ArenaManager().Data().GetArenaIdMap());
    if (map == nullptr || out == nullptr) return 0;
    QV_ASSERT_MSG(map->Size() <= capacity, "%u arenas do not fit an array of %u", map->Size(), capacity);
    uint32_t written = 0;
    for (ArenaIdMap::Iterator it = map->Begin(); !(it == map->End()) && written < capacity; ++it)
        out[written++] = it->datum;
    return written;
}

ArenaGroup* GetDefaultArenaGroup() { return &ArenaManager().Data().GetDefaultGroup(); }

ArenaIdMap* GetDefaultArenaIdMap() {
    // The map works on this storage, so the array is static like the map and is declared before
    // it.
    static ArenaIdMapSlot sSlots[kDefaultArenaIdMapSlots];
    static ArenaIdMap sMap(ArenaIdMap::Buffer(sSlots, kDefaultArenaIdMapSlots));
    return &sMap;
}

uint32_t GetNumRegisteredTypes() {
    const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    return registry != nullptr ? registry->Size() : 0;
}

uint32_t CopyRegisteredTypeIds(uint32_t* out, uint32_t capacity) {
    const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    if (registry == nullptr || out == nullptr) return 0;
    QV_ASSERT_MSG(registry->Size() <= capacity, "%u type ids do not fit an array of %u", registry->Size(), capacity);
    // The index doubles as the count, and both limits apply: the registry's size and the caller's
    // capacity.
    uint32_t written = 0;
    for (; written < registry->Size() && written < capacity; ++written) out[written] = registry->Record(written)->typeId;
    return written;
}

}  // namespace qv::core::arena
