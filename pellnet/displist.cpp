// Display lists: each entry is its own block (so record pointers stay put
// while the list grows) and the list keeps an array of entry pointers in
// display order. New entries show at the end until the next DispListOrder.
#include "pellnet/displist.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/podvec.h"

struct DispListItemT {
    int32_t iKey;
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

struct DispListT {
    HashNumT Hash;
    int32_t iRecordSize = 0;
    pellnet::PodVec<DispListItemT*> items;  // display order
    void* pRule = nullptr;
    int32_t bAscending = 1;
    DispListCompareT* pCompare = nullptr;
};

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
    for (int32_t i = 0; i < pList->items.Size(); ++i) PellMemFree(pList->items[i]);
    pList->~DispListT();
    PellMemFree(pList);
}

extern "C" DispListItemT* DispListFind(DispListT* pList, int32_t iKey) {
    if (!pList) return nullptr;
    for (int32_t i = 0; i < pList->items.Size(); ++i)
        if (pList->items[i]->iKey == iKey) return pList->items[i];
    return nullptr;
}

extern "C" DispListItemT* DispListSet(DispListT* pList, int32_t iKey, const void* pRecord) {
    if (!pList || !pRecord) return nullptr;
    DispListItemT* item = DispListFind(pList, iKey);
    if (!item) {
        item = static_cast<DispListItemT*>(PellMemAlloc(kRecordOffset + size_t(pList->iRecordSize)));
        if (!item) return nullptr;
        item->iKey = iKey;
        if (!pList->items.Push(item)) {
            PellMemFree(item);
            return nullptr;
        }
    }
    memcpy(RecordOf(item), pRecord, size_t(pList->iRecordSize));
    return item;
}

extern "C" int32_t DispListDel(DispListT* pList, int32_t iKey) {
    if (!pList) return 0;
    for (int32_t i = 0; i < pList->items.Size(); ++i) {
        if (pList->items[i]->iKey == iKey) {
            PellMemFree(pList->items[i]);
            pList->items.Erase(i);
            return 1;
        }
    }
    return 0;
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
    if (pList->pCompare && pList->items.Size() > 1) {
        DispListItemT** first = &pList->items[0];
        std::stable_sort(first, first + pList->items.Size(), [pList](DispListItemT* a, DispListItemT* b) {
            return pList->pCompare(pList->pRule, pList->bAscending, RecordOf(a), RecordOf(b)) < 0;
        });
    }
    return pList->items.Size();
}

extern "C" int32_t DispListShown(DispListT* pList) { return pList ? pList->items.Size() : 0; }

extern "C" void* DispListIndex(DispListT* pList, int32_t iIndex) {
    if (!pList || iIndex < 0 || iIndex >= pList->items.Size()) return nullptr;
    return RecordOf(pList->items[iIndex]);
}

extern "C" HashNumT* DispListHash(DispListT* pList) { return pList ? &pList->Hash : nullptr; }

extern "C" DispListItemT* HashNumFind(HashNumT* pHash, int32_t iKey) {
    return pHash ? DispListFind(pHash->pList, iKey) : nullptr;
}
