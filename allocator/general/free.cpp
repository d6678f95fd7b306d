// Releasing chunks: FreeInternal, the merge with free neighbours shared with
// ClearFastBins, and the cheap checks that a pointer handed back is a live
// chunk of this heap. Reuse-cache and fast-bin chunks stay marked in use
// (their successor's previous-in-use bit is set); fast bins are merged before
// a large request, the reuse cache only when the whole cache is cleared.
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

// Finds the whole free range through boundary tags: a clear previous-in-use bit makes mnPriorSize
// the distance back to the free chunk before, and the size leads to the chunk after. Freeing 64
// bytes between a free 96 and a free 128 gives 64 + 96 = 160, then 160 + 128 = 288, filed once.
// Parked neighbours count as in use and stay apart. Callers must go on with the returned chunk,
// since the start may have moved back.
Chunk* GeneralAllocator::MergeAndFileFreeChunk(Chunk* chunk, bool* mergedIntoTop) {
    size_t size = GetChunkSize(chunk);
    Chunk* next = GetChunkAtOffset(chunk, size);
    const size_t nextSize = GetChunkSize(next);
    if (nextSize == 0) AssertionFailure("nNextChunkSizeContig > 0", kGAErrorCorruptedHeap, chunk);
    bool intoTop = false;
    if (!GetPrevChunkIsInUse(chunk)) {
        Chunk* prev = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(chunk) - chunk->mnPriorSize);
        if (prev == mpTopChunk) intoTop = true;
        UnlinkFreeChunk(prev);
        size += GetChunkSize(prev);
        chunk = prev;
    }
    if (nextSize != 0 && !GetChunkIsInUse(next)) {
        if (next == mpTopChunk) intoTop = true;
        UnlinkFreeChunk(next);
        size += nextSize;
    } else {
        // Clearing this bit is what marks the chunk free. A free successor needs no such step,
        // because the chunk behind it already has the bit clear.
        next->mnSize &= ~kChunkFlagPrevInUse;
    }
    // Free neighbours are merged when filed, so the chunk before the merged range is in use and
    // its bit can be set outright.
    chunk->mnSize = size | kChunkFlagPrevInUse;
    SetChunkFooter(chunk, size);
    if (intoTop) {
        SetTopChunk(chunk, size);
    } else {
        LinkChunkToUnsortedBin(chunk);
    }
    if (mergedIntoTop) *mergedIntoTop = intoTop;
    return chunk;
}

bool GeneralAllocator::CheckUserPointer(const void* data) const {
    // An address inside the allocator object is turned away before anything there is read as a
    // chunk header.
    if (IsInsideSelf(data)) {
        AssertionFailure("(((char*)pData < (char*)this) || ((char*)pData >= ((char*)this + mnObjectSize)))",
                         kGAErrorChunkOutsideHeap, data);
        return false;
    }
    const Chunk* chunk = GetChunkPtrFromDataPtr(data);
    bool plausible;
    // The map-region flag is read from the header, so a misaligned pointer is settled first. A set
    // flag is believed only when no core block holds the address.
    if (!IsAligned(data, kMinAlignment)) {
        plausible = false;
    } else if (GetChunkIsMMapped(chunk)) {
        plausible = !FindCoreBlockForAddress(chunk) && IsPlausibleMMappedChunk(chunk);
    } else {
        plausible = IsPlausibleUserChunk(chunk);
    }
    if (!plausible) AssertionFailure("GetChunkIsInUse(pChunk) && FindCoreBlockForAddress(pChunk)", kGAErrorBadUserPointer, data);
    return plausible;
}

void GeneralAllocator::FreeInternal(void* data) {
    // Null returns before the validation step and so does not advance its counter.
    if (!data) return;
    AutoValidationStep();
    // The common case: a live chunk of one of the cores. The rest (map
    // regions, and every bad pointer, which it reports) go the long way.
    if (FreePlausibleHeapBlock(data)) return;
    if (CheckUserPointer(data) && GetChunkIsMMapped(GetChunkPtrFromDataPtr(data)))
        FreeMMappedChunk(GetChunkPtrFromDataPtr(data));
}

void GeneralAllocator::FreeToBins(Chunk* chunk, size_t size) {
    // With high/low allocation on, a small chunk at or above the split address is merged instead
    // of parked.
    if (size <= GetMaxFastBinChunkSize() && ChunkMatchesHighLow(chunk, size, false)) {
        Chunk*& head = mpFastBinArray[FastBinIndex(size)];
        chunk->mpNextChunk = head;
        head = chunk;
        // While this flag is set IsPlausibleUserChunk refuses the chunk, so freeing it again is
        // reported instead of linking it twice.
        chunk->mnSize |= kChunkFlagFastBin | kChunkFlagInternal;
        mnMaxFastBinChunkSize |= 1;
        return;
    }

    Chunk* merged = MergeAndFileFreeChunk(chunk, nullptr);
    const size_t mergedSize = GetChunkSize(merged);
    // Only a free chunk that reaches its core's fences forms a tail to give back, so a large merge
    // elsewhere does not trim.
    if (mergedSize >= kTrimMinimumFreeSize && mergedSize >= mnTrimThreshold &&
        GetChunkSize(GetNextChunk(merged)) == kFenceChunkSize)
        TrimCore(mnTopPad);
}

void GeneralAllocator::ClearFastBins() {
    if (mpMutex && GVMMutexGetLockCount(mpMutex) <= 0)
        AssertionFailure("!mpMutex || GVMMutexGetLockCount(mpMutex) > 0", kGAErrorInternal);
    FlushReuseCache();
    // Zero means no size limit and no parked fast-bin chunks. Init then sets up a heap that is not
    // yet initialised; in one that is, it adds no core.
    if (mnMaxFastBinChunkSize == 0) {
        Init(nullptr, 0, true, false, nullptr, nullptr);
        return;
    }
    MergeFastBinChunks();
}

void GeneralAllocator::FlushReuseCache() {
    // Works on a copy of the mask, as taking a class's last chunk clears its bit in the member.
    // Each round drops the lowest set bit: binary 1010 visits class 1, then class 3.
    for (uint64_t mask = mnReuseClassMask; mask; mask &= mask - 1) {
        const unsigned index = unsigned(__builtin_ctzll(mask));
        // Of two adjacent parked chunks, the first taken still sees the other as in use; the
        // second then merges with it.
        while (Chunk* chunk = TakeFromReuseCache(index)) {
            if (GetChunkSize(GetNextChunk(chunk)) == 0)
                AssertionFailure("nNextChunkSizeContig > 0", kGAErrorCorruptedChunk, chunk);
            MergeAndFileFreeChunk(chunk, nullptr);
        }
    }
}

void GeneralAllocator::MergeFastBinChunks() {
    for (Chunk*& head : mpFastBinArray) {
        Chunk* chunk = head;
        head = nullptr;
        while (chunk) {
            // Read before the merge, because filing the chunk in the unsorted bin overwrites
            // mpNextChunk.
            Chunk* next = chunk->mpNextChunk;
            chunk->mnSize &= ~(kChunkFlagFastBin | kChunkFlagInternal);
            if (GetChunkSize(GetNextChunk(chunk)) == 0)
                AssertionFailure("nNextChunkSizeContig > 0", kGAErrorCorruptedChunk, chunk);
            MergeAndFileFreeChunk(chunk, nullptr);
            chunk = next;
        }
    }
    // Drops the chunks-exist bit and keeps the size limit: 129 becomes 128.
    mnMaxFastBinChunkSize &= ~size_t(1);
    if (GetFastBinChunksExist()) AssertionFailure("!GetFastBinChunksExist()", kGAErrorInternal);
}

}  // namespace Vy::Allocator
