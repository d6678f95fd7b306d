// Arena groups over their id maps.
#include "engine/arena/core/arena_group.h"

#include <new>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::arena {

// Maps arena ids to arenas through a hash map that the group only borrows, and keeps each added
// arena's back pointer in step with that map. The Do variants change the map alone; AddArena and
// RemoveArena wrap them and touch the back pointer only once the map change has succeeded.
// ArenaGroupStorage allocates slots, map and group together and enters the null arena through the
// Do variant, which leaves that arena's own group pointer untouched.
ArenaGroup::ArenaGroup(ArenaIdMap* arenaIdMap) : m_ArenaIdMap(arenaIdMap) { QV_ASSERT(arenaIdMap); }

Arena* ArenaGroup::FindArena(uint32_t id) const {
    if (m_ArenaIdMap == nullptr) return nullptr;
    const ArenaIdMap::Iterator it = m_ArenaIdMap->Find(id);
    return it == m_ArenaIdMap->End() ? nullptr : it->datum;
}

bool ArenaGroup::DoAddArena(Arena* arena) {
    if (m_ArenaIdMap == nullptr) {
        QV_FAIL_MSG("arenaIdMap");
        return false;
    }
    const uint32_t id = arena->GetArenaId();
    // The lookup comes before the insert so that a taken id keeps its arena: with A stored under
    // id 5, adding B with id 5 prints the id and returns false, and A stays mapped.
    const Arena* oldArena = FindArena(id);
    if (oldArena != nullptr) {
        if (oldArena == arena)
            QV_PRINT(nullptr, "Arena already in the ArenaGroup.");
        else
            QV_PRINT(nullptr, "ArenaId 0x%x already in use.", id);
        QV_ASSERT(!oldArena);
        return false;
    }
    return m_ArenaIdMap->Insert(id, arena);
}

bool ArenaGroup::AddArena(Arena* arena) {
    if (arena->GetArenaGroup() != nullptr) {
        QV_FAIL_MSG("Arena %x already has an ArenaGroup", arena->GetArenaId());
        return false;
    }
    if (!DoAddArena(arena)) return false;
    arena->SetArenaGroup(this);
    return true;
}

bool ArenaGroup::DoRemoveArena(Arena* arena) {
    if (m_ArenaIdMap == nullptr) return false;
    const ArenaIdMap::Iterator it = m_ArenaIdMap->Find(arena->GetArenaId());
    if (it == m_ArenaIdMap->End()) {
        QV_FAIL_MSG("Arena %x is not in the ArenaGroup", arena->GetArenaId());
        return false;
    }
    m_ArenaIdMap->Remove(it);
    return true;
}

bool ArenaGroup::RemoveArena(Arena* arena) {
    if (!DoRemoveArena(arena)) return false;
    QV_ASSERT_MSG(arena->GetArenaGroup() == this, "Arena %x is not in the correct ArenaGroup", arena->GetArenaId());
    arena->SetArenaGroup(nullptr);
    return true;
}

ArenaGroupStorage::ArenaGroupStorage(uint32_t capacity) {
    qv::IResourceAllocator* allocator = qv::GetDefaultAllocator();
    // A capacity of 0 still allocates one slot, so a null pointer below means a failed allocation;
    // the map is told the requested capacity.
    m_slots = static_cast<ArenaIdMapSlot*>(
        allocator->Alloc(sizeof(ArenaIdMapSlot) * (capacity == 0 ? 1 : capacity), "ArenaGroupStorage slots", 0,
                         alignof(ArenaIdMapSlot)));
    void* map = allocator->Alloc(sizeof(ArenaIdMap), "ArenaGroupStorage map", 0, alignof(ArenaIdMap));
    void* group = allocator->Alloc(sizeof(ArenaGroup), "ArenaGroupStorage group", 0, alignof(ArenaGroup));
    if (m_slots == nullptr || map == nullptr || group == nullptr) {
        QV_FAIL_MSG("ArenaGroupStorage could not allocate a map of %u slots", capacity);
        if (m_slots != nullptr) allocator->Free(m_slots);
        if (map != nullptr) allocator->Free(map);
        if (group != nullptr) allocator->Free(group);
        // m_map and m_group still hold their null defaults here, so GetGroup returns null and the
        // destructor leaves at its first test.
        m_slots = nullptr;
        return;
    }
    m_map = new (map) ArenaIdMap(ArenaIdMap::Buffer(m_slots, capacity));
    m_group = new (group) ArenaGroup(m_map);
    if (Arena* nullArena = ArenaManager().Data().GetNullArena()) m_group->DoAddArena(nullArena);
}

ArenaGroupStorage::~ArenaGroupStorage() {
    if (m_group == nullptr) return;
    // The map may hold no null arena, or another arena under its id, so the pointer is compared
    // before removal; DoRemoveArena would report a missing id as a failure.
    if (Arena* nullArena = ArenaManager().Data().GetNullArena())
        if (m_group->FindArena(nullArena->GetArenaId()) == nullArena) m_group->DoRemoveArena(nullArena);
    qv::IResourceAllocator* allocator = qv::GetDefaultAllocator();
    // Both objects were made by placement new, so their destructors are called by hand before
    // their memory is freed.
    m_group->~ArenaGroup();
    m_map->~HashContainer();
    allocator->Free(m_group);
    allocator->Free(m_map);
    allocator->Free(m_slots);
}

}  // namespace qv::core::arena
