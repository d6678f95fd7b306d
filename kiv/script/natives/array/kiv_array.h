// KivArray: the script array (type 14). Element storage is one block of the
// general pool; every slot below the capacity holds a counted element, the
// undefined singleton (never written), or null (emptied by pop, shift and
// splice). Capacity grows by powers of two from 8.
//
// pop and shift hand the element back together with the reference the array
// held: the method-call procedure releases that reference once more.
#pragma once

#include <cstdint>

#include "kiv/script/value/kiv_object.h"

class VyStringC;

class KivArray : public KivObject {
  public:
    static constexpr int32_t kMinimumCapacity = 8;
    // Larger arrays are refused (reported as a failed allocation): the slot
    // block's size must stay within 32 bits.
    static constexpr int32_t kMaximumCapacity = 1 << 24;

    KivArray();
    // `count` elements from `values` (each stored with a reference); the
    // member table is sized for `count`.
    KivArray(int32_t count, KivValue* const* values);
    ~KivArray() override;

    // A new empty array, or null when the value pool refuses.
    static KivArray* Create();
    static KivArray* Create(int32_t count, KivValue* const* values);

    KivValue* GetMember(const VyStringC& name) override;
    bool SetMember(const VyStringC& name, KivValue* value) override;
    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;

    // False (reported "_aArray != NULL") when the storage cannot grow.
    bool EnsureCapacity(int32_t n);
    // Stores `value` (the undefined value when null) with a reference at
    // `index`; a negative index does nothing.
    void SetAt(int32_t index, KivValue* value);
    // The element, or the undefined value outside the array or for an
    // emptied slot.
    KivValue* GetAt(int32_t index) const;
    KivValue* ElementAt(int32_t index) const;
    // The elements' texts joined by `separator`; an emptied slot gives only
    // its separator. An array met again inside its own join gives no text.
    void Join(const char* separator, VyStringC& out) const;
    // The same text copied into `buffer` (cut to `size`, terminated).
    void Join(const char* separator, char* buffer, int32_t size) const;

    int32_t GetLength() const { return mnLength; }
    int32_t GetCapacity() const { return mnCapacity; }

    // Slot access for the array methods.
    KivValue** Slots() { return mpValues; }
    void SetLength(int32_t length) { mnLength = length; }
    // Moves the slots [from, length) to start at `to` within the capacity;
    // slots left behind keep their old pointers (callers overwrite them).
    void MoveSlots(int32_t from, int32_t to, int32_t count);

  private:
    KivValue** mpValues = nullptr;
    int32_t mnCapacity = 0;
    int32_t mnLength = 0;
    mutable bool mbJoining = false;
};

// The array's member names and methods; the text form of an array.
namespace KivArrayNatives {
KivValue* GetMember(KivArray* array, const VyStringC& name);
void TypeText(const KivValue* value, VyStringC& out);
void ReleaseStatics();
}  // namespace KivArrayNatives
