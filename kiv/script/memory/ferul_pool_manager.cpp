// FERUL_PoolManager: size classes, pools carved from the front, free lists
// threaded through the freed blocks, and the tracked outside allocations.
#include "kiv/script/memory/ferul_pool_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/ferul_pool_blocks.h"
#include "kiv/script/memory/pool_poison.h"
#include "kiv/script/memory/pool_layout.h"

using namespace KivPoolLayout;

namespace {

// Links and kept sizes live inside free blocks, which are poisoned under the
// sanitizer: every access goes through the poisoning helpers.
void* ReadLink(const unsigned char* at) {
    void* link;
    KivPoolPoison::Peek(&link, at, sizeof link);
    return link;
}
void WriteLink(unsigned char* at, void* link) { KivPoolPoison::Poke(at, &link, sizeof link); }
uint32_t ReadWord(const unsigned char* at) {
    uint32_t word;
    KivPoolPoison::Peek(&word, at, sizeof word);
    return word;
}
// Serves kept sizes in free blocks as well as the size and tag words that MemAlloc puts in front
// of live ones.
void WriteWord(unsigned char* at, uint32_t word) { KivPoolPoison::Poke(at, &word, sizeof word); }

}  // namespace

// Takes no memory. Until Create succeeds mFreeListHeads stays null, which is what IsCreated tests.
FERUL_PoolManager::FERUL_PoolManager(const KivUserFunctions& host) : mHost(host) {}

FERUL_PoolManager::~FERUL_PoolManager() { Destroy(); }

bool FERUL_PoolManager::Create(uint32_t firstPoolSize, uint32_t overflowPoolSize, uint32_t minimumSize,
                               uint32_t largestSize, uint32_t linkOffset, bool storeSize, uint32_t sizeOffset,
                               bool trackOutsideAllocations) {
    // Settings, tables and first pool are put in place before mFreeListHeads is set, so a failure
    // on the way leaves IsCreated false and Allocate returns null.
    KIV_ASSERT(!IsCreated());
    KIV_ASSERT(mHost.pfnMemAlloc != nullptr && mHost.pfnMemFree != nullptr);
    if (IsCreated() || mHost.pfnMemAlloc == nullptr || mHost.pfnMemFree == nullptr) return false;

    // Links are pointers and kept sizes 32-bit words; both must lie inside
    // the smallest block and on their natural boundaries.
    KIV_ASSERT(linkOffset % sizeof(void*) == 0 && sizeOffset % sizeof(uint32_t) == 0);
    // The smallest block has to hold what a free block stores. With 8-byte pointers, a minimumSize
    // of 4 and a linkOffset of 0 give max(4, 0 + 8) = 8, then rounded up to the granule.
    uint32_t minimum = std::max<uint32_t>(minimumSize, linkOffset + static_cast<uint32_t>(sizeof(void*)));
    if (storeSize) minimum = std::max<uint32_t>(minimum, sizeOffset + static_cast<uint32_t>(sizeof(uint32_t)));
    mnMinimumAllocationSize = RoundUp(minimum, kGranule);
    // Rounded down so that rounding a request up can't pass the limit. For a granule of 8, a limit
    // of 100 becomes 96; left at 100, a request of 100 would round to 104 and index past the
    // tables.
    mnMaxSizeAllocation = largestSize & ~(kGranule - 1);
    KIV_ASSERT(mnMaxSizeAllocation >= mnMinimumAllocationSize);
    if (mnMaxSizeAllocation < mnMinimumAllocationSize) return false;

    mnOverflowPoolSize = overflowPoolSize;
    mnOffsetToStoreNext = linkOffset;
    mnOffsetToStoreSize = sizeOffset;
    mbStoreSize = storeSize;
    mbTrackOutside = trackOutsideAllocations;
    mStats = {};

    // One entry per multiple of the granule from zero up to the limit: for a granule of 8 and a
    // limit of 256 that is 256 / 8 + 1 = 33, so index 32 is valid. Entries below the smallest
    // block stay unused.
    mClassCount = mnMaxSizeAllocation / kGranule + 1;
    auto* heads = static_cast<void**>(mHost.pfnMemAlloc(mClassCount * sizeof(void*)));
    auto* stats = static_cast<SizeClassStats*>(mHost.pfnMemAlloc(mClassCount * sizeof(SizeClassStats)));
    // A first pool too small to hold anything is left out rather than treated as an error; the
    // first pooled request then adds an overflow pool.
    const bool wantsFirst = MemPool::UsableFor(firstPoolSize) > 0;
    void* first = wantsFirst ? mHost.pfnMemAlloc(firstPoolSize) : nullptr;
    // The three requests are checked together, so each one that succeeded is given back here.
    // mClassStats and mFreeListHeads are not yet assigned and keep no pointer to the freed tables.
    if (heads == nullptr || stats == nullptr || (wantsFirst && first == nullptr)) {
        if (heads != nullptr) KivHostFreeSize(mHost, heads, mClassCount * sizeof(void*));
        if (stats != nullptr) KivHostFreeSize(mHost, stats, mClassCount * sizeof(SizeClassStats));
        if (first != nullptr) mHost.pfnMemFree(first);
        mClassCount = 0;
        return false;
    }
    std::memset(heads, 0, mClassCount * sizeof(void*));
    std::memset(stats, 0, mClassCount * sizeof(SizeClassStats));
    mClassStats = stats;
    if (first != nullptr) {
        KivSpinLockScope lock(mLock);
        NewPoolLocked(first, firstPoolSize);
    }
    // Assigned last because this pointer is what makes IsCreated true.
    mFreeListHeads = heads;
    return true;
}

// Gives back the tables, the pools and the tracked outside blocks, including blocks callers never
// freed, so pointers into them are dead afterwards. No lock is taken: other threads must be
// finished with the manager. A second call returns at once, which lets the destructor follow an
// explicit Destroy.
void FERUL_PoolManager::Destroy() {
    if (!IsCreated()) return;
    // The table sizes are recomputed from mClassCount, so it may only be reset after both tables
    // are freed.
    KivHostFreeSize(mHost, mFreeListHeads, mClassCount * sizeof(void*));
    KivHostFreeSize(mHost, mClassStats, mClassCount * sizeof(SizeClassStats));
    mFreeListHeads = nullptr;
    mClassStats = nullptr;
    for (MemPool* pool = mPools; pool != nullptr;) {
        // The pool record lies in the memory about to be freed, so its link is read first. The
        // same holds for the outside list below.
        MemPool* next = pool->next;
        KivPoolPoison::Open(pool->Data(), pool->BytesUsed());  // the host's memory again
        mHost.pfnMemFree(pool);
        pool = next;
    }
    mPools = nullptr;
    for (OutsideAllocation* outside = mOutside; outside != nullptr;) {
        OutsideAllocation* next = outside->next;
        mHost.pfnMemFree(outside);
        outside = next;
    }
    mOutside = nullptr;
    mClassCount = 0;
    mStats = {};
}

// Zero means the request is too large for the pools. A size of 0 gets the smallest block. For a
// granule of 8 and a minimum of 8, sizes 17 to 24 all give 24, so they share a free list.
uint32_t FERUL_PoolManager::BlockSizeFor(size_t size) const {
    if (size > mnMaxSizeAllocation) return 0;
    return std::max<uint32_t>(RoundUp(static_cast<uint32_t>(size), kGranule), mnMinimumAllocationSize);
}

FERUL_PoolManager::MemPool* FERUL_PoolManager::NewPoolLocked(void* memory, uint32_t bytes) {
    // The fill covers the whole memory, the place of the pool record included, so it has to come
    // before Make.
    std::memset(memory, kNewPoolFill, bytes);
    mPools = MemPool::Make(memory, bytes, mPools);
    return mPools;
}

// Takes the rounded block size, and CountFreeLocked must later get the same one or the totals
// drift. The caller holds mLock.
void FERUL_PoolManager::CountAllocationLocked(uint32_t blockSize) {
    ++mStats.itemsAllocated;
    mStats.bytesAllocated += blockSize;
    // Outside blocks count in the totals but have no size class, and their index would lie past
    // the table.
    if (blockSize <= mnMaxSizeAllocation) {
        SizeClassStats& c = mClassStats[blockSize / kGranule];
        ++c.allocationsEver;
        if (++c.allocatedNow > c.peakAllocated) c.peakAllocated = c.allocatedNow;
    }
}

void FERUL_PoolManager::CountFreeLocked(uint32_t blockSize) {
    --mStats.itemsAllocated;
    mStats.bytesAllocated -= blockSize;
    if (blockSize <= mnMaxSizeAllocation) --mClassStats[blockSize / kGranule].allocatedNow;
}

// Takes a block whose ownership the caller has checked and puts it at the head of its class list,
// so the block freed last is reused first. The fill comes first, as it would wipe the link and
// size, and the block is poisoned once all is written.
void FERUL_PoolManager::PushFreeLocked(unsigned char* block, uint32_t blockSize) {
#if defined(ZQ_DEBUG)
    std::memset(block, kFreedFill, blockSize);
#else
    // The live tag must not survive in a freed block even without the fill.
    std::memset(block, kFreedFill, kMemAllocPrefix < blockSize ? kMemAllocPrefix : blockSize);
#endif
    // A reference into the table, so the assignment below changes the list head itself.
    void*& head = mFreeListHeads[blockSize / kGranule];
    WriteLink(block + mnOffsetToStoreNext, head);
    if (mbStoreSize) WriteWord(block + mnOffsetToStoreSize, blockSize);
    KivPoolPoison::Close(block, blockSize);
    head = block;
    ++mStats.itemsInFreeLists;
    mStats.bytesInFreeLists += blockSize;
}

// Searches the pools, then the outside list, comparing addresses without reading the block, so an
// unknown pointer can be passed in. The cost grows with the number of pools and tracked blocks.
// The caller holds mLock.
FERUL_PoolManager::Owner FERUL_PoolManager::FindOwnerLocked(const void* block, uint32_t blockSize) const {
    for (MemPool* pool = mPools; pool != nullptr; pool = pool->next) {
        if (pool->HoldsBlock(block, blockSize)) return Owner::Pool;
    }
    if (!mbTrackOutside) return Owner::Outside;
    for (OutsideAllocation* outside = mOutside; outside != nullptr; outside = outside->next) {
        if (outside->ReturnedPointer() == block) return Owner::Outside;
    }
    return Owner::None;
}

void* FERUL_PoolManager::AllocateOutside(size_t size) {
    // With tracking, the list record sits in front of the caller's bytes, and DeallocateOutside
    // adds the same header size when it frees.
    const size_t total = mbTrackOutside ? size + kOutsideHeaderSize : size;
    void* memory = mHost.pfnMemAlloc(total);
    if (memory == nullptr) return nullptr;
    // The size is above a limit that is a multiple of the granule, so the rounded value is too and
    // no size class is touched: for a limit of 256 and a granule of 8, 257 counts as 264.
    const uint32_t counted = RoundUp(static_cast<uint32_t>(size), kGranule);
    KivSpinLockScope lock(mLock);
    CountAllocationLocked(counted);
    if (!mbTrackOutside) return memory;
    auto* outside = static_cast<OutsideAllocation*>(memory);
    outside->previous = nullptr;
    outside->next = mOutside;
    if (mOutside != nullptr) mOutside->previous = outside;
    mOutside = outside;
    return outside->ReturnedPointer();
}

// Tries the free list of the class, then the uncarved end of a pool, then a new overflow pool.
// Null means the manager isn't created, the size is too large, or no further pool could be had.
void* FERUL_PoolManager::Allocate(size_t size) {
    KIV_ASSERT(IsCreated());
    if (!IsCreated()) return nullptr;
    if (size > mnMaxSizeAllocation) {
        // Keeps the rounding and the added header within 32 bits, since the counted size is cast
        // to uint32_t.
        if (size > 0xFFFFFFFFu - kOutsideHeaderSize - kGranule) return nullptr;
        return AllocateOutside(size);
    }
    const uint32_t n = BlockSizeFor(size);
    {
        KivSpinLockScope lock(mLock);
        void*& head = mFreeListHeads[n / kGranule];
        if (head != nullptr) {
            auto* block = static_cast<unsigned char*>(head);
            KIV_ASSERT_AS(!mbStoreSize || ReadWord(block + mnOffsetToStoreSize) == n,
                          "pReturn[mnOffsetToStoreSize] == (nSize)");
            // The link must be taken out before the block is handed over, because the caller may
            // overwrite it.
            head = ReadLink(block + mnOffsetToStoreNext);
            --mStats.itemsInFreeLists;
            mStats.bytesInFreeLists -= n;
            CountAllocationLocked(n);
            KivPoolPoison::Open(block, n);
            return block;
        }
        // The first pool with room wins, newest first. A pool with 40 bytes left is passed over
        // for a block of 64 but can still serve one of 32 later.
        for (MemPool* pool = mPools; pool != nullptr; pool = pool->next) {
            if (pool->CanFitBytes(n)) {
                CountAllocationLocked(n);
                return pool->ConsumeBytes(n);
            }
        }
    }
    // Every pool is full: one more of the overflow size. A zero or too small
    // overflow size fails the request instead of writing past a pool.
    KIV_ASSERT_MSG(mnOverflowPoolSize != 0, "Attempting to allocate a overflow pool of 0 bytes");
    if (mnOverflowPoolSize == 0) return nullptr;
    KIV_ASSERT_AS(MemPool::UsableFor(mnOverflowPoolSize) >= n, "pPool->CanFitBytes( nSize )");
    if (MemPool::UsableFor(mnOverflowPoolSize) < n) return nullptr;
    // The lock was released above, so the host is called without it. Two threads that find the
    // pools full together may each add a pool.
    void* memory = mHost.pfnMemAlloc(mnOverflowPoolSize);
    if (memory == nullptr) return nullptr;
    KivSpinLockScope lock(mLock);
    MemPool* pool = NewPoolLocked(memory, mnOverflowPoolSize);
    CountAllocationLocked(n);
    // Carved under the same lock that added the pool, so no other thread can use up the room
    // first.
    return pool->ConsumeBytes(n);
}

// The size must be the one given to Allocate: the counters and the size passed to the host are
// both derived from it.
void FERUL_PoolManager::DeallocateOutside(void* block, size_t size) {
    const uint32_t counted = RoundUp(static_cast<uint32_t>(size), kGranule);
    if (!mbTrackOutside) {
        {
            KivSpinLockScope lock(mLock);
            CountFreeLocked(counted);
        }
        KivHostFreeSize(mHost, block, size);
        return;
    }
    OutsideAllocation* outside = OutsideAllocation::FromReturnedPointer(block);
    {
        KivSpinLockScope lock(mLock);
        // The record in front of the block is read only after the list confirms the pointer; for
        // an unknown address those bytes would be something else.
        if (FindOwnerLocked(block, 0) != Owner::Outside) {
            KIV_ASSERT_AS(false, "bFound && \"Error! Deallocate recieved pointer to object that was not allocated here!\"");
            return;
        }
        // A block without a predecessor is the list head, so mOutside moves on instead.
        if (outside->previous != nullptr) outside->previous->next = outside->next;
        else mOutside = outside->next;
        if (outside->next != nullptr) outside->next->previous = outside->previous;
        CountFreeLocked(counted);
    }
    KivHostFreeSize(mHost, outside, size + kOutsideHeaderSize);
}

// The size alone decides between pool and host, so it must fall in the class that was allocated.
// For a granule of 8 and a minimum of 8, a block taken with 17 may be freed with 24, but not with
// 25. This call looks for no live tag; MemFree does.
void FERUL_PoolManager::Deallocate(void* block, size_t size) {
    KIV_ASSERT_AS(block != nullptr, "pNowFree != NULL && \"Attempting to Deallocate NULL pointer!\"");
    if (block == nullptr || !IsCreated()) return;
    if (size > mnMaxSizeAllocation) {
        DeallocateOutside(block, size);
        return;
    }
    const uint32_t n = BlockSizeFor(size);
    KivSpinLockScope lock(mLock);
    if (FindOwnerLocked(block, n) != Owner::Pool) {
        KIV_ASSERT_AS(false, "bFound && \"Error! Deallocate recieved pointer to object that was not allocated here!\"");
        return;
    }
    CountFreeLocked(n);
    PushFreeLocked(static_cast<unsigned char*>(block), n);
}

// Asks Allocate for the size plus a prefix, writes the size and the live tag there and returns the
// address behind it. The prefix counts towards the limit, so a request just under it can become an
// outside allocation.
void* FERUL_PoolManager::MemAlloc(size_t size) {
    KIV_ASSERT_AS(size != 0, "nAllocatedSize != 0");
    if (size > 0xFFFFFFFFu - 2 * kMemAllocPrefix - kOutsideHeaderSize) return nullptr;
    auto* block = static_cast<unsigned char*>(Allocate(size + kMemAllocPrefix));
    if (block == nullptr) return nullptr;
    WriteWord(block, static_cast<uint32_t>(size));
    WriteWord(block + 4, kLiveTag);
    return block + kMemAllocPrefix;
}

void FERUL_PoolManager::MemFree(void* pointer, size_t size) {
    KIV_ASSERT_AS(pointer != nullptr, "pNowFree != NULL && \"Attempting to Deallocate NULL pointer!\"");
    if (pointer == nullptr || !IsCreated()) return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - kMemAllocPrefix;
    {
        // The lock is held from the tag check until the block is on its free list. Of two threads
        // freeing the same pointer, the second finds the tag overwritten.
        KivSpinLockScope lock(mLock);
        MemPool* owner = nullptr;
        for (MemPool* pool = mPools; pool != nullptr && owner == nullptr; pool = pool->next) {
            // Only the prefix is checked at first, because the block's real size isn't known until
            // the prefix has been read.
            if (pool->HoldsBlock(block, kMemAllocPrefix)) owner = pool;
        }
        if (owner != nullptr) {
            // A block freed already, or an address inside a pool that no
            // MemAlloc returned, has no live tag: refused.
            const uint32_t kept = ReadWord(block);
            const bool live = ReadWord(block + 4) == kLiveTag;
            // Zero also results when the kept size is too large for a pooled block, and is refused
            // below.
            const uint32_t n = live ? BlockSizeFor(size_t{kept} + kMemAllocPrefix) : 0;
            const bool holds = n != 0 && owner->HoldsBlock(block, n);
            KIV_ASSERT_AS(holds, "bFound && \"Error! Deallocate recieved pointer to object that was not allocated here!\"");
            if (!holds) return;
            KIV_ASSERT_AS(kept == size, "*pBuffer == nAllocatedSize && \"Buffer Deallocated with the wrong Size!!!!\"");
            CountFreeLocked(n);
            // Uses the class of the kept size: after MemAlloc(20), MemFree(p, 40) is reported, yet
            // the block returns to the list for 20 + kMemAllocPrefix.
            PushFreeLocked(block, n);
            return;
        }
        // With tracking, the list must know the block before its prefix is read below.
        if (mbTrackOutside && FindOwnerLocked(block, 0) != Owner::Outside) {
            KIV_ASSERT_AS(false, "bFound && \"Error! Deallocate recieved pointer to object that was not allocated here!\"");
            return;
        }
    }
    // An outside block: its prefix is ours (tracked) or trusted (untracked).
    const uint32_t kept = ReadWord(block);
    const bool live = ReadWord(block + 4) == kLiveTag;
    const size_t total = size_t{kept} + kMemAllocPrefix;
    KIV_ASSERT_AS(live && total > mnMaxSizeAllocation, "bFound && \"Error! Deallocate recieved pointer to object that was not allocated here!\"");
    // Allocate sends only totals above the limit outside, so a smaller one can't belong to an
    // outside block.
    if (!live || total <= mnMaxSizeAllocation) return;
    KIV_ASSERT_AS(kept == size, "*pBuffer == nAllocatedSize && \"Buffer Deallocated with the wrong Size!!!!\"");
    WriteWord(block + 4, 0);
    // The total with the prefix is what Allocate was given, so the counters and the host see
    // matching sizes.
    DeallocateOutside(block, total);
}

// Counts carved bytes, blocks now on free lists included, so freeing doesn't lower it. Outside
// allocations are left out.
uint32_t FERUL_PoolManager::GetTotalBytesUsed() {
    KivSpinLockScope lock(mLock);
    uint32_t total = 0;
    for (MemPool* pool = mPools; pool != nullptr; pool = pool->next) total += pool->BytesUsed();
    return total;
}

void* FERUL_PoolManager::GetFirstOutsideAllocation() {
    KivSpinLockScope lock(mLock);
    return mbTrackOutside && mOutside != nullptr ? mOutside->ReturnedPointer() : nullptr;
}

void* FERUL_PoolManager::GetNextOutsideAllocation(void* previous) {
    if (!mbTrackOutside || previous == nullptr) return nullptr;
    KivSpinLockScope lock(mLock);
    // Reads the record in front of `previous`, which must therefore still be allocated; fetch the
    // next pointer before freeing it.
    OutsideAllocation* next = OutsideAllocation::FromReturnedPointer(previous)->next;
    return next != nullptr ? next->ReturnedPointer() : nullptr;
}

FERUL_PoolManager::Statistics FERUL_PoolManager::GetStatistics() {
    KivSpinLockScope lock(mLock);
    return mStats;
}

FERUL_PoolManager::SizeClassStats FERUL_PoolManager::GetSizeClassStats(size_t size) {
    const uint32_t n = BlockSizeFor(size);
    // Before Create there is no counter table to read.
    if (n == 0 || !IsCreated()) return {};
    KivSpinLockScope lock(mLock);
    return mClassStats[n / kGranule];
}
