// FERUL_PoolManager: the UI runtime's pooled block allocator. Blocks of up to
// a configured size are carved from large pools obtained from the host and
// recycled through one free list per size class; larger requests go to the
// host ("outside allocations"), optionally tracked on a list. Pool memory goes
// back to the host only in Destroy.
//
// Any thread may allocate and free: one spin lock per manager guards the free
// lists, the pools, the outside list and the statistics; the host is never
// called with it held. A block or pointer the manager did not hand out is
// reported and refused, never put on a free list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/script/core/kiv_spin_lock.h"
#include "kiv/script/core/kiv_user_functions.h"

class FERUL_PoolManager {
  public:
    struct SizeClassStats {
        uint32_t allocationsEver;
        uint32_t allocatedNow;
        uint32_t peakAllocated;
    };
    struct Statistics {
        uint32_t itemsAllocated;
        uint32_t itemsInFreeLists;
        uint32_t bytesAllocated;
        uint32_t bytesInFreeLists;
    };

    // The host functions are copied; pfnMemAlloc and pfnMemFree must be set.
    explicit FERUL_PoolManager(const KivUserFunctions& host);
    ~FERUL_PoolManager();
    FERUL_PoolManager(const FERUL_PoolManager&) = delete;
    FERUL_PoolManager& operator=(const FERUL_PoolManager&) = delete;

    // Link and size offsets are in bytes inside a free block; the size is kept
    // only when storeSize is true. False when the host refuses the tables or
    // the first pool (the manager then stays empty and refuses requests).
    bool Create(uint32_t firstPoolSize, uint32_t overflowPoolSize, uint32_t minimumSize, uint32_t largestSize,
                uint32_t linkOffset, bool storeSize, uint32_t sizeOffset, bool trackOutsideAllocations);
    void Destroy();

    // Prefixed pair: the size is kept in front of the block, and MemFree frees
    // what was allocated even when it is told another size (reported).
    void* MemAlloc(size_t size);
    void MemFree(void* block, size_t size);

    // Unprefixed pair: the caller knows the size. Null on failure.
    void* Allocate(size_t size);
    void Deallocate(void* block, size_t size);

    uint32_t GetTotalBytesUsed();
    // Returned pointers of tracked outside allocations, newest first; null at
    // the end or without tracking. Not for use while other threads allocate.
    void* GetFirstOutsideAllocation();
    void* GetNextOutsideAllocation(void* previous);

    Statistics GetStatistics();
    // Counters of the size class that a request of `size` bytes falls in;
    // zeros for an outside size.
    SizeClassStats GetSizeClassStats(size_t size);

    // Block size that a request of `size` bytes takes (size class).
    uint32_t BlockSizeFor(size_t size) const;
    uint32_t GetMaxSizeAllocation() const { return mnMaxSizeAllocation; }
    uint32_t GetMinimumAllocationSize() const { return mnMinimumAllocationSize; }
    bool IsCreated() const { return mFreeListHeads != nullptr; }

    // Records kept inside host memory (ferul_pool_blocks.h).
    struct MemPool;
    struct OutsideAllocation;

  protected:
    enum class Owner { None, Pool, Outside };

    // Which part of the manager holds `block`; with tracking off a block
    // outside the pools is taken as an outside allocation.
    Owner FindOwnerLocked(const void* block, uint32_t blockSize) const;
    void* AllocateOutside(size_t size);
    void DeallocateOutside(void* block, size_t size);
    void PushFreeLocked(unsigned char* block, uint32_t blockSize);
    void CountAllocationLocked(uint32_t blockSize);
    void CountFreeLocked(uint32_t blockSize);
    MemPool* NewPoolLocked(void* memory, uint32_t bytes);

    KivUserFunctions mHost;
    KivSpinLock mLock;

    void** mFreeListHeads = nullptr;  // one per size class, index = size / granule
    SizeClassStats* mClassStats = nullptr;
    uint32_t mClassCount = 0;
    MemPool* mPools = nullptr;  // newest first
    OutsideAllocation* mOutside = nullptr;

    uint32_t mnOverflowPoolSize = 0;
    uint32_t mnMaxSizeAllocation = 0;
    uint32_t mnOffsetToStoreNext = 0;  // bytes
    uint32_t mnOffsetToStoreSize = 0;  // bytes
    uint32_t mnMinimumAllocationSize = 0;
    bool mbStoreSize = false;
    bool mbTrackOutside = false;

    Statistics mStats = {};
};
