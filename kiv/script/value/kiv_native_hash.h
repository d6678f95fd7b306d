// KivNativeHash: the member table of every script object. Names map to
// counted values in an open-addressed table whose slots are searched only in
// a window of 17 around the home slot; removed members leave tombstones that
// later inserts reuse; a full window doubles the table. Names compare
// without regard to ASCII case (the string's cached 16-bit folded hash, then
// bytes). `__proto__` and `prototype` never enter the table: they live in
// two fixed slots, read on every prototype-chain step.
//
// The table holds one reference on every value it keeps (members and both
// fixed slots) and on every key buffer. Its owner drops them with Clear
// before it is destroyed. Simulation thread only.
#pragma once

#include <atomic>
#include <cstdint>

#include "kiv/script/string/vy_string.h"

class KivValue;
class KivReferenceVisitor;

// One slot. Never used: the key holds no buffer. Tombstone: the key is valid
// and empty. Live: the key is valid and not empty.
struct KivHashItem {
    VyStringC mKey;
    KivValue* mValue;
};

class KivNativeHash {
  public:
    // The probe window spans 8 slots each side of home; a table needs at
    // least this many slots for the window to be well formed.
    static constexpr int32_t kWindowHalf = 8;
    static constexpr int32_t kMinimumSize = 2;
    static constexpr uint16_t HASH_VALUE_PROTO = 27581;
    static constexpr uint16_t HASH_VALUE_PROTOTYPE = 1689;
    static constexpr int32_t LENGTH_PROTO = 9;
    static constexpr int32_t LENGTH_PROTOTYPE = 9;

    // The requested size rounded up to a power of two (at least kMinimumSize).
    explicit KivNativeHash(int32_t requestedSize);
    ~KivNativeHash();
    KivNativeHash(const KivNativeHash&) = delete;
    KivNativeHash& operator=(const KivNativeHash&) = delete;

    // Start-up check that the two fixed names are what the table expects.
    static bool CheckFixedNames();

    KivValue* Lookup(const VyStringC& name) const;
    // The live slot that holds `name` (null when none). A slot stays where
    // it is until the slot array is replaced (growth, Clear), so callers
    // may keep it while SlotArray() and GetTotalSize() are unchanged.
    KivHashItem* FindSlot(const VyStringC& name) const { return Find(name); }
    const KivHashItem* SlotArray() const { return mpData; }
    // A number that changes whenever a live slot of any table may stop
    // holding its member: a member removed (its slot may be reused for
    // another name), a slot array replaced or dropped (growth, Clear, a
    // table destroyed with its owner). A slot found while the number was N
    // is still the member's own slot while it is N; inserts that find room
    // and value replacements leave it alone.
    static uint64_t SlotGeneration() { return sSlotGeneration.load(std::memory_order_relaxed); }
    // Replaces the value of a live slot (as Set of its name would).
    static void ReplaceSlotValue(KivHashItem& item, KivValue* value) { ReplaceValue(item, value); }
    // A null value removes the member; an empty name does nothing.
    void Set(const VyStringC& name, KivValue* value);
    void Remove(const VyStringC& name);
    KivValue* LookupOrSet(const VyStringC& name, KivValue* value);

    KivValue* Get__Proto__() const { return mpProto; }
    KivValue* GetPrototype() const { return mpPrototype; }
    void Set__Proto__(KivValue* value);
    void SetPrototype(KivValue* value);
    void Clear__Proto__() { Set__Proto__(nullptr); }
    void ClearPrototype() { SetPrototype(nullptr); }

    // True while no slot array exists (a table whose members were all
    // removed is not empty).
    bool IsEmpty() const { return mpData == nullptr; }
    int32_t GetTotalSize() const { return mnTotalSize; }

    // Live slots in slot order.
    KivHashItem* GetFirst() const;
    KivHashItem* GetNext(KivHashItem* pItem) const;
    KivValue* GetAt(int32_t index) const;
    static KivValue* GetAt(const KivHashItem* item) { return item->mValue; }

    void SetEventHandler(uint32_t bits) { mnEventHandlerFlags |= bits; }
    void RemoveEventHandler(uint32_t bits) { mnEventHandlerFlags &= ~bits; }
    uint32_t HasEventHandler(uint32_t bits) const { return mnEventHandlerFlags & bits; }
    // For an owner that is not a character-instance handle: the event bit of
    // `name` set (or cleared when `remove`).
    void UpdateEventHandlerFlag(const KivValue* owner, const VyStringC& name, bool remove);
    // The event-handler bit of a movie-clip event name, 0 for other names.
    static uint32_t EventHandlerBit(const VyStringC& name);
    // True for "__proto__" in any letter case: the name kept in its fixed slot.
    static bool IsProtoName(const VyStringC& name) { return FixedSlotOf(name) == Fixed::kProto; }

    // Drops every reference and the slot array; the mask is reset only when
    // there was an array. Reset also resets it without one.
    void Clear();
    void Reset();
    void ResetKeepStorage();

    void TraverseReferences(KivReferenceVisitor& visitor);
    void TraverseReferencesPrefixed(KivReferenceVisitor& visitor, const char* prefix);

  private:
    enum class Fixed { kNone, kProto, kPrototype };
    struct Window {
        int32_t home;
        int32_t min;
        int32_t max;
    };

    static Fixed FixedSlotOf(const VyStringC& name);
    static bool KeysEqual(const VyStringC& key, const VyStringC& name);
    static bool IsNeverUsed(const KivHashItem& item) { return !item.mKey.IsValid(); }
    static bool IsLive(const KivHashItem& item) { return item.mKey.IsValid() && item.mKey.GetLength() > 0; }
    Window WindowOf(uint16_t hash) const;
    KivHashItem* Find(const VyStringC& name) const;
    bool AllocateSlots();
    void Insert(const VyStringC& name, KivValue* value);
    // True when the name found a home in the current table.
    bool TryInsert(const VyStringC& name, KivValue* value);
    bool Grow();
    static void StoreInto(KivHashItem& item, const VyStringC& name, KivValue* value);
    static void ReplaceValue(KivHashItem& item, KivValue* value);
    void ReleaseSlots(bool freeArray);
    // Tables may die on any thread (the last release of their owner).
    static void SlotsInvalidated() { sSlotGeneration.fetch_add(1, std::memory_order_relaxed); }
    static std::atomic<uint64_t> sSlotGeneration;

    int32_t mnTotalSize;
    KivHashItem* mpData = nullptr;
    KivValue* mpProto = nullptr;
    KivValue* mpPrototype = nullptr;
    uint32_t mnEventHandlerFlags = 0;
};
