// Display lists: each entry is its own block (so record pointers stay put
// while the list grows) and the list keeps an array of entry pointers in
// display order. New entries show at the end until the next DispListOrder.
// Every operation costs constant time (amortized) in what the list holds: a
// key index finds an entry, and a removal only empties its place in the
// display order, which closes up at the next read of that order.
#include "pellnet/displist.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/podvec.h"

struct DispListItemT {
    int32_t iKey;
    int32_t iPlace;  // its index in the display order
    // the record follows, aligned for any type
};

namespace {
constexpr size_t kRecordOffset = alignof(std::max_align_t);
static_assert(sizeof(DispListItemT) <= kRecordOffset);

void* RecordOf(DispListItemT* pItem) { return reinterpret_cast<uint8_t*>(pItem) + kRecordOffset; }
}  // namespace

struct HashNumT {
    DispListT* pList = nullptr;
};

namespace pellnet {

// Open addressing on the key, linear probing; removals leave a tombstone.
// Invariant: used + tombstones < capacity / 2 + 1, so a probe always ends.
class DispKeyIndex {
public:
    DispKeyIndex() = default;
    DispKeyIndex(const DispKeyIndex&) = delete;
    DispKeyIndex& operator=(const DispKeyIndex&) = delete;
    ~DispKeyIndex() { PellMemFree(m_pSlots); }

    DispListItemT* Find(int32_t iKey) const {
        if (!m_pSlots) return nullptr;
        for (uint32_t i = Home(iKey);; i = (i + 1) & m_uMask) {
            DispListItemT* item = m_pSlots[i];
            if (!item) return nullptr;
            if (item != Tombstone() && item->iKey == iKey) return item;
        }
    }
    // The key is not in the index yet.
    bool Insert(DispListItemT* pItem) {
        if (!Reserve(m_uUsed + 1)) return false;
        uint32_t i = Home(pItem->iKey);
        while (m_pSlots[i] && m_pSlots[i] != Tombstone()) i = (i + 1) & m_uMask;
        if (m_pSlots[i] == Tombstone()) --m_uTombstones;
        m_pSlots[i] = pItem;
        ++m_uUsed;
        return true;
    }
    void Remove(DispListItemT* pItem) {
        for (uint32_t i = Home(pItem->iKey);; i = (i + 1) & m_uMask) {
            if (!m_pSlots[i]) return;
            if (m_pSlots[i] != pItem) continue;
            m_pSlots[i] = Tombstone();
            --m_uUsed;
            ++m_uTombstones;
            return;
        }
    }
    void Clear() {
        if (m_pSlots) memset(static_cast<void*>(m_pSlots), 0, sizeof(DispListItemT*) * (size_t(m_uMask) + 1));
        m_uUsed = m_uTombstones = 0;
    }

private:
    static DispListItemT* Tombstone() { return reinterpret_cast<DispListItemT*>(alignof(std::max_align_t)); }
    uint32_t Home(int32_t iKey) const { return (uint32_t(iKey) * 2654435761u) & m_uMask; }
    bool Reserve(uint32_t uCount) {
        const uint32_t capacity = m_pSlots ? m_uMask + 1 : 0;
        if ((uCount + m_uTombstones) * 2 < capacity) return true;
        uint32_t grown = 16;
        while (grown <= uCount * 4) grown *= 2;
        auto* slots = static_cast<DispListItemT**>(PellMemAlloc(sizeof(DispListItemT*) * grown));
        if (!slots) return false;
        memset(static_cast<void*>(slots), 0, sizeof(DispListItemT*) * grown);
        DispListItemT** old = m_pSlots;
        m_pSlots = slots;
        m_uMask = grown - 1;
        m_uUsed = m_uTombstones = 0;
        for (uint32_t i = 0; i < capacity; ++i)
            if (old[i] && old[i] != Tombstone()) Insert(old[i]);
        PellMemFree(old);
        return true;
    }

    DispListItemT** m_pSlots = nullptr;
    uint32_t m_uMask = 0;
    uint32_t m_uUsed = 0;
    uint32_t m_uTombstones = 0;
};

}  // namespace pellnet

struct DispListT {
    HashNumT Hash;
    int32_t iRecordSize = 0;
    // Display order; a removed entry leaves a null place until Compact.
    pellnet::PodVec<DispListItemT*> items;
    int32_t iHoles = 0;
    pellnet::DispKeyIndex index;
    void* pRule = nullptr;
    int32_t bAscending = 1;
    DispListCompareT* pCompare = nullptr;
};

namespace {

// Closes up the places of removed entries, keeping the order of the rest.
void Compact(DispListT* pList) {
    if (pList->iHoles == 0) return;
    int32_t kept = 0;
    for (int32_t i = 0; i < pList->items.Size(); ++i) {
        DispListItemT* item = pList->items[i];
        if (!item) continue;
        item->iPlace = kept;
        pList->items[kept++] = item;
    }
    while (pList->items.Size() > kept) pList->items.Erase(pList->items.Size() - 1);
    pList->iHoles = 0;
}

}  // namespace

extern "C" DispListT* DispListCreate(int32_t iRecordSize) {
    if (iRecordSize < 0) return nullptr;
    void* memory = PellMemAlloc(sizeof(DispListT));
    if (!memory) return nullptr;
    auto* list = new (memory) DispListT;
    list->Hash.pList = list;
    list->iRecordSize = iRecordSize;
    return list;
}

extern "C" void DispListDestroy(DispListT* pList) {
    if (!pList) return;
    DispListClear(pList);
    pList->~DispListT();
    PellMemFree(pList);
}

extern "C" void DispListClear(DispListT* pList) {
    if (!pList) return;
    for (int32_t i = 0; i < pList->items.Size(); ++i) PellMemFree(pList->items[i]);
    pList->items.Clear();
    pList->iHoles = 0;
    pList->index.Clear();
}

extern "C" DispListItemT* DispListFind(DispListT* pList, int32_t iKey) {
    return pList ? pList->index.Find(iKey) : nullptr;
}

extern "C" DispListItemT* DispListSet(DispListT* pList, int32_t iKey, const void* pRecord) {
    if (!pList || !pRecord) return nullptr;
    DispListItemT* item = DispListFind(pList, iKey);
    if (!item) {
        item = static_cast<DispListItemT*>(PellMemAlloc(kRecordOffset + size_t(pList->iRecordSize)));
        if (!item) return nullptr;
        item->iKey = iKey;
        item->iPlace = pList->items.Size();
        if (!pList->items.Push(item)) {
            PellMemFree(item);
            return nullptr;
        }
        if (!pList->index.Insert(item)) {
            pList->items.Erase(pList->items.Size() - 1);
            PellMemFree(item);
            return nullptr;
        }
    }
    memcpy(RecordOf(item), pRecord, size_t(pList->iRecordSize));
    return item;
}

extern "C" int32_t DispListDel(DispListT* pList, int32_t iKey) {
    DispListItemT* item = DispListFind(pList, iKey);
    if (!item) return 0;
    pList->index.Remove(item);
    pList->items[item->iPlace] = nullptr;
    ++pList->iHoles;
    PellMemFree(item);
    return 1;
}

extern "C" void* DispListGet(DispListT*, DispListItemT* pItem) { return pItem ? RecordOf(pItem) : nullptr; }

extern "C" void DispListSort(DispListT* pList, void* pRule, int32_t bAscending, DispListCompareT* pCompare) {
    if (!pList) return;
    pList->pRule = pRule;
    pList->bAscending = bAscending;
    pList->pCompare = pCompare;
}

extern "C" int32_t DispListOrder(DispListT* pList) {
    if (!pList) return 0;
    Compact(pList);
    if (pList->pCompare && pList->items.Size() > 1) {
        DispListItemT** first = &pList->items[0];
        std::stable_sort(first, first + pList->items.Size(), [pList](DispListItemT* a, DispListItemT* b) {
            return pList->pCompare(pList->pRule, pList->bAscending, RecordOf(a), RecordOf(b)) < 0;
        });
        for (int32_t i = 0; i < pList->items.Size(); ++i) pList->items[i]->iPlace = i;
    }
    return pList->items.Size();
}

extern "C" int32_t DispListShown(DispListT* pList) { return pList ? pList->items.Size() - pList->iHoles : 0; }

extern "C" void* DispListIndex(DispListT* pList, int32_t iIndex) {
    if (!pList) return nullptr;
    Compact(pList);
    if (iIndex < 0 || iIndex >= pList->items.Size()) return nullptr;
    return RecordOf(pList->items[iIndex]);
}

extern "C" HashNumT* DispListHash(DispListT* pList) { return pList ? &pList->Hash : nullptr; }

extern "C" DispListItemT* HashNumFind(HashNumT* pHash, int32_t iKey) {
    return pHash ? DispListFind(pHash->pList, iKey) : nullptr;
}
