// KivValueSet: a set of script values, one reference held on each. Slots
// are searched from the one at the new count upward, wrapping to slot 0; a
// null slot is free. A full set doubles its slots, up to what its 16-bit
// count holds: only past that is a value refused (reported once per set).
// Simulation thread only.
#pragma once

#include <cstdint>

class KivValue;
class KivReferenceVisitor;

class KivValueSet {
  public:
    KivValueSet() = default;
    ~KivValueSet() { Destroy(); }
    KivValueSet(const KivValueSet&) = delete;
    KivValueSet& operator=(const KivValueSet&) = delete;

    // Slot array of `capacity` cleared slots from the pool (0: no array);
    // false when the pool refuses.
    bool Create(uint16_t capacity);
    // Releases every element and frees the array.
    void Destroy();

    // False for a value already in it (reported) and, past the most slots
    // a set may have, for a value it has no room for (reported once).
    bool Add(KivValue* value);
    static constexpr uint16_t kMostSlots = 0xFFFF;
    bool Remove(KivValue* value);
    bool Contains(const KivValue* value) const;
    uint16_t GetCount() const { return mnElements; }
    uint16_t GetCapacity() const { return mnMaxElements; }
    // Slot `index` (null when free), for walks over the set.
    KivValue* GetSlot(uint16_t index) const { return maElements[index]; }
    void TraverseReferences(KivReferenceVisitor& visitor, const char* name);

  private:
    // Slot holding `value`, or -1 (also for null).
    int FindSlot(const KivValue* value) const;
    // Doubles the slots (at most kMostSlots); false when it cannot.
    bool Grow();

    uint16_t mnElements = 0;
    uint16_t mnMaxElements = 0;
    bool mbReportedFull = false;
    KivValue** maElements = nullptr;
};
