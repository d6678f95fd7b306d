// KivNativeHash: probe window, find, insert with tombstone reuse, growth,
// the two fixed slots and the event-handler mask.
#include "kiv/script/value/kiv_native_hash.h"

#include <cstring>
#include <utility>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/value/kiv_value.h"

namespace {

// Homes come from a 16-bit hash: beyond this many slots growth separates
// nothing, so a table never grows past it (names that still find no room
// are refused, not grown for without end).
constexpr int32_t kMaximumSize = 1 << 16;

// Doubles from kMinimumSize: a request for 5 goes 2, 4, 8 and gives 8; zero or a negative request
// gives 2, and anything above kMaximumSize gives kMaximumSize. WindowOf masks with size - 1, which
// works only for a power of two.
int32_t RoundUpToPowerOfTwo(int32_t requested) {
    int32_t size = KivNativeHash::kMinimumSize;
    while (size < requested && size < kMaximumSize) size <<= 1;
    return size;
}

// Ties a movie-clip event name to its bit in the table's handler mask.
struct EventName {
    const char* name;
    uint32_t bit;
};
// Each entry has a bit of its own, so HasEventHandler can test several events with one mask. A
// name shorter than 6 or longer than 16 letters would also need the length test in EventHandlerBit
// changed.
constexpr EventName kEventNames[] = {
    {"onLoad", 0x1},          {"onEnterFrame", 0x2},  {"onUnload", 0x4},     {"onMouseMove", 0x8},
    {"onMouseDown", 0x10},    {"onMouseUp", 0x20},    {"onKeyDown", 0x40},   {"onKeyUp", 0x80},
    {"onData", 0x100},        {"onPress", 0x400},     {"onRelease", 0x800},  {"onReleaseOutside", 0x1000},
    {"onRollOver", 0x2000},   {"onRollOut", 0x4000},  {"onDragOver", 0x8000}, {"onDragOut", 0x10000},
    {"onMouseWheel", 0x80000},
};

}  // namespace

// One counter serves all tables, so a removal in one table also outdates slots remembered from the
// others. That costs a fresh search, never a wrong slot.
std::atomic<uint64_t> KivNativeHash::sSlotGeneration{1};

// Records the size only. The slot array is allocated by the first Set of an ordinary member, so a
// table that holds just a __proto__ costs no array.
KivNativeHash::KivNativeHash(int32_t requestedSize) : mnTotalSize(RoundUpToPowerOfTwo(requestedSize)) {}

KivNativeHash::~KivNativeHash() {
    KIV_ASSERT_AS(mpData == nullptr, "false && \"Kiv GC Pointers were not destroyed before deletion. \"");
    // Fallback for an owner that did not call Clear first. It also covers a table with no array
    // whose fixed slots still hold references, which the assertion does not test.
    if (mpData != nullptr || mpProto != nullptr || mpPrototype != nullptr) Clear();
}

// FixedSlotOf recognises the two names by constant length and hash. If the string hash changed
// without the constants, "__proto__" would be stored as an ordinary member and Get__Proto__ would
// not see it; this check reports that at start-up.
bool KivNativeHash::CheckFixedNames() {
    const VyStringC& proto = StringPool::GetString(SC___proto__);
    const VyStringC& prototype = StringPool::GetString(SC_prototype);
    KIV_ASSERT_AS(proto.GetLength() == LENGTH_PROTOTYPE,
                  "StringPool::GetString(SC___proto__)->GetLength() == LENGTH_PROTOTYPE");
    KIV_ASSERT_AS(prototype.GetLength() == LENGTH_PROTO, "StringPool::GetString(SC_prototype)->GetLength() == LENGTH_PROTO");
    KIV_ASSERT_AS(proto.UpdateHashValue() == HASH_VALUE_PROTO,
                  "StringPool::GetString(SC___proto__)->UpdateHashValue() == HASH_VALUE_PROTO");
    KIV_ASSERT_AS(prototype.UpdateHashValue() == HASH_VALUE_PROTOTYPE,
                  "StringPool::GetString(SC_prototype)->UpdateHashValue() == HASH_VALUE_PROTOTYPE");
    return proto.GetLength() == LENGTH_PROTO && prototype.GetLength() == LENGTH_PROTOTYPE &&
           proto.UpdateHashValue() == HASH_VALUE_PROTO && prototype.UpdateHashValue() == HASH_VALUE_PROTOTYPE;
}

KivNativeHash::Fixed KivNativeHash::FixedSlotOf(const VyStringC& name) {
    // Both fixed names are 9 characters long, so one length test dismisses most other names before
    // any hash is computed.
    if (name.GetLength() != LENGTH_PROTO) return Fixed::kNone;
    const uint16_t hash = name.CalculateHashValue();
    // The hash picks the candidate; the text decides, so a 9-letter name
    // that only shares the hash stays an ordinary member.
    if (hash == HASH_VALUE_PROTO && name.EqualNoCase("__proto__")) return Fixed::kProto;
    if (hash == HASH_VALUE_PROTOTYPE && name.EqualNoCase("prototype")) return Fixed::kPrototype;
    return Fixed::kNone;
}

bool KivNativeHash::KeysEqual(const VyStringC& key, const VyStringC& name) { return key.EqualNoCaseHashed(name); }

// Gives the slots a name may occupy, both ends included. With 32 slots, home 20 gives 12..28; home
// 3 is shifted to 0..16 and home 30 to 15..31, so the window stays 17 wide at the edges. A table
// of 16 slots or fewer is searched whole. Find and TryInsert must use the same window, or stored
// members would be missed.
KivNativeHash::Window KivNativeHash::WindowOf(uint16_t hash) const {
    Window w;
    w.home = hash & (mnTotalSize - 1);
    if (w.home > kWindowHalf - 1) {
        w.max = w.home + kWindowHalf;
        w.min = w.home - kWindowHalf;
        if (w.max > mnTotalSize - 1) {
            w.max = mnTotalSize - 1;
            w.min = mnTotalSize - 1 - 2 * kWindowHalf;
            if (w.min < 0) w.min = 0;
        }
    } else {
        w.min = 0;
        w.max = mnTotalSize <= 2 * kWindowHalf ? mnTotalSize - 1 : 2 * kWindowHalf;
    }
    KIV_ASSERT_AS(w.min >= 0, "nBoundMin >= 0");
    KIV_ASSERT_AS(w.max < mnTotalSize, "nBoundMax < mnTotalSize");
    KIV_ASSERT_AS(w.min < w.max, "nBoundMin < nBoundMax");
    return w;
}

// Probes home, then upwards to the window's end, then downwards from home. A never-used slot ends
// the search: TryInsert walks in the same order and fills the first such slot, so the name cannot
// lie beyond it. This holds because Remove leaves a tombstone instead of making the slot never
// used again.
KivHashItem* KivNativeHash::Find(const VyStringC& name) const {
    if (mpData == nullptr) return nullptr;
    const Window w = WindowOf(name.CalculateHashValue());
    KivHashItem& home = mpData[w.home];
    if (IsNeverUsed(home)) return nullptr;
    if (IsLive(home) && KeysEqual(home.mKey, name)) return &home;
    for (int32_t i = w.home + 1; i <= w.max; ++i) {
        if (IsNeverUsed(mpData[i])) return nullptr;
        if (IsLive(mpData[i]) && KeysEqual(mpData[i].mKey, name)) return &mpData[i];
    }
    for (int32_t i = w.home - 1; i >= w.min; --i) {
        if (IsNeverUsed(mpData[i])) return nullptr;
        if (IsLive(mpData[i]) && KeysEqual(mpData[i].mKey, name)) return &mpData[i];
    }
    return nullptr;
}

void KivNativeHash::StoreInto(KivHashItem& item, const VyStringC& name, KivValue* value) {
    // A tombstone still has a valid key that can be assigned to. A never-used slot is zeroed
    // memory without a key buffer, so its key must be validated first.
    if (item.mKey.IsValid()) {
        item.mKey = name;
    } else {
        item.mKey.Validate(name);
    }
    KivAddRef(value);
    // No old value is released here, so the slot must be never used or a tombstone; Remove has
    // already set a tombstone's value to null. Live slots go through ReplaceValue.
    item.mValue = value;
}

void KivNativeHash::ReplaceValue(KivHashItem& item, KivValue* value) {
    KivValue* old = item.mValue;
    // The new reference is taken before the old one is dropped, so storing the same value again
    // cannot destroy it. The slot already holds the new value when the old one is released.
    KivAddRef(value);
    item.mValue = value;
    KivRelease(old);
}

// Walks the window in Find's order. A tombstone is remembered but not filled at once, because the
// same name may still be live further on, and filling early would store it twice.
bool KivNativeHash::TryInsert(const VyStringC& name, KivValue* value) {
    const Window w = WindowOf(name.CalculateHashValue());
    KivHashItem* tombstone = nullptr;
    KivHashItem& home = mpData[w.home];
    if (IsNeverUsed(home)) {
        StoreInto(home, name, value);
        return true;
    }
    if (!IsLive(home)) {
        tombstone = &home;
    } else if (KeysEqual(home.mKey, name)) {
        ReplaceValue(home, value);
        return true;
    }
    for (int32_t step = 0; step < 2; ++step) {
        const int32_t from = step == 0 ? w.home + 1 : w.home - 1;
        const int32_t to = step == 0 ? w.max : w.min;
        const int32_t dir = step == 0 ? 1 : -1;
        for (int32_t i = from; dir > 0 ? i <= to : i >= to; i += dir) {
            KivHashItem& item = mpData[i];
            // Reaching a never-used slot proves the name absent. The member goes here even if a
            // tombstone was passed on the way.
            if (IsNeverUsed(item)) {
                StoreInto(item, name, value);
                return true;
            }
            if (!IsLive(item)) {
                if (tombstone == nullptr) tombstone = &item;
            } else if (KeysEqual(item.mKey, name)) {
                ReplaceValue(item, value);
                return true;
            }
        }
    }
    // The window holds neither the name nor a never-used slot. Without a tombstone every slot in
    // it is live, and the caller has to grow the table.
    if (tombstone == nullptr) return false;
    StoreInto(*tombstone, name, value);
    return true;
}

bool KivNativeHash::AllocateSlots() {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    const size_t bytes = static_cast<size_t>(mnTotalSize) * sizeof(KivHashItem);
    mpData = pool != nullptr ? static_cast<KivHashItem*>(pool->MemAlloc(bytes)) : nullptr;
    KIV_ASSERT_AS(mpData != nullptr, "mpData != NULL");
    if (mpData == nullptr) return false;
    // All-zero slots hold no key buffer: never used.
    std::memset(static_cast<void*>(mpData), 0, bytes);
    return true;
}

bool KivNativeHash::Grow() {
    // Builds a larger table beside the current one and swaps only when every member has found
    // room. Names crowding one window at 16 slots may still crowd it at 32, so the size keeps
    // doubling. On failure the current array is unchanged.
    for (int32_t size = mnTotalSize * 2; size <= kMaximumSize; size *= 2) {
        KivNativeHash grown(size);
        if (!grown.AllocateSlots()) return false;
        bool fits = true;
        for (KivHashItem* item = GetFirst(); item != nullptr && fits; item = GetNext(item)) {
            // Inserting takes a second reference on each value, so nothing dies when the old array
            // lets go of its own.
            fits = grown.TryInsert(item->mKey, item->mValue);
        }
        if (fits) {
            // The array and its size must change together, since every window is computed from the
            // size. The fixed slots and the handler mask are not swapped and stay with this table.
            std::swap(mpData, grown.mpData);
            std::swap(mnTotalSize, grown.mnTotalSize);
        }
        // Drops the references of whichever array it now holds.
        grown.ReleaseSlots(true);
        if (fits) return true;
    }
    return false;
}

void KivNativeHash::Insert(const VyStringC& name, KivValue* value) {
    // Grow makes room for the existing members, not for the new name, so the insert is retried and
    // may ask for another growth.
    while (!TryInsert(name, value)) {
        if (!Grow()) {
            KIV_ASSERT_MSG(false, "member table cannot grow; member not stored");
            return;
        }
    }
}

void KivNativeHash::Set(const VyStringC& name, KivValue* value) {
    if (value == nullptr) {
        Remove(name);
        return;
    }
    // An empty key is what marks a tombstone, so a member with an empty name could not be told
    // from a removed one.
    if (name.GetLength() == 0) return;
    // The fixed names are diverted before any allocation, which keeps them out of the slot array
    // and lets chain walks read __proto__ without a search.
    switch (FixedSlotOf(name)) {
        case Fixed::kProto:
            Set__Proto__(value);
            return;
        case Fixed::kPrototype:
            SetPrototype(value);
            return;
        case Fixed::kNone:
            break;
    }
    if (mpData == nullptr && !AllocateSlots()) return;
    Insert(name, value);
}

void KivNativeHash::Remove(const VyStringC& name) {
    if (name.GetLength() == 0) return;
    if (KivHashItem* item = Find(name)) {
        KIV_ASSERT_AS(item->mValue != nullptr, "pHashItem->mValue != NULL");
        // Announced before the slot changes, since a later insert may give it to another name.
        SlotsInvalidated();
        item->mKey.Clear();  // tombstone
        KivValue* old = item->mValue;
        item->mValue = nullptr;
        // Released last, when the slot is already a complete tombstone: destroying the value may
        // run code that looks at this table.
        KivRelease(old);
    }
    switch (FixedSlotOf(name)) {
        case Fixed::kProto:
            Clear__Proto__();
            break;
        case Fixed::kPrototype:
            ClearPrototype();
            break;
        case Fixed::kNone:
            break;
    }
}

// The result is borrowed: no reference is added, so it lasts as long as the table or someone else
// holds one.
KivValue* KivNativeHash::Lookup(const VyStringC& name) const {
    if (mpData != nullptr) {
        if (const KivHashItem* item = Find(name)) return item->mValue;
    }
    switch (FixedSlotOf(name)) {
        case Fixed::kProto:
            return mpProto;
        case Fixed::kPrototype:
            return mpPrototype;
        case Fixed::kNone:
            break;
    }
    return nullptr;
}

// A member that exists keeps its value, and that value is returned in place of the argument.
KivValue* KivNativeHash::LookupOrSet(const VyStringC& name, KivValue* value) {
    if (KivValue* existing = Lookup(name)) return existing;
    Set(name, value);
    return value;
}

// Clear__Proto__ arrives here with null. As in ReplaceValue, the new reference is taken and stored
// before the old one is dropped, so setting the current __proto__ again is harmless.
void KivNativeHash::Set__Proto__(KivValue* value) {
    KivValue* old = mpProto;
    KivAddRef(value);
    mpProto = value;
    KivRelease(old);
}

void KivNativeHash::SetPrototype(KivValue* value) {
    KivValue* old = mpPrototype;
    KivAddRef(value);
    mpPrototype = value;
    KivRelease(old);
}

// Scans from slot 0 past never-used slots and tombstones, so the order follows the hashes, not the
// order of insertion.
KivHashItem* KivNativeHash::GetFirst() const {
    if (mpData == nullptr) return nullptr;
    for (int32_t i = 0; i < mnTotalSize; ++i) {
        if (IsLive(mpData[i])) return &mpData[i];
    }
    return nullptr;
}

// Continues by slot position, so the current member may be removed during a walk: its tombstone
// still marks the place. An insert that grows the table replaces the array and makes pItem
// invalid.
KivHashItem* KivNativeHash::GetNext(KivHashItem* pItem) const {
    KIV_ASSERT((pItem >= &mpData[0]) && (pItem < &mpData[mnTotalSize]));
    if (mpData == nullptr || pItem < &mpData[0] || pItem >= &mpData[mnTotalSize]) return nullptr;
    for (KivHashItem* item = pItem + 1; item < &mpData[mnTotalSize]; ++item) {
        if (IsLive(*item)) return item;
    }
    return nullptr;
}

// The index counts slots, not members: valid values run from 0 to GetTotalSize() - 1, and an
// unused slot or tombstone gives null.
KivValue* KivNativeHash::GetAt(int32_t index) const {
    KIV_ASSERT(mpData != nullptr && index >= 0 && index < mnTotalSize);
    if (mpData == nullptr || index < 0 || index >= mnTotalSize) return nullptr;
    return mpData[index].mValue;
}

uint32_t KivNativeHash::EventHandlerBit(const VyStringC& name) {
    // Every event name starts with "on" and is 6 to 16 long: most names a
    // script assigns are turned away here without a text comparison.
    const char* text = name.c_str();
    // Setting bit 0x20 folds an ASCII capital to lower case, so 'O' (0x4F) becomes 'o' (0x6F) and
    // "OnLoad" passes like "onLoad".
    if (name.GetLength() < 6 || name.GetLength() > 16 || (text[0] | 0x20) != 'o' || (text[1] | 0x20) != 'n') return 0;
    for (const EventName& event : kEventNames) {
        if (name.EqualNoCase(event.name)) return event.bit;
    }
    return 0;
}

void KivNativeHash::UpdateEventHandlerFlag(const KivValue* owner, const VyStringC& name, bool remove) {
    // Character-instance handles are left out, so this table's mask does not change for them.
    if (owner == nullptr || owner->isCIH(true)) return;
    const uint32_t bit = EventHandlerBit(name);
    if (bit == 0) return;
    if (remove) {
        RemoveEventHandler(bit);
    } else {
        SetEventHandler(bit);
    }
}

void KivNativeHash::ReleaseSlots(bool freeArray) {
    KivHashItem* data = mpData;
    if (data == nullptr) return;
    // Announced before the array is detached, so remembered slots are already outdated when the
    // releases below start.
    SlotsInvalidated();
    const int32_t size = mnTotalSize;
    // Detached first: a value destroyed by these releases may look here.
    mpData = nullptr;
    for (int32_t i = 0; i < size; ++i) {
        // The slot is emptied before its value is released, so `data` never points at a value that
        // is being destroyed.
        KivValue* value = data[i].mValue;
        data[i].mValue = nullptr;
        if (data[i].mKey.IsValid()) data[i].mKey.Invalidate();
        KivRelease(value);
    }
    if (!freeArray) {
        // The array is reused at the same size. Its keys are invalid rather than empty, so no
        // tombstones remain to lengthen later searches.
        mpData = data;  // every slot is never used again
        return;
    }
    // The pool is given the same byte count that AllocateSlots asked for, so the size captured
    // before the releases is used.
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(data, static_cast<size_t>(size) * sizeof(KivHashItem));
}

void KivNativeHash::Clear() {
    // The fixed slots are dropped before the array test, because a table may hold them without
    // ever having had an array.
    Clear__Proto__();
    ClearPrototype();
    if (mpData == nullptr) return;
    mnEventHandlerFlags = 0;
    ReleaseSlots(true);
}

void KivNativeHash::Reset() {
    mnEventHandlerFlags = 0;
    Clear();
}

// Empties the members alone: __proto__, prototype and the handler mask keep their values.
void KivNativeHash::ResetKeepStorage() { ReleaseSlots(false); }

void KivNativeHash::TraverseReferences(KivReferenceVisitor& visitor) { TraverseReferencesPrefixed(visitor, nullptr); }

void KivNativeHash::TraverseReferencesPrefixed(KivReferenceVisitor& visitor, const char* prefix) {
    // The visitor receives the address of the table's own pointer, not a copy, under the name a
    // script would use.
    if (mpProto != nullptr) visitor.Visit(&mpProto, "__proto__");
    if (mpPrototype != nullptr) visitor.Visit(&mpPrototype, "prototype");
    if (mpData == nullptr) return;
    for (int32_t i = 0; i < mnTotalSize; ++i) {
        // Never-used slots and tombstones hold a null value and are passed over.
        if (mpData[i].mValue == nullptr) continue;
        if (prefix == nullptr) {
            visitor.Visit(&mpData[i].mValue, mpData[i].mKey);
        } else {
            // The prefix is joined to the front of the key: "a." and "x" are reported as "a.x".
            // The two fixed slots are reported without it.
            visitor.Visit(&mpData[i].mValue, VyStringC(prefix) + mpData[i].mKey);
        }
    }
}
