// The interpreter's stacks of value pointers, from the general pool. Every
// element holds one reference, except borrowed ones: values whose owner
// (a fixed-up movie's constant table, a running frame's clip) keeps them
// alive while they sit on the stack, so pushing and popping them touches no
// count. Before such an
// owner lets its values go, and before anything walks the elements, the
// borrowed elements take references of their own (CountBorrowed).
// A push onto a full stack is reported and refused (the pushed reference is
// dropped, never written past the end); a pop from an empty stack is
// reported and changes nothing.
// Integers made by the value opcodes may sit on the stack as plain numbers
// (PushInteger): no value, no count. Whoever asks for such an element's
// pointer (At, Top, PopNoDec, a walk) gets it boxed first, once, as an
// element holding its own reference, so only the integer fast paths of the
// opcodes ever see the difference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/script/value/kiv_number.h"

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
    // True when `n` more elements fit; reported when they do not, so that
    // a caller pushing a run of values refuses it whole before the first.
    bool HasRoomFor(int32_t n) const { return n <= mCapacity - mCount || ReportFull(); }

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
    // Pushes a plain integer: no value is made until someone asks for it.
    bool PushInteger(int32_t n) {
        if (!HasRoom()) return false;
        mKinds[mCount] = kPlainInteger;
        mValues[mCount++] = PlainSlot(n);
        return true;
    }
    // The integer `depth` places below the top (0 = top) when the element is
    // one, plain or boxed; false for anything else or outside the stack.
    bool IntegerAt(int32_t depth, int32_t& n) const {
        if (depth < 0 || depth >= mCount) return false;
        const int32_t index = mCount - 1 - depth;
        if (mKinds[index] == kPlainInteger) {
            n = PlainValue(mValues[index]);
            return true;
        }
        return BoxedIntegerAt(index, n);
    }
    // The integer `depth` places below the top when the element is a plain
    // one (no value); false for anything else or outside the stack.
    bool PlainIntegerAt(int32_t depth, int32_t& n) const {
        if (depth < 0 || depth >= mCount || mKinds[mCount - 1 - depth] != kPlainInteger) return false;
        n = PlainValue(mValues[mCount - 1 - depth]);
        return true;
    }
    // Every borrowed element takes a reference of its own.
    void CountBorrowed();
    // True when a borrowed element holds `value`.
    bool ShowsBorrowed(const KivValue* value) const;
    // Hands the top element's reference to the caller, who keeps the value
    // alive until the element is popped (which then releases nothing).
    // False when the top holds no reference of its own.
    bool TakeTopReference() {
        if (mCount <= 0) return false;
        BoxIfPlain(mCount - 1);
        if (mKinds[mCount - 1] != kCounted) return false;
        mKinds[mCount - 1] = kBorrowed;
        ++mBorrowedCount;
        return true;
    }
    // True when the element `depth` places below the top holds its value
    // borrowed (no reference of its own).
    bool IsBorrowedAt(int32_t depth) const {
        return depth >= 0 && depth < mCount && mKinds[mCount - 1 - depth] == kBorrowed;
    }
    // Makes the top element the plain integer `n`, dropping its value the
    // way PopTemporaries would (the caller keeps no pointer to it). An
    // integer only the stack held is kept for the next boxing instead.
    void ReplaceTopWithInteger(int32_t n);
    [[gnu::always_inline]] void Pop() {
        // Inline when the top holds no reference (borrowed or plain).
        if (mCount > 0 && mKinds[mCount - 1] != kCounted) {
            if (mKinds[mCount - 1] == kBorrowed) --mBorrowedCount;
            --mCount;
            return;
        }
        PopSlow();
    }
    void Pop(int32_t n) {
        // The common cases inline: up to three borrowed elements or plain
        // integers, nothing to release.
        if (n > 0 && n <= 2 && n <= mCount && NoneCounted(n)) {
            DropUncounted(n);
            return;
        }
        if (n > 0 && n <= 3 && n <= mCount) {
            int32_t borrowed = 0;
            bool counted = false;
            for (int32_t i = mCount - n; i < mCount; ++i) {
                counted = counted || mKinds[i] == kCounted;
                borrowed += mKinds[i] == kBorrowed ? 1 : 0;
            }
            if (!counted) {
                mCount -= n;
                mBorrowedCount -= borrowed;
                return;
            }
        }
        PopReleasing(n, ReleaseCounted);
    }
    // Pops `n` the way KivReleaseTemporary drops them: numbers only the
    // stack refers to are recycled at once. The caller keeps no pointer to
    // any of them.
    void PopTemporaries(int32_t n);
    // PopTemporaries(n) and PushInteger(result) in one step: the result
    // takes the place of the operands.
    void ReplaceWithInteger(int32_t n, int32_t result) {
        if (n > 0 && n <= 2 && n <= mCount && NoneCounted(n)) {
            DropUncounted(n);
            mKinds[mCount] = kPlainInteger;
            mValues[mCount++] = PlainSlot(result);
            return;
        }
        PopTemporaries(n);
        PushInteger(result);
    }
    // Removes and returns the top, one reference passing to the caller;
    // null (reported) when empty.
    KivValue* PopNoDec();
    // The value `depth` places below the top (0 = top); null (reported)
    // outside the stack.
    KivValue* At(int32_t depth) const {
        if (depth < 0 || depth >= mCount) return ReportOutside();
        BoxIfPlain(mCount - 1 - depth);
        return mValues[mCount - 1 - depth];
    }
    KivValue* Top() const {
        if (mCount <= 0) return nullptr;
        BoxIfPlain(mCount - 1);
        return mValues[mCount - 1];
    }
    // Exchanges the two top elements; false (nothing changed) with fewer.
    bool SwapTop();
    // Reports every element's slot (for the collector's root walk); every
    // element is counted first.
    void TraverseReferences(KivReferenceVisitor& visitor, const char* name);

  private:
    // Element kinds.
    static constexpr uint8_t kCounted = 0;       // holds one reference
    static constexpr uint8_t kBorrowed = 1;      // holds none; an owner keeps it alive
    static constexpr uint8_t kPlainInteger = 2;  // no value: the slot holds the number

    static KivValue* PlainSlot(int32_t n) {
        return reinterpret_cast<KivValue*>(static_cast<uintptr_t>(static_cast<uint32_t>(n)));
    }
    static int32_t PlainValue(const KivValue* slot) {
        return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(slot)));
    }
    void BoxIfPlain(int32_t index) const {
        if (mKinds[index] == kPlainInteger) Box(index);
    }
    // Makes the element at `index` a counted integer value.
    void Box(int32_t index) const;
    bool BoxedIntegerAt(int32_t index, int32_t& n) const {
        const KivValue* value = mValues[index];
        if (value == nullptr || !value->isInteger()) return false;
        n = static_cast<const KivInteger*>(value)->GetInt();
        return true;
    }
    bool HasRoom() const {  // reports when full
        return mCount < mCapacity || ReportFull();
    }
    bool ReportFull() const;
    static KivValue* ReportOutside();
    void Append(KivValue* value, bool borrowed) {
        mKinds[mCount] = borrowed ? kBorrowed : kCounted;
        mValues[mCount++] = value;
        if (borrowed) ++mBorrowedCount;
    }
    void PopReleasing(int32_t n, void (*release)(KivValue*));
    // For the top `n` (1 or 2, on the stack): none holds a reference.
    bool NoneCounted(int32_t n) const {
        return mKinds[mCount - 1] != kCounted && (n == 1 || mKinds[mCount - 2] != kCounted);
    }
    // Pops the top `n` elements that NoneCounted approved.
    void DropUncounted(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            if (mKinds[--mCount] == kBorrowed) --mBorrowedCount;
        }
    }
    void PopSlow();
    static void ReleaseCounted(KivValue* value);

    // Boxing a plain integer changes neither the size nor what the element
    // means, so the readers that do it stay const.
    mutable KivValue** mValues = nullptr;
    mutable uint8_t* mKinds = nullptr;  // per element: one of the kinds above
    // An integer value no one else refers to (one reference, the stack's),
    // reused by the next Box.
    mutable KivInteger* mSpare = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
    int32_t mBorrowedCount = 0;  // borrowed elements on the stack
    const char* mFullText = "m_nElements < m_nCapacity";
};
