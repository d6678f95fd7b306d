// Releasing chunks: FreeInternal, the merge with free neighbours shared with
// ClearFastBins, and the cheap checks that a pointer handed back is a live
// chunk of this heap. Fast-bin chunks stay marked in use (their successor's
// previous-in-use bit is set) and are only merged when the cache is cleared.
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

bool GeneralAllocator::IsPlausibleUserChunk(const Chunk* chunk) const {
    if (chunk->mnSize & kChunkFlagFastBin) return false;  // already freed into a fast bin
    const size_t size = GetChunkSize(chunk);
    if (size < kMinChunkSize) return false;
    const CoreBlock* block = mHeadCoreBlock.mpNextCoreBlock;
    const char* p = reinterpret_cast<const char*>(chunk);
    while (block != &mHeadCoreBlock &&
           !(p >= reinterpret_cast<const char*>(block) && p < reinterpret_cast<const char*>(block) + block->mnSize))
        block = block->mpNextCoreBlock;
    if (block == &mHeadCoreBlock || chunk < block->mpFirstChunk) return false;
    const Chunk* fence = GetFenceChunk(block);
    if (chunk >= fence || size > size_t(reinterpret_cast<const char*>(fence) - reinterpret_cast<const char*>(chunk)))
        return false;
    const Chunk* next = GetChunkAtOffset(chunk, size);
    return GetPrevChunkIsInUse(next) && next->mnPriorSize == size;
}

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
        next->mnSize &= ~kChunkFlagPrevInUse;
    }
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
    if (IsInsideSelf(data)) {
        AssertionFailure("(((char*)pData < (char*)this) || ((char*)pData >= ((char*)this + mnObjectSize)))",
                         kGAErrorChunkOutsideHeap, data);
        return false;
    }
    const Chunk* chunk = GetChunkPtrFromDataPtr(data);
    bool plausible;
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
    if (!data) return;
    AutoValidationStep();
    if (!CheckUserPointer(data)) return;
    Chunk* chunk = GetChunkPtrFromDataPtr(data);
    if (GetChunkIsMMapped(chunk)) {
        FreeMMappedChunk(chunk);
        return;
    }

    const size_t size = GetChunkSize(chunk);
    if (size <= GetMaxFastBinChunkSize() && ChunkMatchesHighLow(chunk, size, false)) {
        Chunk*& head = mpFastBinArray[FastBinIndex(size)];
        chunk->mpNextChunk = head;
        head = chunk;
        chunk->mnSize |= kChunkFlagFastBin | kChunkFlagInternal;
        mnMaxFastBinChunkSize |= 1;
        return;
    }

    Chunk* merged = MergeAndFileFreeChunk(chunk, nullptr);
    const size_t mergedSize = GetChunkSize(merged);
    if (mergedSize >= kTrimMinimumFreeSize && mergedSize >= mnTrimThreshold &&
        GetChunkSize(GetNextChunk(merged)) == kFenceChunkSize)
        TrimCore(mnTopPad);
}

void GeneralAllocator::ClearFastBins() {
    if (mpMutex && GVMMutexGetLockCount(mpMutex) <= 0)
        AssertionFailure("!mpMutex || GVMMutexGetLockCount(mpMutex) > 0", kGAErrorInternal);
    if (mnMaxFastBinChunkSize == 0) {
        Init(nullptr, 0, true, false, nullptr, nullptr);
        return;
    }
    for (Chunk*& head : mpFastBinArray) {
        Chunk* chunk = head;
        head = nullptr;
        while (chunk) {
            Chunk* next = chunk->mpNextChunk;
            chunk->mnSize &= ~(kChunkFlagFastBin | kChunkFlagInternal);
            if (GetChunkSize(GetNextChunk(chunk)) == 0)
                AssertionFailure("nNextChunkSizeContig > 0", kGAErrorCorruptedChunk, chunk);
            MergeAndFileFreeChunk(chunk, nullptr);
            chunk = next;
        }
    }
    mnMaxFastBinChunkSize &= ~size_t(1);
    if (GetFastBinChunksExist()) AssertionFailure("!GetFastBinChunksExist()", kGAErrorInternal);
}

}  // namespace Vy::Allocator
