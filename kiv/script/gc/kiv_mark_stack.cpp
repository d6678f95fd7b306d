/*
 * Holds the mark stack's allocation: growth copies the pushed pointers into a doubled block before
 * freeing the old one, so a refused allocation leaves the stack as it was.
 */
#include "kiv/script/gc/kiv_mark_stack.h"

#include <cstring>

#include "kiv/script/memory/kiv_runtime_pools.h"

namespace {
constexpr int32_t kFirstCapacity = 64;
}

KivMarkStack::~KivMarkStack() {
    if (mValues != nullptr) KivFreeSized(mValues);
}

bool KivMarkStack::Grow() {
    const int32_t capacity = mCapacity == 0 ? kFirstCapacity : mCapacity * 2;
    if (capacity <= mCapacity) return false;
    auto* values = static_cast<KivValue**>(KivAllocateSized(sizeof(KivValue*) * static_cast<size_t>(capacity)));
    if (values == nullptr) return false;
    if (mCount > 0) std::memcpy(values, mValues, sizeof(KivValue*) * static_cast<size_t>(mCount));
    if (mValues != nullptr) KivFreeSized(mValues);
    mValues = values;
    mCapacity = capacity;
    return true;
}

bool KivMarkStack::Push(KivValue* value) {
    // A refused growth drops only this value. Those already pushed can still be popped, and the
    // flag stays set until TakeOverflow.
    if (mCount >= mCapacity && !Grow()) {
        mOverflow = true;
        return false;
    }
    mValues[mCount++] = value;
    return true;
}
