/*
 * Keeps script values in a flat array of pointers where null marks a free slot, so occupied slots
 * may have holes between them. Create must give the set slots before Add can store anything; Add
 * then grows a full array and takes a reference, which Remove or Destroy gives back. Lookups share
 * FindSlot, and the element count tells FindSlot and Destroy when they may stop early.
 */
#include "kiv/movie/containers/kiv_value_set.h"

#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_value.h"

bool KivValueSet::Create(uint16_t capacity) {
    // The old elements go first, so a refused allocation leaves an empty set, not the former one.
    Destroy();
    if (capacity == 0) return true;
    const size_t bytes = sizeof(KivValue*) * capacity;
    maElements = static_cast<KivValue**>(KivAllocateSized(bytes));
    if (maElements == nullptr) return false;
    std::memset(maElements, 0, bytes);
    mnMaxElements = capacity;
    return true;
}

void KivValueSet::Destroy() {
    uint16_t released = 0;
    for (uint16_t i = 0; i < mnMaxElements && released < mnElements; ++i) {
        if (maElements[i] == nullptr) continue;
        KivValue* value = maElements[i];
        // The slot is emptied before Release, which may free the value, so the array does not keep
        // a dead pointer.
        maElements[i] = nullptr;
        ++released;
        value->Release();
    }
    if (maElements != nullptr) KivFreeSized(maElements);
    maElements = nullptr;
    mnElements = 0;
    mnMaxElements = 0;
    mbReportedFull = false;
}

bool KivValueSet::Grow() {
    if (mnMaxElements == 0 || mnMaxElements >= kMostSlots) return false;
    // 8 slots become 16, but 40000 become 65535, since twice that would not fit 16 bits.
    const uint16_t capacity = static_cast<uint16_t>(mnMaxElements > kMostSlots / 2 ? kMostSlots : mnMaxElements * 2);
    const size_t bytes = sizeof(KivValue*) * capacity;
    auto* grown = static_cast<KivValue**>(KivAllocateSized(bytes));
    if (grown == nullptr) return false;
    std::memset(grown, 0, bytes);
    // The references move with the pointers, so no counts change.
    std::memcpy(grown, maElements, sizeof(KivValue*) * mnMaxElements);
    KivFreeSized(maElements);
    maElements = grown;
    mnMaxElements = capacity;
    return true;
}

bool KivValueSet::Add(KivValue* value) {
    if (value == nullptr) return false;
    if (mnElements >= mnMaxElements && !Grow()) {
        // A set made without slots takes nothing; one at its most says so once.
        if (mnMaxElements != 0 && !mbReportedFull) {
            mbReportedFull = true;
            KIV_ASSERT_AS(mnElements < mnMaxElements, "mnElements < mnMaxElements");
        }
        return false;
    }
    const bool present = Contains(value);
    KIV_ASSERT_AS(!present, "maElements[i] != element");
    if (present) return false;
    ++mnElements;
    for (uint16_t k = 0; k < mnMaxElements; ++k) {
        // The count is already raised here: the second element of a four-slot set tries slot 2,
        // then 3, 0 and 1.
        const uint16_t slot = static_cast<uint16_t>((mnElements + k) % mnMaxElements);
        if (maElements[slot] == nullptr) {
            maElements[slot] = value;
            value->AddRef();
            return true;
        }
    }
    --mnElements;  // not reached: the count said there is room
    return false;
}

bool KivValueSet::Remove(KivValue* value) {
    const int slot = FindSlot(value);
    if (slot < 0) return false;
    maElements[slot] = nullptr;
    --mnElements;
    // Released last, as this may be the final reference; the value is not touched afterwards.
    value->Release();
    return true;
}

bool KivValueSet::Contains(const KivValue* value) const { return FindSlot(value) >= 0; }

// Most sets are empty or nearly so while a deep display list unloads, and
// every unloaded clip asks several of them: the walk ends after the last
// element rather than at the end of the slots.
int KivValueSet::FindSlot(const KivValue* value) const {
    if (value == nullptr) return -1;
    uint16_t seen = 0;
    for (uint16_t i = 0; i < mnMaxElements && seen < mnElements; ++i) {
        if (maElements[i] == nullptr) continue;
        if (maElements[i] == value) return i;
        ++seen;
    }
    return -1;
}

void KivValueSet::TraverseReferences(KivReferenceVisitor& visitor, const char* name) {
    for (uint16_t i = 0; i < mnMaxElements; ++i) {
        // The visitor gets the slot's address, not just the value in it.
        if (maElements[i] != nullptr) visitor.Visit(&maElements[i], name);
    }
}
