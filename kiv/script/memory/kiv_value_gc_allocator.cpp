// The value pool: allocated-bit marking, checked frees and the block walk.
#include "kiv/script/memory/kiv_value_gc_allocator.h"

#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/ferul_pool_blocks.h"
#include "kiv/script/memory/pool_poison.h"
#include "kiv/script/memory/pool_layout.h"

using namespace KivPoolLayout;

// sizeOf is called later on live values, to free them and to step over them.
KivValueGCAllocator::KivValueGCAllocator(const KivUserFunctions& host, KivValueSizeFn sizeOf)
    : FERUL_PoolManager(host), mSizeOf(sizeOf) {}

bool KivValueGCAllocator::Create(uint32_t poolSize, uint32_t overflowSize, KivValueSizeRange range) {
    // Sizes are always kept and outside blocks always tracked, since the block walk depends on
    // both.
    return FERUL_PoolManager::Create(poolSize, overflowSize, range.smallest, range.largest, kValueLinkOffset, true,
                                     kValueHeaderOffset, true);
}

// One word has two meanings: in a live value it carries the allocated bit, in a free block its
// size. The walk can tell them apart only while kept sizes leave that bit clear.
uint32_t KivValueGCAllocator::ReadHeaderWord(const void* block) {
    // A free block keeps its size there, inside the poisoned block.
    uint32_t word;
    KivPoolPoison::Peek(&word, static_cast<const unsigned char*>(block) + kValueHeaderOffset, sizeof word);
    return word;
}

bool KivValueGCAllocator::IsAllocated(const void* block) { return (ReadHeaderWord(block) & kValueAllocatedBit) != 0; }

// Marks the block as allocated before returning it. Code that builds the value must keep this bit
// set, or MemFree refuses the value and the walk takes the word for a free block's size.
void* KivValueGCAllocator::MemAlloc(size_t size) {
    auto* block = static_cast<unsigned char*>(Allocate(size));
    if (block == nullptr) return nullptr;
    const uint32_t header = kValueAllocatedBit;
    std::memcpy(block + kValueHeaderOffset, &header, sizeof header);
    return block;
}

// Checks in order that the address is held here, that its allocated bit is set and that its own
// size fits the place it was found. Only then is the value freed, by its own size rather than the
// one passed in.
void KivValueGCAllocator::MemFree(void* value, size_t size) {
    KIV_ASSERT_AS(value != nullptr, "pNowFree != NULL && \"Attempting to Deallocate NULL pointer!\"");
    if (value == nullptr || !IsCreated()) return;
    Owner owner;
    {
        KivSpinLockScope lock(mLock);
        // The real size isn't known yet, so the smallest block size stands in; the value may be
        // read only once this lookup has found it.
        owner = FindOwnerLocked(value, mnMinimumAllocationSize);
    }
    if (owner == Owner::None) {
        KIV_ASSERT_AS(false, "bFound && \"Error! Deallocate recieved pointer to object that was not allocated here!\"");
        return;
    }
    // A second free would put the block on its free list twice.
    const bool allocated = IsAllocated(value);
    KIV_ASSERT_AS(allocated, "pItem->IsAllocated(snOffsetToStoreSize) && \"MemFree Was called on a value that was already deallocted!\"");
    if (!allocated) return;
    const uint32_t ownSize = mSizeOf(value);
    KIV_ASSERT_AS(ownSize == size, "KivGetSizeOfKivValue(pNowFree) == nAllocatedSize && \"MemFree was passed the wrong size for this object!\"");
    // The value's own size must name a block of the part that holds it.
    const bool pooled = ownSize <= mnMaxSizeAllocation;
    // A pool-sized value has to lie in a pool and a larger one on the outside list. Otherwise
    // Deallocate would take the wrong path for it.
    if (pooled != (owner == Owner::Pool)) {
        KIV_ASSERT_AS(false, "bFound && \"Error! Deallocate recieved pointer to object that was not allocated here!\"");
        return;
    }
    Deallocate(value, ownSize);
}

// Asserts, then goes straight to the host: such memory is in no counter and the walk doesn't find
// it. MemFreeArray is its counterpart.
void* KivValueGCAllocator::MemAllocArray(size_t size) {
    KIV_ASSERT_MSG(false, "Garbage collected Objects should never be created in Arrays!!!");
    return mHost.pfnMemAlloc(size);
}

void KivValueGCAllocator::MemFreeArray(void* block) {
    KIV_ASSERT_MSG(false, "Garbage collected Objects should never be created in Arrays!!!");
    if (block != nullptr) mHost.pfnMemFree(block);
}

// Zero for a value too large for the pools, which GetNextAllocated treats as a failed check.
uint32_t KivValueGCAllocator::LiveBlockSize(const void* value) const {
    return BlockSizeFor(mSizeOf(value));
}

// Returns the first live block at or after `at`, going through the rest of this pool, the
// following pools and finally the head of the outside list. No lock is taken, so other threads
// must not allocate or free during a walk.
void* KivValueGCAllocator::ScanFrom(MemPool* pool, unsigned char* at) {
    while (pool != nullptr) {
        unsigned char* const end = pool->Data() + pool->BytesUsed();
        while (at < end) {
            if (IsAllocated(at)) return at;
            // A free block's kept size: a size class inside the carved part,
            // or the walk of this pool stops.
            const uint32_t step = ReadHeaderWord(at);
            // A step of zero would loop forever and one too long would leave the carved part. With
            // 48 bytes left before `end`, a kept size of 64 ends the walk of this pool and the
            // next pool follows.
            const bool sane = step >= mnMinimumAllocationSize && step <= mnMaxSizeAllocation &&
                              step % kGranule == 0 && step <= static_cast<uint32_t>(end - at);
            KIV_ASSERT(sane);
            if (!sane) break;
            at += step;
        }
        pool = pool->next;
        if (pool != nullptr) at = pool->Data();
    }
    return mOutside != nullptr ? mOutside->ReturnedPointer() : nullptr;
}

void* KivValueGCAllocator::GetFirstAllocated() {
    if (!IsCreated()) return nullptr;
    return mPools != nullptr ? ScanFrom(mPools, mPools->Data()) : (mOutside != nullptr ? mOutside->ReturnedPointer() : nullptr);
}

// Finds the pool holding the value, steps over its block and scans on. The step comes from the
// value itself, so it must still be alive: get the next value before freeing this one.
void* KivValueGCAllocator::GetNextAllocated(void* value) {
    if (value == nullptr || !IsCreated()) return nullptr;
    for (MemPool* pool = mPools; pool != nullptr; pool = pool->next) {
        if (!pool->HoldsBlock(value, 0)) continue;
        const uint32_t step = LiveBlockSize(value);
        auto* at = static_cast<unsigned char*>(value);
        const bool sane = step != 0 && step <= static_cast<uint32_t>(pool->Data() + pool->BytesUsed() - at);
        KIV_ASSERT(sane);
        // The position inside this pool is lost, so its remaining blocks are skipped. With no
        // further pool, ScanFrom goes to the outside list.
        if (!sane) return ScanFrom(pool->next, pool->next != nullptr ? pool->next->Data() : nullptr);
        return ScanFrom(pool, at + step);
    }
    // The list is searched from its head on each call, so walking many outside values takes
    // quadratic time. An unknown pointer ends the walk with null.
    for (OutsideAllocation* outside = mOutside; outside != nullptr; outside = outside->next) {
        if (outside->ReturnedPointer() == value) {
            return outside->next != nullptr ? outside->next->ReturnedPointer() : nullptr;
        }
    }
    return nullptr;
}

// Walks all blocks and compares the result with the running counter, which makes it a consistency
// check as well as a count.
uint32_t KivValueGCAllocator::CountAllocated() {
    uint32_t found = 0;
    for (void* value = GetFirstAllocated(); value != nullptr; value = GetNextAllocated(value)) ++found;
    KIV_ASSERT_AS(found == GetStatistics().itemsAllocated, "nItemsFound == mnItemsAllocated");
    return found;
}

void** KivValueGCAllocator::CopyAllocatedToArray(uint32_t* count) {
    *count = 0;
    const uint32_t expected = GetStatistics().itemsAllocated;
    if (expected == 0) return nullptr;
    // Taken from the host, not from this pool, so the array doesn't show up in the walk that fills
    // it.
    auto** array = static_cast<void**>(mHost.pfnMemAlloc(expected * sizeof(void*)));
    KIV_ASSERT_AS(array != nullptr, "pKivValuesArray != NULL");
    if (array == nullptr) return nullptr;
    uint32_t index = 0;
    // The bound on index keeps the copy inside the array even if the walk finds more values than
    // the counter promised.
    for (void* value = GetFirstAllocated(); value != nullptr && index < expected; value = GetNextAllocated(value)) {
        array[index++] = value;
    }
    KIV_ASSERT_AS(index == expected, "nArrayIndex == (int32_t) mnItemsAllocated");
    *count = index;
    return array;
}

// Accepts the null that CopyAllocatedToArray returns for an empty pool. Only the array is freed;
// the values stay allocated.
void KivValueGCAllocator::FreeAllocatedArray(void** array, uint32_t count) {
    if (array != nullptr) KivHostFreeSize(mHost, array, count * sizeof(void*));
}
