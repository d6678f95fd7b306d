// The process-wide arena module: the type registry, the default group and
// the null arena, opened once by qvArenaOpen and closed by qvArenaClose.
// Closing cannot be undone within the process: the open flag stays set, so
// a later qvArenaOpen has no effect. No operation takes a lock; the module
// is opened and closed on the thread that starts and stops the engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/registry/arena_type_registry.h"

namespace qv::core::arena {

// The null arena's holder: its record, its sections block (no own types, no
// external arenas) and its one dictionary entry. All three keep their stored
// sizes in memory, so the holder is 312 bytes on every target.
struct qv_NullArenaHolderType {
    static constexpr uint32_t kSectionsOffset = kArenaRecordSize;
    static constexpr uint32_t kEntryOffset = kArenaRecordSize + 136;
    alignas(8) uint8_t bytes[kArenaRecordSize + 136 + kDictEntrySize];
};
static_assert(sizeof(qv_NullArenaHolderType) == 312);

class ArenaManagerData {
  public:
    qv_ArenaTypeRegistry* GetRegistry() const { return m_registry; }
    ArenaGroup& GetDefaultGroup() { return m_defaultGroup; }
    ArenaIdMap* GetArenaIdMap() const { return m_defaultGroup.m_ArenaIdMap; }
    Arena* GetNullArena() const { return m_nullArena; }
    bool IsOpen() const { return m_open; }

  private:
    friend bool qvArenaOpen(void* buf, size_t size, ArenaIdMap* arenaIdMap);
    friend void qvArenaClose();

    qv_ArenaTypeRegistry* m_registry = nullptr;
    ArenaGroup m_defaultGroup;
    qv_NullArenaHolderType m_nullArenaHolder = {};
    Arena* m_nullArena = nullptr;
    bool m_open = false;
};

struct ArenaManager {
    ArenaManagerData& Data() const;
};

// `buf` of `size` bytes holds the type registry; `arenaIdMap` serves the
// default group. False when refused or already open.
bool qvArenaOpen(void* buf, size_t size, ArenaIdMap* arenaIdMap);
void qvArenaClose();

Arena* qv_FindArena(uint32_t id);
bool qv_AddArena(Arena* arena);
bool qv_RemoveArena(Arena* arena);
uint32_t qv_GetNumArenas();
// Writes at most `capacity` arena pointers of the default group and returns
// how many it wrote; more arenas than room is reported.
uint32_t qv_CopyArenaPtrs(Arena** out, uint32_t capacity);

ArenaGroup* GetDefaultArenaGroup();
// A map of 1024 slots built on first call, for callers without their own.
ArenaIdMap* GetDefaultArenaIdMap();
constexpr uint32_t kDefaultArenaIdMapSlots = 1024;

uint32_t GetNumRegisteredTypes();
// Writes at most `capacity` registered ids in registration order; returns
// how many it wrote.
uint32_t CopyRegisteredTypeIds(uint32_t* out, uint32_t capacity);

// The module's registry, or null before qvArenaOpen.
qv_ArenaTypeRegistry* GetArenaTypeRegistry();

}  // namespace qv::core::arena
