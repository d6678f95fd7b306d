#include "kiv/script/debug/kiv_debug_call_stack.h"

#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

namespace {

const KivDebugCallStack* spPublished = nullptr;

}  // namespace

KivDebugCallStack::~KivDebugCallStack() { Destroy(); }

bool KivDebugCallStack::Create(int32_t capacity) {
    Destroy();
    FERUL_PoolManager* pool = KivGetGeneralPool();
    if (pool == nullptr || capacity <= 0) return false;
    // Every entry is made here once: a call pushes and pops without
    // allocating.
    void* block = pool->MemAlloc(sizeof(KivDebugEntry) * static_cast<size_t>(capacity));
    if (block == nullptr) return false;
    mEntries = static_cast<KivDebugEntry*>(block);
    for (int32_t i = 0; i < capacity; ++i) new (&mEntries[i]) KivDebugEntry{VyStringC(), nullptr, nullptr, 0};
    mCapacity = capacity;
    mCount = 0;
    return true;
}

void KivDebugCallStack::Destroy() {
    if (mEntries != nullptr) {
        for (int32_t i = 0; i < mCapacity; ++i) mEntries[i].~KivDebugEntry();
        if (FERUL_PoolManager* pool = KivGetGeneralPool()) {
            pool->MemFree(mEntries, sizeof(KivDebugEntry) * static_cast<size_t>(mCapacity));
        }
    }
    mEntries = nullptr;
    mCount = 0;
    mCapacity = 0;
    mBorrowedNames = 0;
}

void KivDebugCallStack::Push(const KivDebugRecord& record) {
    Push(VyStringC(record.name != nullptr ? record.name : ""), record.object, record.kind);
}

void KivDebugCallStack::CopyBorrowedNamesSlow() {
    for (int32_t i = 0; i < mCount; ++i) {
        KivDebugEntry& entry = mEntries[i];
        if (entry.borrowedName == nullptr) continue;
        entry.name = *entry.borrowedName;
        entry.borrowedName = nullptr;
    }
    mBorrowedNames = 0;
}

const KivDebugEntry* KivDebugCallStack::At(int32_t depth) const {
    if (depth < 0 || depth >= mCount) return nullptr;
    return &mEntries[mCount - 1 - depth];
}

void KivSetPublishedDebugCallStack(const KivDebugCallStack* stack) { spPublished = stack; }

int32_t KivGetDebugCallStackSize() { return spPublished != nullptr ? spPublished->GetSize() : 0; }

const char* KivGetDebugCallStackName(int32_t index) {
    const bool inside = spPublished != nullptr && index >= 0 && index < spPublished->GetSize();
    KIV_ASSERT_AS(inside, "0");
    if (!inside) return nullptr;
    const KivDebugEntry* entry = spPublished->At(index);
    return entry != nullptr ? entry->Name().c_str() : "";
}
