// MallocInternal and CallocInternal: the search for a chunk through the reuse
// cache, the fast bins, the small bins, the unsorted bin, the large bins (through the bin
// bitmap) and the top chunk, then map regions, the other half of a high/low
// heap, core growth and finally the caller's malloc-failure function.
#include "allocator/general/general_allocator.h"

#include <cstring>

namespace Vy::Allocator {

namespace {
// Adding the padding to a huge size can wrap round: with size at SIZE_MAX the padded value is
// smaller than size, so the first test rejects it. The second test keeps accepted values below
// kRequestLimit.
bool RequestIsWithinRange(size_t paddedSize, size_t size) { return paddedSize >= size && paddedSize < kRequestLimit; }
}  // namespace

// Turns a chunk already unlinked from its bin into the result. The caller must ensure its size is
// at least chunkSize, because the unsigned subtraction below would otherwise wrap and look like a
// huge remainder.
Chunk* GeneralAllocator::UseFreeChunk(Chunk* chunk, size_t chunkSize, bool smallRequest) {
    const size_t size = GetChunkSize(chunk);
    // A leftover below kMinChunkSize cannot stand as a chunk of its own, so the whole chunk is
    // handed out and the caller gets a little more than it asked for.
    if (size - chunkSize < kMinChunkSize) {
        SetChunkInUse(chunk);
        return chunk;
    }
    SetChunkSizeKeepFlags(chunk, chunkSize);
    Chunk* remainder = GetChunkAtOffset(chunk, chunkSize);
    remainder->mnPriorSize = chunkSize;
    // The remainder's kChunkFlagPrevInUse is what marks the front part as allocated, so this path
    // needs no SetChunkInUse call.
    remainder->mnSize = (size - chunkSize) | kChunkFlagPrevInUse;
    SetChunkFooter(remainder, size - chunkSize);
    LinkChunkToUnsortedBin(remainder);
    // Remembered for small requests only, so that MallocFromBins can keep carving the next small
    // ones from the same piece.
    if (smallRequest) mpLastRemainderChunk = remainder;
    return chunk;
}

// Returns a chunk already marked in use and out of all lists, or null when neither bins nor top
// chunk can serve m. It never grows the heap; MallocSearch does that. With high set, only chunks
// accepted by ChunkMatchesHighLow are taken from the bins, and the reuse cache and fast bins are
// skipped.
Chunk* GeneralAllocator::MallocFromBins(size_t m, bool high) {
    // The reuse cache, then the fast bins: an exact size, popped without any merging.
    if (m < kSmallBinLimit && !high) {
        if (Chunk* chunk = TakeFromReuseCache(ReuseClassIndex(m))) return chunk;
    }
    if (m <= GetMaxFastBinChunkSize() && !high) {
        Chunk*& head = mpFastBinArray[FastBinIndex(m)];
        if (Chunk* chunk = head) {
            // Fast bins are singly linked through mpNextChunk, so a pop only moves the head;
            // UnlinkChunk, which serves the doubly linked bins, is not used here.
            head = chunk->mpNextChunk;
            chunk->mnSize &= ~(kChunkFlagFastBin | kChunkFlagInternal);
            return chunk;
        }
    }
    const bool small = SizeIsWithinSmallBinRange(m);
    unsigned binIndex;
    if (small) {
        binIndex = SmallBinIndex(m);
        if (!BinIsEmpty(binIndex)) {
            // Only the tail chunk is tried here, and it is taken whole without a split. If it lies
            // on the wrong side for this request, the wider search below carries on.
            Chunk* chunk = GetBin(binIndex)->mpPrevChunk;
            if (!chunk) AssertionFailure("pResultChunk", kGAErrorUninitializedHeap);
            if (chunk && ChunkMatchesHighLow(chunk, m, high)) {
                SetChunkInUse(chunk);
                UnlinkChunk(chunk);
                return chunk;
            }
        }
    } else {
        binIndex = LargeBinIndex(m);
        // Merging first lets a large request use space that is scattered over small parked chunks.
        // It also sets up the check near the end of the loop that no fast chunks remain for a
        // large request.
        if (GetFastBinChunksExist()) MergeFastBinChunks();
    }

    for (;;) {
        // Sort the unsorted bin, taking an exact fit or splitting the last remainder on the way.
        Chunk* unsorted = GetUnsortedBin();
        // A bin's head is its own sentinel, so a bin is empty when its link points back to itself.
        // Every pass either returns or moves one chunk to its proper bin, so the walk ends.
        while (unsorted->mpPrevChunk != unsorted) {
            Chunk* chunk = unsorted->mpPrevChunk;
            const size_t size = GetChunkSize(chunk);
            // The last remainder is split in place only when it is the sole unsorted chunk, which
            // gives runs of small requests neighbouring memory. The size test is strict, so what
            // is left is larger than kMinChunkSize.
            if (small && chunk == mpLastRemainderChunk && unsorted->mpNextChunk == chunk &&
                size > m + kMinChunkSize && ChunkMatchesHighLow(chunk, m, high)) {
                Chunk* remainder = GetChunkAtOffset(chunk, m);
                SetChunkSizeKeepFlags(chunk, m);
                remainder->mnPriorSize = m;
                remainder->mnSize = (size - m) | kChunkFlagPrevInUse;
                SetChunkFooter(remainder, size - m);
                // Since the chunk was alone in the bin, the new remainder can replace it by
                // writing both ends of the list directly, with no unlink step.
                remainder->mpPrevChunk = remainder->mpNextChunk = unsorted;
                unsorted->mpPrevChunk = unsorted->mpNextChunk = remainder;
                mpLastRemainderChunk = remainder;
                return chunk;
            }
            UnlinkChunk(chunk);
            // An exact fit ends the sorting early; chunks not yet visited stay in the unsorted bin
            // for a later request.
            if (size == m && ChunkMatchesHighLow(chunk, m, high)) {
                SetChunkInUse(chunk);
                return chunk;
            }
            PlaceChunkInBin(chunk);
        }

        if (!small) {
            // The request's own large bin, smallest first.
            if (Chunk* chunk = FindFitInLargeBin(binIndex, m, high)) {
                UnlinkChunk(chunk);
                return UseFreeChunk(chunk, m, small);
            }
        }

        // The next non-empty larger bin, found through the bitmap.
        for (unsigned index = binIndex + 1; index < kBinCount;) {
            const unsigned word = index / 32;
            // Shifting drops the bins below index. For index 37, word is 1 and the shift is 5, so
            // bit 0 of bits stands for bin 37. If bits is zero, the search jumps to bin 64; if its
            // lowest set bit is 3, it jumps to bin 40.
            const uint32_t bits = mBinBitmap[word] >> (index % 32);
            if (bits == 0) {
                index = (word + 1) * 32;
                continue;
            }
            if (!(bits & 1u)) {
                index += unsigned(__builtin_ctz(bits));
                continue;
            }
            Chunk* bin = GetBin(index);
            if (bin->mpNextChunk == bin) {
                // A set bit is only a hint that a bin has chunks. A bin found empty has its bit
                // cleared here, which spares later searches the visit.
                mBinBitmap[word] &= ~(1u << (index % 32));
                ++index;
                continue;
            }
            Chunk* chunk = bin->mpPrevChunk;
            while (chunk != bin && !ChunkMatchesHighLow(chunk, m, high)) chunk = chunk->mpPrevChunk;
            // The bin has chunks, but none on the requested side of the heap. Its bit must stay
            // set, since a request for the other side can still use them.
            if (chunk == bin) {
                ++index;
                continue;
            }
            // Bins above the request's own should hold only chunks that are big enough. This must
            // be checked before UseFreeChunk, whose subtraction relies on it.
            if (GetChunkSize(chunk) < m)
                AssertionFailure("nResultChunkSize >= nRequestedChunkSize", kGAErrorCorruptedChunk, chunk);
            UnlinkChunk(chunk);
            return UseFreeChunk(chunk, m, small);
        }

        // The top chunk: from its front, or from its end for a high request.
        const size_t topSize = GetChunkSize(mpTopChunk);
        // Room for kMinChunkSize beyond m is required so that a valid top chunk remains after the
        // cut.
        if (HasTopChunk() && topSize >= m + kMinChunkSize) {
            Chunk* top = mpTopChunk;
            if (!mpHighFence || !high) {
                // Keeping the flags matters because the returned chunk starts where the old top
                // did, and what they say about the chunk before it still holds.
                SetChunkSizeKeepFlags(top, m);
                Chunk* rest = GetChunkAtOffset(top, m);
                SetTopChunk(rest, topSize - m);
                rest->mnPriorSize = m;
                return top;
            }
            // With a top of 4096 bytes and m of 96, the result starts at offset 4000 and the top
            // shrinks to 4000 bytes without moving.
            Chunk* result = GetChunkAtOffset(top, topSize - m);
            if (reinterpret_cast<char*>(top) + kMinChunkSize > reinterpret_cast<char*>(result))
                AssertionFailure("((char*)pRemainderChunk + kMinChunkSize) <= (char*)pResultChunk",
                                 kGAErrorCorruptedChunk, result);
            result->mnPriorSize = topSize - m;
            // No kChunkFlagPrevInUse is set, because the chunk in front is the top chunk, which is
            // free. The chunk after the result gets that flag instead, below.
            result->mnSize = m;
            Chunk* after = GetChunkAtOffset(result, m);
            after->mnPriorSize = m;
            after->mnSize |= kChunkFlagPrevInUse;
            SetChunkSizeKeepFlags(top, topSize - m);
            // The top chunk's end has moved down, so the fence is updated after the new size is
            // stored.
            UpdateHighFence();
            return result;
        }

        // Merging the parked chunks may make room; then sort again.
        if (!ParkedChunksExist()) return nullptr;
        if (!small && GetFastBinChunksExist()) AssertionFailure("SizeIsWithinSmallBinRange(nRequestedChunkSize)", kGAErrorCorruptedHeap);
        ClearFastBins();
    }
}

void* GeneralAllocator::ReportMisfitAndHandOut(Chunk* chunk) const {
    AssertionFailure("(GetChunkSize(pResultChunk) <= (nSize + 32)) && (GetChunkSize(pResultChunk) > nSize)",
                     kGAErrorCorruptedChunk, chunk);
    return GetDataPtrFromChunkPtr(chunk);
}

void* GeneralAllocator::MallocInternal(size_t size, uint32_t flags) {
    AutoValidationStep();
    const size_t padded = size + kMallocPadding;
    if (!RequestIsWithinRange(padded, size)) {
        AssertionFailure("RequestIsWithinRange(nSize)", kGAErrorRequestedSizeTooLarge);
        return nullptr;
    }
    // A request that demands a map gets a map or null; it does not fall back to the bins, and the
    // mnMMapMaxAllowed limit is not consulted.
    if (flags & kAllocationFlagMMap) return MMapMalloc(padded);
    const size_t m = ChunkSizeForRequest(padded);
    // A size freed a moment ago: one pop.
    if (m < kSmallBinLimit && !(flags & kAllocationFlagHigh)) {
        if (void* data = PopReusedBlock(m)) return data;
    }
    return MallocSearch(size, padded, m, flags);
}

// Tries the sources from cheapest to most costly and starts over whenever the failure function
// asks for a retry. size is kept beside padded because the high/low retry goes back through
// MallocInternal, which adds the padding itself.
void* GeneralAllocator::MallocSearch(size_t size, size_t padded, size_t m, uint32_t flags) {
    const bool high = (flags & kAllocationFlagHigh) != 0;
    uint32_t failureCount = 0;
    for (;;) {
        if (Chunk* chunk = MallocFromBins(m, high)) {
            // The chunk must be larger than padded but by no more than kMaxChunkOverRequest, the
            // slack allowed for rounding and for leftovers too small to split off.
            if (GetChunkSize(chunk) > padded + kMaxChunkOverRequest || GetChunkSize(chunk) <= padded)
                return ReportMisfitAndHandOut(chunk);
            return GetDataPtrFromChunkPtr(chunk);
        }
        // A failed map is not final: the search goes on to the other half of the heap and to core
        // growth.
        if (mbSystemAllocEnabled && m >= mnMMapThreshold && mnMMapCount < mnMMapMaxAllowed) {
            if (void* data = MMapMalloc(padded)) return data;
        }
        if (mpHighFence && !(flags & kAllocationFlagRetried)) {
            // The retried flag stops the two halves from calling each other without end. Core
            // growth and the failure function then run inside the nested call, whose result is
            // final.
            uint32_t other = flags | kAllocationFlagRetried;
            other = high ? other & ~(kAllocationFlagHigh | kAllocationFlagEndFit) : other | kAllocationFlagHigh;
            return MallocInternal(size, other);
        }
        if (mbSystemAllocEnabled) {
            if (Chunk* chunk = ExtendCore(m)) {
                SetChunkInUse(chunk);
                if (!HasTopChunk()) FindNewTopChunk();
                return GetDataPtrFromChunkPtr(chunk);
            }
        }
        // The count is raised before the test, so a limit of 3 allows at most two calls of the
        // failure function, and a limit of 0 or 1 allows none.
        if (!mpMallocFailureFunction || ++failureCount >= mnMaxMallocFailureCount) return nullptr;
        // The failure function may free memory or add a core through this
        // allocator, so it runs with the heap lock fully released.
        const int held = mpMutex ? GVMMutexGetLockCount(mpMutex) : 0;
        // The mutex can be held several levels deep, so it is unlocked as many times as it was
        // locked and then locked again to the same depth. Other threads may change the heap
        // meanwhile, which is why a retry begins again from the bins.
        for (int i = 0; i < held; ++i) GVMMutexUnlock(mpMutex);
        const bool retry = mpMallocFailureFunction(this, padded, padded + 64, mpMallocFailureFunctionContext);
        for (int i = 0; i < held; ++i) GVMMutexLock(mpMutex);
        if (!retry) return nullptr;
    }
}

void* GeneralAllocator::CallocInternal(size_t count, size_t size, uint32_t flags) {
    size_t total;
    // The product is checked for overflow before use, as a wrapped total would yield a block far
    // smaller than count elements. A zero count or size passes and becomes a request for 0 bytes.
    if (__builtin_mul_overflow(count, size, &total) || total >= kRequestLimit) {
        AssertionFailure("RequestIsWithinRange(nSize)", kGAErrorRequestedSizeTooLarge);
        return nullptr;
    }
    void* data = MallocInternal(total, flags);
    if (data) {
        Chunk* chunk = GetChunkPtrFromDataPtr(data);
        // A map region is fresh zeroed memory from the system.
        if (!GetChunkIsMMapped(chunk)) memset(data, 0, GetChunkSize(chunk) - kChunkHeaderSize);
    }
    return data;
}

}  // namespace Vy::Allocator
