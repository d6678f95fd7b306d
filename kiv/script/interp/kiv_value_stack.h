// The interpreter's stacks of value pointers, from the general pool. Every
// element holds one reference, except borrowed ones: values whose owner
// (a fixed-up movie's constant table) keeps them alive while they sit on
// the stack, so pushing and popping them touches no count. Before such an
// owner lets its values go, and before anything walks the elements, the
// borrowed elements take references of their own (CountBorrowed).
// A push onto a full stack is reported and refused (the pushed reference is
// dropped, never written past the end); a pop from an empty stack is
// reported and changes nothing.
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
    // Pushes without a reference: the caller's owner keeps `value` alive
    // until it calls CountBorrowed on every stack that may hold it.
    bool PushBorrowed(KivValue* value) {
        if (!HasRoom()) return false;
        Append(value, true);
        return true;
    }
    // Every borrowed element takes a reference of its own.
    void CountBorrowed();
    // Hands the top element's reference to the caller, who keeps the value
    // alive until the element is popped (which then releases nothing).
    // False when the top holds no reference of its own.
    bool TakeTopReference() {
        if (mCount <= 0 || mBorrowed[mCount - 1] != 0) return false;
        mBorrowed[mCount - 1] = 1;
        ++mBorrowedCount;
        return true;
    }
    void Pop();
    void Pop(int32_t n) {
        // The common case inline: one borrowed element, nothing to release.
        if (n == 1 && mCount > 0 && mBorrowed[mCount - 1] != 0) {
            --mCount;
            --mBorrowedCount;
            return;
        }
        PopReleasing(n, ReleaseCounted);
    }
    // Pops `n` the way KivReleaseTemporary drops them: numbers only the
    // stack refers to are recycled at once. The caller keeps no pointer to
    // any of them.
    void PopTemporaries(int32_t n);
    // Removes and returns the top, one reference passing to the caller;
    // null (reported) when empty.
    KivValue* PopNoDec();
    // The value `depth` places below the top (0 = top); null (reported)
    // outside the stack.
    KivValue* At(int32_t depth) const {
        if (depth < 0 || depth >= mCount) return ReportOutside();
        return mValues[mCount - 1 - depth];
    }
    KivValue* Top() const { return mCount > 0 ? mValues[mCount - 1] : nullptr; }
    // Exchanges the two top elements; false (nothing changed) with fewer.
    bool SwapTop();
    // Reports every element's slot (for the collector's root walk); every
    // element is counted first.
    void TraverseReferences(KivReferenceVisitor& visitor, const char* name);

  private:
    bool HasRoom() const {  // reports when full
        return mCount < mCapacity || ReportFull();
    }
    bool ReportFull() const;
    static KivValue* ReportOutside();
    void Append(KivValue* value, bool borrowed) {
        mBorrowed[mCount] = borrowed ? 1 : 0;
        mValues[mCount++] = value;
        if (borrowed) ++mBorrowedCount;
    }
    void PopReleasing(int32_t n, void (*release)(KivValue*));
    static void ReleaseCounted(KivValue* value);

    KivValue** mValues = nullptr;
    uint8_t* mBorrowed = nullptr;  // per element: 1 when it holds no reference
    int32_t mCount = 0;
    int32_t mCapacity = 0;
    int32_t mBorrowedCount = 0;  // borrowed elements on the stack
    const char* mFullText = "m_nElements < m_nCapacity";
};
