// Arena groups: the set of arenas in which an arena's external-arena ids are
// resolved, over an id map (a HashContainer of arena id -> Arena*) that the
// group does not own; and ArenaGroupStorage, a group that owns its map.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/arena/hash/hash_container.h"
#include "engine/core/memory/fnv_hash.h"

namespace qv::core::arena {

class Arena;

struct ArenaIdMapHashTraits {
    using Slot = qv::SeparateKeyAndDatumContained<uint32_t, Arena*>;
    static constexpr uint32_t BadKey() { return 0xFFFFFFFF; }
    static constexpr bool EqualTo(uint32_t a, uint32_t b) { return a == b; }
    static uint32_t Hash(uint32_t key) { return qv::QvHash32UInt32(key, qv::kFnv32OffsetBasis); }
    static constexpr Slot EmptySlot() { return Slot{BadKey(), nullptr}; }
    static constexpr bool IsEmpty(const Slot& slot) { return slot.key == BadKey(); }
};
using ArenaIdMapSlot = ArenaIdMapHashTraits::Slot;
using ArenaIdMap = qv::HashContainer<ArenaIdMapSlot, ArenaIdMapHashTraits>;
// The slot keeps a native pointer beside its 32-bit key.
constexpr uint32_t kArenaIdMapSlotSize = sizeof(ArenaIdMapSlot);
static_assert(kArenaIdMapSlotSize == 4 + sizeof(void*) + (sizeof(void*) == 8 ? 4 : 0));

class ArenaGroup {
  public:
    explicit ArenaGroup(ArenaIdMap* arenaIdMap);

    Arena* FindArena(uint32_t id) const;
    // False when the id is taken (reported) or the arena is in another group.
    bool AddArena(Arena* arena);
    bool RemoveArena(Arena* arena);
    bool DoAddArena(Arena* arena);
    bool DoRemoveArena(Arena* arena);

    ArenaIdMap* GetArenaIdMap() const { return m_ArenaIdMap; }

  private:
    friend class ArenaManagerData;
    friend bool qvArenaOpen(void* buf, size_t size, ArenaIdMap* arenaIdMap);
    ArenaGroup() = default;  // the module's default group, given its map by qvArenaOpen

    ArenaIdMap* m_ArenaIdMap = nullptr;
};

// A group with its own map of `capacity` slots, created with the module's
// null arena in its map (the null arena keeps its own group).
class ArenaGroupStorage {
  public:
    explicit ArenaGroupStorage(uint32_t capacity);
    ~ArenaGroupStorage();
    ArenaGroupStorage(const ArenaGroupStorage&) = delete;
    ArenaGroupStorage& operator=(const ArenaGroupStorage&) = delete;

    ArenaGroup* GetGroup() const { return m_group; }

  private:
    ArenaIdMapSlot* m_slots = nullptr;
    ArenaIdMap* m_map = nullptr;
    ArenaGroup* m_group = nullptr;
};

}  // namespace qv::core::arena
