// The interpreter's stacks of value pointers, from the general pool. Every
// element holds one reference. A push onto a full stack is reported and
// refused (the pushed reference is dropped, never written past the end); a
// pop from an empty stack is reported and changes nothing.
#pragma once

#include <cstdint>

class KivValue;
class KivReferenceVisitor;

class KivValueStack {
  public:
    KivValueStack() = default;
    ~KivValueStack();
    KivValueStack(const KivValueStack&) = delete;
    KivValueStack& operator=(const KivValueStack&) = delete;

    // `fullText` is the report a refused push gives.
    bool Create(int32_t capacity, const char* fullText);
    void Destroy();

    int32_t GetSize() const { return mCount; }
    int32_t GetCapacity() const { return mCapacity; }
    bool IsFull() const { return mCount >= mCapacity; }

    // Adds a reference; false when refused.
    bool Push(KivValue* value);
    // Takes over the caller's reference (dropped when refused).
    bool PushNoInc(KivValue* value);
    void Pop();
    void Pop(int32_t n);
    // Removes and returns the top, its reference passing to the caller;
    // null (reported) when empty.
    KivValue* PopNoDec();
    // The value `depth` places below the top (0 = top); null (reported)
    // outside the stack.
    KivValue* At(int32_t depth) const;
    KivValue* Top() const { return mCount > 0 ? mValues[mCount - 1] : nullptr; }
    // The slot `depth` below the top (for moves); null outside.
    KivValue** SlotAt(int32_t depth);
    KivValue* const* Elements() const { return mValues; }
    // Reports every element's slot (for the collector's root walk).
    void TraverseReferences(KivReferenceVisitor& visitor, const char* name);

  private:
    KivValue** mValues = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
    const char* mFullText = "m_nElements < m_nCapacity";
};
