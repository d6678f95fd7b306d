// Map regions of GeneralAllocator: requests at or above the map threshold get
// a region of their own, laid out as one chunk followed by a chunk-shaped
// trailer that links the region into the allocator's list.
#include "allocator/general/general_allocator.h"

#include "allocator/platform/gvm_system.h"

namespace Vy::Allocator {

namespace {
// IsPlausibleMMappedChunk compares a trailer's size word with this exact value, so writer and
// checker must share it.
constexpr size_t kTrailerSizeWord = kMMapTrailerSize | kChunkFlagMMapped | kChunkFlagPrevInUse;
}

// size is the padded request. The region holds one chunk from its first byte, then the trailer,
// which ends exactly at the region's end. Returns null if the size is too large or the system
// gives no memory; the counters change only after a successful map.
void* GeneralAllocator::MMapMalloc(size_t size) {
    // SetOption stores these two values independently, so their relation is checked at each map.
    if (mnNewCoreSize < mnMMapThreshold) AssertionFailure("mnNewCoreSize >= mnMMapThreshold", kGAErrorInternal);
    const size_t overhead = kChunkHeaderSize + kMMapTrailerSize + kAlignMask;
    if (size > kRequestLimit) return nullptr;
    // If size plus overhead is 5000 and pages are 4096 bytes, the region takes 8192.
    const size_t regionSize = AlignUp(size + overhead, mnPageSize);
    if (regionSize < size) return nullptr;
    size_t actual = 0;
    void* region = MMapAlloc(regionSize, &actual);
    if (!region) return nullptr;
    ++mnMMapCount;
    mnMMapMallocTotal += regionSize;

    Chunk* chunk = static_cast<Chunk*>(region);
    const size_t chunkSize = regionSize - kMMapTrailerSize;
    // For a mapped chunk this field is the distance back to the start of the region, here 0.
    // FreeMMappedChunk subtracts it to find the address to release.
    chunk->mnPriorSize = 0;
    chunk->mnSize = chunkSize | kChunkFlagMMapped;
    Chunk* trailer = GetChunkAtOffset(chunk, chunkSize);
    trailer->mnPriorSize = chunkSize;
    trailer->mnSize = kTrailerSizeWord;
    // The trailer is linked rather than the chunk, whose own link fields lie in space handed to
    // the caller. It goes in right after the sentinel mHeadMMapChunk, so no empty-list case is
    // needed.
    trailer->mpPrevChunk = &mHeadMMapChunk;
    trailer->mpNextChunk = mHeadMMapChunk.mpNextChunk;
    mHeadMMapChunk.mpNextChunk->mpPrevChunk = trailer;
    mHeadMMapChunk.mpNextChunk = trailer;
    if (!IsAligned(chunk, kMinAlignment)) AssertionFailure("GetIsMinAligned(pResultChunk)", kGAErrorInternal, chunk);
    if (GetChunkSize(chunk) <= size) AssertionFailure("GetChunkSize(pResultChunk) > nSize", kGAErrorInternal, chunk);
    return GetDataPtrFromChunkPtr(chunk);
}

void* GeneralAllocator::MMapAlloc(size_t size, size_t* actualSize) {
    if (size % mnPageSize != 0) AssertionFailure("(nSize % mnPageSize) == 0", kGAErrorInternal);
    // Anonymous maps already come from the top of the address space here, so
    // mbMMapTopDown needs no separate request.
    void* p = GVMMapMemory(size);
    if (p && actualSize) *actualSize = size;
    return p;
}

void GeneralAllocator::MMapFree(void* address, size_t size) {
    if (!GVMReleaseMemory(address, size)) AssertionFailure("bResult", kGAErrorChunkOutsideHeap, address);
}

// Tests whether a chunk has the layout that MMapMalloc writes, without reporting an error. The
// alignment tests use addresses only and come first, so the trailer is read only once they have
// passed.
bool GeneralAllocator::IsPlausibleMMappedChunk(const Chunk* chunk) const {
    const size_t size = GetChunkSize(chunk);
    const char* region = reinterpret_cast<const char*>(chunk) - chunk->mnPriorSize;
    if (!IsAligned(region, mnPageSize) || size < kMinChunkSize) return false;
    const Chunk* trailer = GetChunkAtOffset(chunk, size);
    if (!IsAligned(reinterpret_cast<const char*>(trailer) + kMMapTrailerSize, mnPageSize)) return false;
    if (trailer->mnPriorSize != size || trailer->mnSize != kTrailerSizeWord) return false;
    // Both neighbours must point back at the trailer, which a chance match of the size words would
    // hardly satisfy.
    return trailer->mpNextChunk->mpPrevChunk == trailer && trailer->mpPrevChunk->mpNextChunk == trailer;
}

void GeneralAllocator::FreeMMappedChunk(Chunk* chunk) {
    char* region = reinterpret_cast<char*>(chunk) - chunk->mnPriorSize;
    if (!IsAligned(region, mnPageSize)) AssertionFailure("GVM_IsAligned(pMMapMemory, mnPageSize)", kGAErrorCorruptedChunk, chunk);
    Chunk* trailer = GetNextChunk(chunk);
    if (!IsAligned(reinterpret_cast<char*>(trailer) + kMMapTrailerSize, mnPageSize))
        AssertionFailure("GVM_IsAligned((char*)pFenceChunk + kMinChunkSize, mnPageSize)", kGAErrorCorruptedChunk, chunk);
    // The trailer lives inside the region, so it must leave the list before the memory is
    // released, or its neighbours would point into unmapped space.
    UnlinkChunk(trailer);
    // This adds up to the regionSize that MMapMalloc counted, because the chunk size there was the
    // region less the trailer.
    const size_t regionSize = chunk->mnPriorSize + GetChunkSize(chunk) + kMMapTrailerSize;
    // The total is unsigned, so it is left alone when the subtraction would wrap; the release
    // still goes ahead if AssertionFailure returns.
    if (mnMMapMallocTotal >= regionSize) {
        mnMMapMallocTotal -= regionSize;
    } else {
        AssertionFailure("mnMMapMallocTotal >= nMMapMemorySize", kGAErrorInternal, chunk);
    }
    if (mnMMapCount > 0) {
        --mnMMapCount;
    } else {
        AssertionFailure("mnMMapCount > 0", kGAErrorInternal, chunk);
    }
    MMapFree(region, regionSize);
}

}  // namespace Vy::Allocator
