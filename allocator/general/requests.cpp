// The public request operations and size queries: each takes the heap lock
// around its unlocked form.
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

void* GeneralAllocator::Malloc(size_t size, uint32_t flags) {
    ScopedMutexLock lock(mpMutex);
    return MallocInternal(size, flags);
}

void* GeneralAllocator::Calloc(size_t count, size_t size, uint32_t flags) {
    ScopedMutexLock lock(mpMutex);
    return CallocInternal(count, size, flags);
}

void* GeneralAllocator::Realloc(void* data, size_t size, uint32_t flags) {
    ScopedMutexLock lock(mpMutex);
    return ReallocInternal(data, size, flags);
}

void GeneralAllocator::Free(void* data) {
    ScopedMutexLock lock(mpMutex);
    FreeInternal(data);
}

void* GeneralAllocator::MallocAligned(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags) {
    ScopedMutexLock lock(mpMutex);
    return MallocAlignedInternal(size, alignment, alignmentOffset, flags);
}

void** GeneralAllocator::MallocMultiple(size_t count, const size_t* sizes, void** pointerArray, uint32_t flags) {
    ScopedMutexLock lock(mpMutex);
    return MallocMultipleInternal(count, count, sizes, pointerArray, flags);
}

void** GeneralAllocator::MallocMultiple(size_t count, size_t size, void** pointerArray, uint32_t flags) {
    ScopedMutexLock lock(mpMutex);
    return MallocMultipleInternal(count, 1, &size, pointerArray, flags);
}

void GeneralAllocator::ClearCache() {
    ScopedMutexLock lock(mpMutex);
    ClearFastBins();
}

size_t GeneralAllocator::GetUsableSize(const void* data) {
    if (!data) return 0;
    ScopedMutexLock lock(mpMutex);
    const Chunk* chunk = GetChunkPtrFromDataPtr(data);
    if (GetChunkIsMMapped(chunk) || (GetChunkIsInUse(chunk) && !GetChunkIsFastBin(chunk)))
        return GetChunkSize(chunk) - kChunkHeaderSize;
    return 0;
}

size_t GeneralAllocator::GetBlockSize(const void* data, bool usable) {
    ScopedMutexLock lock(mpMutex);
    const size_t size = GetChunkSize(GetChunkPtrFromDataPtr(data));
    // The usable part ends before the next chunk's header.
    return usable ? size - kChunkHeaderSize : size;
}

size_t GeneralAllocator::GetLargestFreeBlock(bool clearCache) {
    ScopedMutexLock lock(mpMutex);
    if (!HasTopChunk()) return 0;
    if (clearCache) ClearFastBins();
    size_t largest = GetChunkSize(mpTopChunk);
    // Large bins hold their biggest chunk at the head.
    for (unsigned i = kBinCount - 1; i > kUnsortedBin; --i) {
        if (!BinIsEmpty(i)) {
            const size_t size = GetChunkSize(mBinArray[i].mpNextChunk);
            if (size > largest) largest = size;
            break;
        }
    }
    const Chunk* unsorted = &mBinArray[kUnsortedBin];
    for (const Chunk* chunk = unsorted->mpNextChunk; chunk != unsorted; chunk = chunk->mpNextChunk)
        if (GetChunkSize(chunk) > largest) largest = GetChunkSize(chunk);
    if (!clearCache && largest < GetMaxFastBinChunkSize()) {
        for (unsigned i = kFastBinCount; i-- > 0;) {
            if (mpFastBinArray[i]) {
                if (GetChunkSize(mpFastBinArray[i]) > largest) largest = GetChunkSize(mpFastBinArray[i]);
                break;
            }
        }
    }
    return largest;
}

}  // namespace Vy::Allocator
