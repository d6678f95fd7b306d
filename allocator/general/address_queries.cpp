// Address queries of GeneralAllocator: which block holds an address, whether
// it lies in the high half, and which free list holds a chunk.
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

namespace {
// Bounds the walks that count their steps, so a damaged list that loops back on itself still ends.
constexpr size_t kMaxListWalk = 2000000;
}

// Searches the core blocks first, then the mapped regions. An exact query matches a block's data
// pointer, a contained query matches an address inside the block, and both return the data
// pointer. A kAddressTypeAny query returns the address itself. Null means no match.
const void* GeneralAllocator::ValidateAddress(const void* address, int addressType) {
    ScopedMutexLock lock(mpMutex);
    const char* p = static_cast<const char*>(address);
    if (CoreBlock* block = FindCoreBlockForAddress(address)) {
        // For this type, lying in a core block is enough: the address may be in a free chunk or a
        // chunk header.
        if (addressType == kAddressTypeAny) return address;
        const Chunk* fence = GetFenceChunk(block);
        for (const Chunk* chunk = block->mpFirstChunk; chunk < fence;) {
            const size_t size = GetChunkSize(chunk);
            // A size of zero would keep the walk on the same chunk for good, so an impossible size
            // ends it.
            if (size < kMinChunkSize) break;
            const Chunk* next = GetChunkAtOffset(chunk, size);
            // Chunks are visited in address order, so the first one whose end reaches the address
            // is the only candidate. If it is free or does not match, the walk stops there.
            if (reinterpret_cast<const char*>(next) >= p) {
                if (ChunkIsAllocated(chunk)) {
                    const char* data = static_cast<const char*>(GetDataPtrFromChunkPtr(chunk));
                    if (addressType == kAddressTypeExact && p == data) return data;
                    if (addressType == kAddressTypeContained && p >= data && p < reinterpret_cast<const char*>(next))
                        return data;
                }
                break;
            }
            chunk = next;
        }
    }
    size_t steps = 0;
    for (const Chunk* t = mHeadMMapChunk.mpNextChunk; t != &mHeadMMapChunk && ++steps <= kMaxListWalk;
         t = t->mpNextChunk) {
        // The list entry lies behind the chunk it stands for, and its mnPriorSize is the distance
        // back to that chunk's start.
        const Chunk* chunk = reinterpret_cast<const Chunk*>(reinterpret_cast<const char*>(t) - t->mnPriorSize);
        const char* data = static_cast<const char*>(GetDataPtrFromChunkPtr(chunk));
        if (addressType == kAddressTypeExact) {
            if (p == data) return data;
        } else if (p >= data && p < data + GetChunkSize(chunk)) {
            return addressType == kAddressTypeAny ? address : data;
        }
    }
    return nullptr;
}

// An address outside the core blocks, mapped regions included, is never high. The fence itself
// does not count as high, and with no fence set the answer is false.
bool GeneralAllocator::IsAddressHigh(const void* address) {
    ScopedMutexLock lock(mpMutex);
    if (!FindCoreBlockForAddress(address)) return false;
    return mpHighFence && static_cast<const char*>(address) > mpHighFence;
}

// Returns 3 for the top chunk, 2 for a bin, 1 for a fast bin or the reuse cache, and 0 when no
// list holds the chunk. Lists matching the chunk's size are tried first, then all the others.
// Unlike the queries above, it takes no lock itself.
int GeneralAllocator::FindChunkInBins(const Chunk* chunk) {
    auto inFastBin = [&](unsigned index) {
        size_t steps = 0;
        for (const Chunk* c = mpFastBinArray[index]; c && ++steps <= kMaxListWalk; c = c->mpNextChunk)
            if (c == chunk) return true;
        return false;
    };
    auto inReuseCache = [&](unsigned index) {
        for (const Chunk* c = mpReuseClassArray[index]; c; c = c->mpNextChunk)
            if (c == chunk) return true;
        return false;
    };
    // Bins are circular with the bin as its own end mark, whereas fast bins and the reuse cache
    // end in null.
    auto inBin = [&](unsigned index) {
        size_t steps = 0;
        const Chunk* bin = &mBinArray[index];
        for (const Chunk* c = bin->mpNextChunk; c && c != bin && ++steps <= kMaxListWalk; c = c->mpNextChunk)
            if (c == chunk) return true;
        return false;
    };
    // The top chunk belongs to no list, so both its links must point to itself.
    if (chunk == mpTopChunk) {
        if (chunk->mpNextChunk != chunk || chunk->mpPrevChunk != chunk)
            AssertionFailure("(pChunk->mpNextChunk == pChunk) && (pChunk->mpPrevChunk == pChunk)",
                             kGAErrorCorruptedChunk, chunk);
        return 3;
    }
    const size_t size = GetChunkSize(chunk);
    if (size >= kMinChunkSize && size < kSmallBinLimit && inReuseCache(ReuseClassIndex(size))) return 1;
    if (size >= kMinChunkSize && size <= GetMaxFastBinChunkSize()) {
        const unsigned index = FastBinIndex(size);
        if (index >= kFastBinCount) {
            AssertionFailure("nIndex < (int)(sizeof(mpFastBinArray)/sizeof(mpFastBinArray[0]))", kGAErrorCorruptedChunk,
                             chunk);
        } else if (inFastBin(index)) {
            return 1;
        }
    }
    if (size >= kMinChunkSize) {
        const unsigned index = BinIndex(size);
        if (index >= kBinCount) {
            AssertionFailure("nIndex < (int)(sizeof(mpBinArray)/sizeof(mpBinArray[0]))", kGAErrorCorruptedChunk, chunk);
        } else if (inBin(index) || inBin(kUnsortedBin)) {  // freed chunks wait unsorted first
            return 2;
        }
    }
    // A chunk absent from the lists for its size is expected to be in use. The full search below
    // still runs, because a wrong size field would have pointed the quick lookups at the wrong
    // lists.
    if (!GetChunkIsInUse(chunk)) AssertionFailure("GetChunkIsInUse(pChunk)", kGAErrorCorruptedChunk, chunk);
    for (unsigned i = 0; i < kFastBinCount; ++i)
        if (inFastBin(i)) return 1;
    for (unsigned i = 0; i < kReuseClassCount; ++i)
        if (inReuseCache(i)) return 1;
    for (unsigned i = 1; i < kBinCount; ++i)
        if (inBin(i)) return 2;
    return 0;
}

}  // namespace Vy::Allocator
