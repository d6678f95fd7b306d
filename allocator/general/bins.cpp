// Bins, the top chunk and high/low allocation of GeneralAllocator. The heap
// mutex is held by every caller.
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

void GeneralAllocator::PlaceChunkInBin(Chunk* chunk) {
    const size_t size = GetChunkSize(chunk);
    const unsigned index = BinIndex(size);
    Chunk* bin = GetBin(index);
    Chunk* before = bin->mpNextChunk;  // insert in front of this one
    if (!SizeIsWithinSmallBinRange(size) && before != bin) {
        // Large bins run from the largest (head) to the smallest (tail). The
        // chunk goes in front of the first chunk from the head that is not
        // larger; the list is sorted, so that place is found from whichever
        // end is nearer in size (each step of the walk is a cache miss).
        Chunk* tail = bin->mpPrevChunk;
        const size_t headSize = GetChunkSize(before);
        if (size < tail->mnSize) {
            before = bin;
        } else if (headSize <= size || headSize - size <= size - GetChunkSize(tail)) {
            while (GetChunkSize(before) > size) before = before->mpNextChunk;
        } else {
            while (tail != bin && GetChunkSize(tail) <= size) tail = tail->mpPrevChunk;
            before = tail->mpNextChunk;
        }
    }
    chunk->mpNextChunk = before;
    chunk->mpPrevChunk = before->mpPrevChunk;
    before->mpPrevChunk->mpNextChunk = chunk;
    before->mpPrevChunk = chunk;
    MarkBinNonEmpty(index);
}

Chunk* GeneralAllocator::FindFitInLargeBin(unsigned index, size_t m, bool high) {
    Chunk* bin = GetBin(index);
    Chunk* largest = bin->mpNextChunk;
    // The bin is sorted, largest at its head: when that is too small, nothing fits.
    if (largest == bin || GetChunkSize(largest) < m) return nullptr;
    Chunk* smallest = bin->mpPrevChunk;
    const size_t smallestSize = GetChunkSize(smallest);
    if (!mpHighFence && smallestSize < m && GetChunkSize(largest) - m < m - smallestSize) {
        // Nearer the large end: the last chunk from the head that still fits
        // is the same one the walk from the tail meets first.
        Chunk* fit = largest;
        while (fit->mpNextChunk != bin && GetChunkSize(fit->mpNextChunk) >= m) fit = fit->mpNextChunk;
        return fit;
    }
    for (Chunk* chunk = smallest; chunk != bin; chunk = chunk->mpPrevChunk) {
        if (GetChunkSize(chunk) >= m && ChunkMatchesHighLow(chunk, m, high)) return chunk;
    }
    return nullptr;
}

void GeneralAllocator::SetTopChunk(Chunk* chunk, size_t size) {
    chunk->mpPrevChunk = chunk->mpNextChunk = chunk;
    chunk->mnSize = size | kChunkFlagPrevInUse;
    Chunk* next = GetChunkAtOffset(chunk, size);
    next->mnPriorSize = size;
    if (GetPrevChunkIsInUse(next)) AssertionFailure("!GetPrevChunkIsInUse(pNextChunk)", kGAErrorCorruptedChunk, next);
    mpTopChunk = chunk;
    UpdateHighFence();
}

void GeneralAllocator::SetNewTopChunk(Chunk* chunk, bool binOldTop) {
    if (HasTopChunk() && GetChunkIsInUse(mpTopChunk))
        AssertionFailure("!GetChunkIsInUse(mpTopChunk)", kGAErrorCorruptedChunk, mpTopChunk);
    Chunk* oldTop = mpTopChunk;
    chunk->mpPrevChunk = chunk->mpNextChunk = chunk;
    mpTopChunk = chunk;
    if (binOldTop && oldTop != GetNoTopChunk()) LinkChunkToUnsortedBin(oldTop);
    if (!mbHighFenceFrozen) UpdateHighFence();
}

void GeneralAllocator::FindNewTopChunk() {
    Chunk* choice = nullptr;
    Chunk* largest = nullptr;
    for (CoreBlock* block = mHeadCoreBlock.mpNextCoreBlock; block != &mHeadCoreBlock && !choice;
         block = block->mpNextCoreBlock) {
        if (block->mnSize == 0) continue;
        Chunk* fence = GetFenceChunk(block);
        for (Chunk* chunk = block->mpFirstChunk; chunk < fence;) {
            const size_t size = GetChunkSize(chunk);
            if (size == 0) break;
            Chunk* next = GetChunkAtOffset(chunk, size);
            if (!GetPrevChunkIsInUse(next) && chunk != mpTopChunk) {
                if (size > kFindTopChunkPreferredSize || next == fence) {
                    choice = chunk;
                    break;
                }
                if (!largest || size > GetChunkSize(largest)) largest = chunk;
            }
            chunk = next;
        }
    }
    if (!choice) choice = largest;
    if (!choice) {
        mpTopChunk = GetNoTopChunk();
        return;
    }
    UnlinkChunk(choice);
    choice->mpPrevChunk = choice->mpNextChunk = choice;
    mpTopChunk = choice;
    UpdateHighFence();
}

void GeneralAllocator::UpdateHighFence() {
    if (mpHighFence && HasTopChunk())
        mpHighFence = reinterpret_cast<char*>(mpTopChunk) + GetChunkSize(mpTopChunk) / 2;
}

void GeneralAllocator::SetHighAllocation(bool enable) {
    ScopedMutexLock lock(mpMutex);
    if (!enable) {
        mpHighFence = nullptr;
    } else if (!mbHighFenceFrozen) {
        if (!mpHighFence) mpHighFence = reinterpret_cast<char*>(1);
        UpdateHighFence();
    }
}

void GeneralAllocator::FreezeHighFence() {
    // High and low halves make no sense across several cores: off for good.
    mpHighFence = nullptr;
    mbHighFenceFrozen = true;
}

}  // namespace Vy::Allocator
