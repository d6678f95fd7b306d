// KivValueVector storage and access.
#include "kiv/script/value/kiv_value_vector.h"

#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

namespace {

KivValue** AllocateSlots(int32_t capacity) {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    // A zero or negative capacity is refused here, before the cast to size_t could turn it into a
    // huge request.
    if (pool == nullptr || capacity <= 0) return nullptr;
    return static_cast<KivValue**>(pool->MemAlloc(static_cast<size_t>(capacity) * sizeof(KivValue*)));
}

void FreeSlots(KivValue** slots, int32_t capacity) {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    // The pool is told the block's size, so `capacity` must be the one the slots were allocated
    // with.
    if (slots != nullptr && pool != nullptr) pool->MemFree(slots, static_cast<size_t>(capacity) * sizeof(KivValue*));
}

}  // namespace

KivValueVector::KivValueVector(int32_t capacity) : mCapacity(capacity), mpValues(AllocateSlots(capacity)) {
    KIV_ASSERT(mpValues != NULL);
    // With capacity 0 the vector counts as full, so PushValue refuses instead of writing through
    // null, and a later Grow can still supply storage.
    if (mpValues == nullptr) mCapacity = 0;
}

KivValueVector::~KivValueVector() {
    // The owner must empty the vector first; entries left in it are not released here.
    KIV_ASSERT(GetNumValues() == 0);
    FreeSlots(mpValues, mCapacity);
}

int32_t KivValueVector::GetNumValues() const {
    KivCheckSimulationThread();
    return mCurrentNum;
}

KivValue* KivValueVector::GetAt(int32_t iPos) const {
    KivCheckSimulationThread();
    KIV_ASSERT(iPos >= 0 && iPos < mCurrentNum);
    return iPos >= 0 && iPos < mCurrentNum ? mpValues[iPos] : nullptr;
}

void KivValueVector::RemoveAt(int32_t iPos) {
    KivCheckSimulationThread();
    KIV_ASSERT(iPos >= 0 && iPos < mCurrentNum);
    if (iPos < 0 || iPos >= mCurrentNum) return;
    // Later entries move down one place and keep their order. Removing index 1 of 5 moves 5 - 1 -
    // 1 = 3 pointers and then clears slot 4; removing the last entry moves none.
    std::memmove(&mpValues[iPos], &mpValues[iPos + 1], static_cast<size_t>(mCurrentNum - iPos - 1) * sizeof(KivValue*));
    mpValues[--mCurrentNum] = nullptr;
}

bool KivValueVector::PushValue(KivValue* value) {
    // A full vector is never grown here: the caller has to call Grow and push again.
    if (IsVectorFull()) return false;
    mpValues[mCurrentNum++] = value;
    if (mCurrentNum > mHighWater) mHighWater = mCurrentNum;
    return true;
}

KivValue* KivValueVector::PopValue() {
    KIV_ASSERT(mCurrentNum > 0);
    if (mCurrentNum <= 0) return nullptr;
    KivValue* value = mpValues[--mCurrentNum];
    mpValues[mCurrentNum] = nullptr;
    return value;
}

bool KivValueVector::Grow() {
    const int32_t capacity = mCapacity > 0 ? mCapacity * 2 : 16;
    KivValue** slots = AllocateSlots(capacity);
    if (slots == nullptr) return false;
    if (mCurrentNum > 0) std::memcpy(slots, mpValues, static_cast<size_t>(mCurrentNum) * sizeof(KivValue*));
    // The old block is freed only after the copy and with the old mCapacity, so a refused
    // allocation above leaves the vector unchanged.
    FreeSlots(mpValues, mCapacity);
    mpValues = slots;
    mCapacity = capacity;
    return true;
}
