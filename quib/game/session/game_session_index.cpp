// The games by identifier; see game_session_index.h.
#include "quib/game/session/game_session_index.h"

#include <cstring>

#include "quib/core/base/memory_strategy.h"

namespace Quib {
namespace {

// Maps a game's identifier to its summary in a hash table kept at most half used, tombstones
// included. Lookups, inserts and removals go through Probe, which starts at the mixed hash and
// steps one slot at a time. Set calls Reserve first, because Probe ends only at the identifier
// itself or at an empty slot. The table is allocated by the first Set, so Find and Remove check
// for null before probing.
uint32_t Hash(int32_t id) {
    uint32_t h = static_cast<uint32_t>(id);
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    return h ^ (h >> 16);
}

}  // namespace

GameSessionIndex::~GameSessionIndex() {
    if (m_pSlots != nullptr) m_pMemory->MemoryDeallocate(m_pSlots);
}

uint32_t GameSessionIndex::Probe(int32_t id) const {
    uint32_t free = UINT32_MAX;
    for (uint32_t i = Hash(id) & m_uMask;; i = (i + 1) & m_uMask) {
        const Slot& slot = m_pSlots[i];
        // An earlier tombstone is preferred so that an insert reuses it, but only an empty slot
        // proves that the identifier is not filed further along.
        if (slot.eState == Slot::kEmpty) return free != UINT32_MAX ? free : i;
        if (slot.eState == Slot::kTombstone) {
            if (free == UINT32_MAX) free = i;
        } else if (slot.iId == id) {
            return i;
        }
    }
}

GameSessionSummaryConcrete* GameSessionIndex::Find(int32_t id) const {
    if (m_pSlots == nullptr) return nullptr;
    const Slot& slot = m_pSlots[Probe(id)];
    return slot.eState == Slot::kUsed && slot.iId == id ? slot.pSummary : nullptr;
}

bool GameSessionIndex::Reserve(uint32_t count) {
    const uint32_t capacity = m_pSlots != nullptr ? m_uMask + 1 : 0;
    if (m_pSlots != nullptr && (count + m_uTombstones) * 2 <= capacity) return true;
    // With 16 slots and no tombstones, count 9 fails the test above (18 > 16), and the loop goes
    // past 32 to 64, since 9 * 4 is 36.
    uint32_t size = 16;
    while (size < count * 4) size *= 2;
    auto* slots = static_cast<Slot*>(m_pMemory->MemoryAllocate(size * sizeof(Slot), __FILE__, __LINE__, 0));
    if (slots == nullptr) return false;
    memset(slots, 0, size * sizeof(Slot));
    Slot* old = m_pSlots;
    // Installed before the copy loop, because Probe reads m_pSlots and m_uMask.
    m_pSlots = slots;
    m_uMask = size - 1;
    m_uTombstones = 0;
    for (uint32_t i = 0; i < capacity; ++i)
        if (old[i].eState == Slot::kUsed) m_pSlots[Probe(old[i].iId)] = old[i];
    if (old != nullptr) m_pMemory->MemoryDeallocate(old);
    return true;
}

bool GameSessionIndex::Set(int32_t id, GameSessionSummaryConcrete* summary) {
    if (!Reserve(m_uUsed + 1)) return false;
    Slot& slot = m_pSlots[Probe(id)];
    if (slot.eState != Slot::kUsed) {
        if (slot.eState == Slot::kTombstone) --m_uTombstones;
        ++m_uUsed;
    }
    slot = Slot{Slot::kUsed, id, summary};
    return true;
}

void GameSessionIndex::Remove(int32_t id, const GameSessionSummaryConcrete* summary) {
    if (m_pSlots == nullptr) return;
    Slot& slot = m_pSlots[Probe(id)];
    if (slot.eState != Slot::kUsed || slot.iId != id || slot.pSummary != summary) return;
    // Marking the slot empty instead would cut the probe path to identifiers stored beyond it.
    slot.eState = Slot::kTombstone;
    slot.pSummary = nullptr;
    --m_uUsed;
    ++m_uTombstones;
}

}  // namespace Quib
