/*
 * Keeps the interpreter's operands in two parallel arrays, one for the values and one for the kind
 * of each slot. A counted slot owns a reference, a borrowed slot points at a value without owning
 * one, and a plain integer slot holds the number itself until Box turns it into an object. Code
 * that changes a slot must update both arrays and keep mBorrowedCount equal to the number of
 * borrowed slots. Create has to succeed before anything can be pushed, and Destroy gives back
 * whatever is left.
 */
#include "kiv/script/interp/kiv_value_stack.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_value.h"

KivValueStack::~KivValueStack() { Destroy(); }

bool KivValueStack::Create(int32_t capacity, const char* fullText) {
    Destroy();
    mFullText = fullText;
    if (capacity <= 0) return false;
    mValues = static_cast<KivValue**>(KivAllocateSized(sizeof(KivValue*) * static_cast<size_t>(capacity)));
    mKinds = static_cast<uint8_t*>(KivAllocateSized(static_cast<size_t>(capacity)));
    // If just one allocation succeeded, Destroy frees it, and the capacity stays 0.
    if (mValues == nullptr || mKinds == nullptr) {
        Destroy();
        return false;
    }
    mCapacity = capacity;
    return true;
}

void KivValueStack::Destroy() {
    KIV_ASSERT_AS(mCount == 0, "m_nElements == 0");
    Pop(mCount);
    KivInteger* spare = mSpare;
    mSpare = nullptr;
    KivReleaseTemporary(spare);
    if (mValues != nullptr) KivFreeSized(mValues);
    if (mKinds != nullptr) KivFreeSized(mKinds);
    mValues = nullptr;
    mKinds = nullptr;
    mCapacity = 0;
    mBorrowedCount = 0;
}

bool KivValueStack::ReportFull() const {
    ::KivReportAssert(mFullText, __FILE__, __LINE__);
    return false;
}

KivValue* KivValueStack::ReportOutside() {
    KIV_ASSERT_AS(false, "m_nElements - nPos > 0");
    return nullptr;
}

bool KivValueStack::Push(KivValue* value) {
    if (!HasRoom()) return false;
    KivAddRef(value);
    Append(value, false);
    return true;
}

// Takes over the caller's reference in either case: a full stack releases it, so the caller must
// not release it again.
bool KivValueStack::PushNoInc(KivValue* value) {
    if (!HasRoom()) {
        KivRelease(value);
        return false;
    }
    Append(value, false);
    return true;
}

void KivValueStack::CountBorrowed() {
    // Runs from the top down and stops once no borrowed slot remains, so the depth below isn't
    // scanned.
    for (int32_t i = mCount - 1; mBorrowedCount > 0 && i >= 0; --i) {
        if (mKinds[i] != kBorrowed) continue;
        KivAddRef(mValues[i]);
        mKinds[i] = kCounted;
        --mBorrowedCount;
    }
    KIV_ASSERT_AS(mBorrowedCount == 0, "mBorrowedCount == 0");
}

void KivValueStack::PopSlow() {
    if (mCount <= 0) {
        KIV_ASSERT_AS(false, "[KIV] Error, Popping from Stack with 0 elements. Please contact the Kiv Team for Support.");
        return;
    }
    Pop(1);
}

void KivValueStack::ReleaseCounted(KivValue* value) { KivRelease(value); }

void KivValueStack::ReplaceTopWithInteger(int32_t n) {
    if (mCount <= 0) return;
    const int32_t top = mCount - 1;
    if (mKinds[top] == kCounted) {
        KivValue* value = mValues[top];
        // An integer nobody else refers to is kept as the spare, so the next Box can reuse it
        // without an allocation.
        if (mSpare == nullptr && value->isInteger() && value->HasSoleReference()) {
            mSpare = static_cast<KivInteger*>(value);
        } else {
            KivReleaseTemporary(value);
        }
    } else if (mKinds[top] == kBorrowed) {
        --mBorrowedCount;
    }
    mKinds[top] = kPlainInteger;
    mValues[top] = PlainSlot(n);
}

void KivValueStack::PopTemporaries(int32_t n) { PopReleasing(n, KivReleaseTemporary); }

bool KivValueStack::ShowsBorrowed(const KivValue* value) const {
    if (mBorrowedCount == 0) return false;
    for (int32_t i = 0; i < mCount; ++i) {
        if (mKinds[i] == kBorrowed && mValues[i] == value) return true;
    }
    return false;
}

void KivValueStack::PopReleasing(int32_t n, void (*release)(KivValue*)) {
    KIV_ASSERT_AS(n >= 0, "nItems >= 0");
    if (n <= 0) return;
    // Popping too many removes nothing: asking for 3 of 2 entries leaves both.
    if (n > mCount) {
        KIV_ASSERT_AS(false,
                      "[KIV] Error, Popping more elements than the stack contains. Please contact the Kiv Team for "
                      "Support.");
        return;
    }
    while (n-- > 0) {
        // The count drops before the release, so code run by the release no longer sees this slot.
        --mCount;
        if (mKinds[mCount] == kBorrowed) {
            --mBorrowedCount;
        } else if (mKinds[mCount] == kCounted) {
            release(mValues[mCount]);
        }
    }
}

KivValue* KivValueStack::PopNoDec() {
    if (mCount <= 0) {
        KIV_ASSERT_AS(false, "GetSize() >= 1");
        return nullptr;
    }
    // The caller receives a reference it owns: a plain integer is boxed, a borrowed value is
    // counted, and a counted one hands over its own.
    BoxIfPlain(mCount - 1);
    KivValue* value = mValues[--mCount];
    if (mKinds[mCount] == kBorrowed) {
        --mBorrowedCount;
        KivAddRef(value);
    }
    return value;
}

bool KivValueStack::SwapTop() {
    if (mCount < 2) return false;
    KivValue* top = mValues[mCount - 1];
    mValues[mCount - 1] = mValues[mCount - 2];
    mValues[mCount - 2] = top;
    const uint8_t kind = mKinds[mCount - 1];
    // Kinds must travel with their values, or a plain number would be treated as a pointer.
    mKinds[mCount - 1] = mKinds[mCount - 2];
    mKinds[mCount - 2] = kind;
    return true;
}

void KivValueStack::TraverseReferences(KivReferenceVisitor& visitor, const char* name) {
    // A walker may move or replace what a slot refers to: it must own it.
    CountBorrowed();
    for (int32_t i = 0; i < mCount; ++i) {
        BoxIfPlain(i);
        visitor.Visit(&mValues[i], name);
    }
}

void KivValueStack::Box(int32_t index) const {
    if (KivInteger* spare = mSpare) {
        mSpare = nullptr;
        // The number is read out of the slot before the object's pointer overwrites it.
        spare->Overwrite(PlainValue(mValues[index]));
        mValues[index] = spare;
    } else {
        mValues[index] = KivInteger::CreateHeld(PlainValue(mValues[index]));
    }
    mKinds[index] = kCounted;
}

