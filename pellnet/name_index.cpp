// The lobby's index of user names; see name_index.h.
#include "pellnet/name_index.h"

#include <cstring>

#include "pellnet/memgroup.h"

namespace pellnet {
namespace {

// Bytes past the name stay zero, so whole arrays can be compared with memcmp; "Bob" and "BOB" both
// give "bob" and zeros.
void Fold(const char* pName, char* pOut) {
    memset(pOut, 0, LOBBYUSER_PERSONA_LEN);
    for (int i = 0; i < LOBBYUSER_PERSONA_LEN - 1 && pName[i]; ++i) {
        const char c = pName[i];
        pOut[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
}

uint32_t HashOf(const char* pFolded) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (int i = 0; i < LOBBYUSER_PERSONA_LEN && pFolded[i]; ++i) hash = (hash ^ uint8_t(pFolded[i])) * 16777619u;
    return hash;
}

}  // namespace

NameIndex::~NameIndex() { PellMemFree(m_pSlots); }

// Needs a table with at least one empty slot, since only that or a match ends the loop; Reserve
// keeps it so.
uint32_t NameIndex::Probe(const char* pFolded) const {
    // One past the last index, so it doubles as "none met yet".
    uint32_t spare = m_uMask + 1;  // the first tombstone met, where a new name goes
    for (uint32_t i = HashOf(pFolded) & m_uMask;; i = (i + 1) & m_uMask) {
        const Slot& slot = m_pSlots[i];
        if (slot.eState == Slot::kEmpty) return spare <= m_uMask ? spare : i;
        if (slot.eState == Slot::kTombstone) {
            // The search goes on past a tombstone, because the name may still sit further along
            // the run.
            if (spare > m_uMask) spare = i;
        } else if (memcmp(slot.strName, pFolded, LOBBYUSER_PERSONA_LEN) == 0) {
            return i;
        }
    }
}

int32_t NameIndex::Find(const char* pName) const {
    // A name too long for a record names nobody the index holds.
    if (!m_pSlots || !pName || !pName[0] || strnlen(pName, LOBBYUSER_PERSONA_LEN) >= LOBBYUSER_PERSONA_LEN) return 0;
    char folded[LOBBYUSER_PERSONA_LEN];
    Fold(pName, folded);
    const Slot& slot = m_pSlots[Probe(folded)];
    // The state is tested first: a removed slot keeps its old name and id, and Probe may return
    // it.
    return slot.eState == Slot::kUsed && memcmp(slot.strName, folded, sizeof(folded)) == 0 ? slot.iId : 0;
}

bool NameIndex::Set(const char* pName, int32_t iId) {
    if (!pName || !pName[0]) return true;
    // Comes before the probe, as it may replace the table; it counts one more name even when this
    // one is already held.
    if (!Reserve(m_uUsed + 1)) return false;
    char folded[LOBBYUSER_PERSONA_LEN];
    Fold(pName, folded);
    Slot& slot = m_pSlots[Probe(folded)];
    if (slot.eState != Slot::kUsed) {
        if (slot.eState == Slot::kTombstone) --m_uTombstones;
        slot.eState = Slot::kUsed;
        memcpy(slot.strName, folded, sizeof(folded));
        ++m_uUsed;
    }
    slot.iId = iId;
    return true;
}

void NameIndex::Remove(const char* pName) {
    if (!m_pSlots || !pName || !pName[0]) return;
    char folded[LOBBYUSER_PERSONA_LEN];
    Fold(pName, folded);
    Slot& slot = m_pSlots[Probe(folded)];
    if (slot.eState != Slot::kUsed || memcmp(slot.strName, folded, sizeof(folded)) != 0) return;
    // Marking it empty would end later probes here and hide names stored beyond it.
    slot.eState = Slot::kTombstone;
    --m_uUsed;
    ++m_uTombstones;
}

void NameIndex::Clear() {
    // Zero bytes read as kEmpty; the capacity is kept for reuse.
    if (m_pSlots) memset(static_cast<void*>(m_pSlots), 0, sizeof(Slot) * (size_t(m_uMask) + 1));
    m_uUsed = m_uTombstones = 0;
}

bool NameIndex::Reserve(uint32_t uCount) {
    const uint32_t capacity = m_pSlots ? m_uMask + 1 : 0;
    if ((uCount + m_uTombstones) * 2 < capacity) return true;
    // Sizes stay powers of two so that the mask works. With 16 slots and no tombstones, the eighth
    // name fails the test above (8 * 2 is not below 16) and gives 64 slots. Many tombstones and
    // few names can give a smaller table.
    uint32_t grown = 16;
    while (grown <= uCount * 4) grown *= 2;
    auto* slots = static_cast<Slot*>(PellMemAlloc(sizeof(Slot) * grown));
    // The old table is still in place and intact here.
    if (!slots) return false;
    memset(static_cast<void*>(slots), 0, sizeof(Slot) * grown);
    Slot* old = m_pSlots;
    // Switched before the loop, because Probe reads these members.
    m_pSlots = slots;
    m_uMask = grown - 1;
    m_uUsed = m_uTombstones = 0;
    for (uint32_t i = 0; i < capacity; ++i) {
        if (old[i].eState != Slot::kUsed) continue;
        Slot& slot = m_pSlots[Probe(old[i].strName)];
        slot = old[i];
        ++m_uUsed;
    }
    PellMemFree(old);
    return true;
}

}  // namespace pellnet
