#include "kiv/script/interp/kiv_value_stack.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_value.h"

KivValueStack::~KivValueStack() { Destroy(); }

bool KivValueStack::Create(int32_t capacity, const char* fullText) {
    Destroy();
    mFullText = fullText;
    if (capacity <= 0) return false;
    mValues = static_cast<KivValue**>(KivAllocateSized(sizeof(KivValue*) * static_cast<size_t>(capacity)));
    if (mValues == nullptr) return false;
    mCapacity = capacity;
    return true;
}

void KivValueStack::Destroy() {
    KIV_ASSERT_AS(mCount == 0, "m_nElements == 0");
    Pop(mCount);
    if (mValues != nullptr) KivFreeSized(mValues);
    mValues = nullptr;
    mCapacity = 0;
}

bool KivValueStack::Push(KivValue* value) {
    if (mCount >= mCapacity) {
        ::KivReportAssert(mFullText, __FILE__, __LINE__);
        return false;
    }
    KivAddRef(value);
    mValues[mCount++] = value;
    return true;
}

bool KivValueStack::PushNoInc(KivValue* value) {
    if (mCount >= mCapacity) {
        ::KivReportAssert(mFullText, __FILE__, __LINE__);
        KivRelease(value);
        return false;
    }
    mValues[mCount++] = value;
    return true;
}

void KivValueStack::Pop() {
    if (mCount <= 0) {
        KIV_ASSERT_AS(false, "[KIV] Error, Popping from Stack with 0 elements. Please contact the Kiv Team for Support.");
        return;
    }
    KivValue* value = mValues[--mCount];
    KivRelease(value);
}

void KivValueStack::Pop(int32_t n) {
    KIV_ASSERT_AS(n >= 0, "nItems >= 0");
    if (n <= 0) return;
    if (n > mCount) {
        KIV_ASSERT_AS(false,
                      "[KIV] Error, Popping more elements than the stack contains. Please contact the Kiv Team for "
                      "Support.");
        return;
    }
    while (n-- > 0) KivRelease(mValues[--mCount]);
}

KivValue* KivValueStack::PopNoDec() {
    if (mCount <= 0) {
        KIV_ASSERT_AS(false, "GetSize() >= 1");
        return nullptr;
    }
    return mValues[--mCount];
}

KivValue* KivValueStack::At(int32_t depth) const {
    if (depth < 0 || depth >= mCount) {
        KIV_ASSERT_AS(false, "m_nElements - nPos > 0");
        return nullptr;
    }
    return mValues[mCount - 1 - depth];
}

KivValue** KivValueStack::SlotAt(int32_t depth) {
    if (depth < 0 || depth >= mCount) return nullptr;
    return &mValues[mCount - 1 - depth];
}

void KivValueStack::TraverseReferences(KivReferenceVisitor& visitor, const char* name) {
    for (int32_t i = 0; i < mCount; ++i) visitor.Visit(&mValues[i], name);
}
