// KivValueGCAllocator: the value pool. A FERUL_PoolManager whose free blocks
// keep their free-list link where a live value keeps its virtual-table
// pointer and their size where a live value keeps its header word, so the
// collector can walk every block of every pool: a set bit 0 in that word
// means a live value, spanning the size its type reports; a clear bit means a
// free block, spanning the size it keeps.
//
// The walk runs on the simulation thread while nothing else allocates or
// frees values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/script/memory/ferul_pool_manager.h"
#include "kiv/script/memory/kiv_value_types.h"

// Size in bytes of the live value at `value`. It is also asked while a value
// is being freed, after its destructor has run, so it may read only the
// header word and fields that outlive the destructor.
using KivValueSizeFn = uint32_t (*)(const void* value);

class KivValueGCAllocator : public FERUL_PoolManager {
  public:
    KivValueGCAllocator(const KivUserFunctions& host, KivValueSizeFn sizeOf);

    // Blocks from the smallest to the largest value size of `range`.
    bool Create(uint32_t poolSize, uint32_t overflowSize, KivValueSizeRange range);

    // A block whose header word reads "allocated" and nothing else; the
    // value's constructor fills in the rest of that word.
    void* MemAlloc(size_t size);
    // Frees a live value with the size its type reports (a different `size`
    // is reported); a value freed already, or a pointer the pool did not
    // give, is reported and refused.
    void MemFree(void* value, size_t size);

    // Collected values are never made in arrays: reported, then served by
    // the host directly.
    void* MemAllocArray(size_t size);
    void MemFreeArray(void* block);

    void* GetFirstAllocated();
    void* GetNextAllocated(void* value);
    // Every live value, in walk order, in an array from the host; `count`
    // receives its length. Null (count 0) when there are none.
    void** CopyAllocatedToArray(uint32_t* count);
    void FreeAllocatedArray(void** array, uint32_t count);
    uint32_t CountAllocated();

    static bool IsAllocated(const void* block);
    static uint32_t ReadHeaderWord(const void* block);

  private:
    // First live block at or after `at` inside `pool`, then in later pools,
    // then on the outside list.
    void* ScanFrom(MemPool* pool, unsigned char* at);
    uint32_t LiveBlockSize(const void* value) const;

    KivValueSizeFn mSizeOf;
};
