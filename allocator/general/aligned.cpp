// Aligned and aggregate allocation. An aligned block is carved from an
// over-sized chunk: the gap in front and the spare tail go back to the heap.
// An aggregate is one chunk cut into ordinary in-use chunks, each freed on its own.
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

// The alignment applies to data + alignmentOffset, not to the returned pointer itself. The work
// goes in stages: an ordinary allocation if that already suffices, an exact free chunk if the
// flags ask for one, else an over-sized chunk trimmed at the front and then at the back.
void* GeneralAllocator::MallocAlignedInternal(size_t size, size_t alignment, size_t alignmentOffset,
                                              uint32_t flags) {
    if (alignment != 0 && !IsPowerOf2(alignment))
        AssertionFailure("(nAlignment == 0) || GVM_IsPowerOf2(nAlignment)", kGAErrorRequestedAlignmentInvalid);
    if (alignment > kMaxAlignment)
        AssertionFailure("nAlignment <= (1024 * 1024)", kGAErrorRequestedAlignmentInvalid);
    // The first comparison catches a size so large that adding the padding wraps around to a small
    // number.
    const size_t padded = size + kMallocPadding;
    if (padded < size || padded >= kRequestLimit) {
        AssertionFailure("RequestIsWithinRange(nSize)", kGAErrorRequestedSizeTooLarge);
        return nullptr;
    }

    if (alignment <= kMinAlignment && alignmentOffset == 0) {
        void* data = MallocInternal(size, flags);
        if (data && alignment && !IsAligned(static_cast<char*>(data) + alignmentOffset, alignment))
            AssertionFailure("(nAlignment == 0) || GVM_IsAligned((char*)pReturnValue + nAlignmentOffset, nAlignment)",
                             kGAErrorInternal, data);
        return data;
    }

    // A gap in front must be able to stand as a chunk of its own.
    if (alignment < kMinChunkSize) alignment = kMinChunkSize;
    // A bad alignment was reported above, and is rounded up here if AssertionFailure returns.
    // Doubling past the top bit yields zero, which ends the loop and is caught by the second test.
    if (!IsPowerOf2(alignment)) {
        size_t rounded = kMinChunkSize;
        while (rounded < alignment && rounded != 0) rounded <<= 1;
        alignment = rounded;
        if (!IsPowerOf2(alignment)) {
            AssertionFailure("GVM_IsPowerOf2(nAlignment)", kGAErrorInternal);
            return nullptr;
        }
    }
    // Chunk starts must stay on kMinAlignment, and the offset is subtracted to find one. An offset
    // that breaks this is reported and rounded up, and the result then honours the rounded offset.
    if (alignmentOffset % kMinAlignment != 0) {
        AssertionFailure("(nAlignmentOffset % kMinAlignment) == 0", kGAErrorRequestedAlignmentInvalid);
        alignmentOffset = AlignUp(alignmentOffset, kMinAlignment);
    }
    const size_t needed = ChunkSizeForRequest(size);

    // Looks for a free chunk that has the right size and position already, so nothing needs
    // splitting. A miss falls through to the general path.
    if (flags & kAllocationFlagExactFit) {
        Chunk* bins[2] = {GetUnsortedBin(), GetBin(BinIndex(needed))};
        for (Chunk* bin : bins) {
            for (Chunk* chunk = bin->mpNextChunk; chunk != bin; chunk = chunk->mpNextChunk) {
                if (GetChunkSize(chunk) == needed &&
                    IsAligned(static_cast<char*>(GetDataPtrFromChunkPtr(chunk)) + alignmentOffset, alignment)) {
                    SetChunkInUse(chunk);
                    UnlinkChunk(chunk);
                    return GetDataPtrFromChunkPtr(chunk);
                }
            }
        }
    }

    // Alignment and offset are bounded on their own before being added, since an unsigned sum of
    // huge values could wrap to a small one.
    if (alignment >= kRequestLimit || alignmentOffset >= kRequestLimit ||
        needed + alignment + alignmentOffset + kMinAllocSize >= kRequestLimit) {
        AssertionFailure("RequestIsWithinRange(nSize)", kGAErrorRequestedSizeTooLarge);
        return nullptr;
    }
    // Moving to an aligned place costs less than one alignment, or up to one more when the gap
    // would be too small for a chunk. The additions leave room for that move with `needed` bytes
    // still behind it.
    const size_t request = alignment + needed + alignmentOffset + kMinAllocSize;
    char* data = static_cast<char*>(MallocInternal(request, flags));
    if (!data) return nullptr;
    Chunk* chunk = GetChunkPtrFromDataPtr(data);
    if (GetChunkSize(chunk) < needed + alignment + alignmentOffset + kMinAllocSize)
        AssertionFailure("GetChunkSize(pChunk) >= (nChunkSize + nAlignment + nAlignmentOffset + kMinAllocSize)",
                         kGAErrorInternal, chunk);

    if (!IsAligned(data + alignmentOffset, alignment)) {
        const uintptr_t aligned = AlignUp(reinterpret_cast<uintptr_t>(data) + alignmentOffset, alignment);
        uintptr_t start = aligned - alignmentOffset - kChunkHeaderSize;
        // Another whole alignment widens the gap without losing the alignment. With a 16-byte
        // header, a 32-byte minimum chunk, offset 0 and alignment 64, data at 0x1030 gives start
        // 0x1030 and a gap of 16. That is too small, so start becomes 0x1070, the gap 80 and the
        // data 0x1080.
        if (start - reinterpret_cast<uintptr_t>(chunk) < kMinChunkSize) start += alignment;
        Chunk* moved = reinterpret_cast<Chunk*>(start);
        const size_t gap = start - reinterpret_cast<uintptr_t>(chunk);
        // Read before the front chunk is shrunk to the gap, as its size field still covers the
        // whole chunk here.
        const size_t remaining = GetChunkSize(chunk) - gap;
        if (GetChunkIsMMapped(chunk)) {
            // The region keeps one chunk; the gap becomes part of its lead.
            moved->mnPriorSize = chunk->mnPriorSize + gap;
            moved->mnSize = remaining | kChunkFlagMMapped;
            SetChunkFooter(moved, remaining);
            void* result = GetDataPtrFromChunkPtr(moved);
            if (!IsAligned(static_cast<char*>(result) + alignmentOffset, alignment))
                AssertionFailure("GVM_IsAligned((char*)pReturnValue + nAlignmentOffset, nAlignment)", kGAErrorInternal,
                                 result);
            // Leaves before the tail split, which would cut a second chunk out of the region.
            return result;
        }
        // The gap still counts as in use at this point, hence the flag. Both headers must be
        // complete before the free below, because `data` then stands for the gap alone.
        moved->mnSize = remaining | kChunkFlagPrevInUse;
        SetChunkSizeKeepFlags(chunk, gap);
        moved->mnPriorSize = gap;
        FreeInternalUnvalidated(data);
        chunk = moved;
        if (GetChunkSize(chunk) < needed ||
            !IsAligned(static_cast<char*>(GetDataPtrFromChunkPtr(chunk)) + alignmentOffset, alignment))
            AssertionFailure("(nNewChunkSize >= nChunkSize) && (((size_t)GetDataPtrFromChunkPtr(pChunk) + "
                             "nAlignmentOffset) % nAlignment) == 0",
                             kGAErrorInternal, chunk);
    }

    const size_t size2 = GetChunkSize(chunk);
    // A tail too small to be a chunk stays with the block. With needed 128 and a 32-byte minimum,
    // a chunk of 176 gives back 48, while one of 144 keeps its extra 16.
    if (!GetChunkIsMMapped(chunk) && size2 >= needed + kMinChunkSize) {
        const size_t restSize = size2 - needed;
        SetChunkSizeKeepFlags(chunk, needed);
        Chunk* rest = GetChunkAtOffset(chunk, needed);
        rest->mnPriorSize = needed;
        rest->mnSize = restSize | kChunkFlagPrevInUse;
        SetChunkFooter(rest, restSize);
        Chunk* next = GetChunkAtOffset(rest, restSize);
        // With a used neighbour the tail can be freed the ordinary way. A free neighbour is merged
        // by hand, so that two free chunks do not end up side by side.
        if (GetChunkIsInUse(next)) {
            FreeInternalUnvalidated(GetDataPtrFromChunkPtr(rest));
        } else {
            // Noted before unlinking, because the merged chunk must take over as top chunk if its
            // neighbour was the top.
            const bool nextIsTop = next == mpTopChunk;
            UnlinkFreeChunk(next);
            const size_t merged = restSize + GetChunkSize(next);
            // The chunk in front is the block being returned, so the previous-in-use flag is set.
            rest->mnSize = merged | kChunkFlagPrevInUse;
            SetChunkFooter(rest, merged);
            if (nextIsTop) {
                SetTopChunk(rest, merged);
            } else {
                LinkChunkToUnsortedBin(rest);
            }
        }
    }
    void* result = GetDataPtrFromChunkPtr(chunk);
    if (!IsAligned(static_cast<char*>(result) + alignmentOffset, alignment))
        AssertionFailure("GVM_IsAligned((char*)pReturnValue + nAlignmentOffset, nAlignment)", kGAErrorInternal, result);
    return result;
}

// Adds up the chunk sizes of all elements, makes one allocation and writes chunk headers into it.
// Without a caller's pointerArray, the array gets a chunk of its own at the end of the aggregate,
// and the returned pointer is that chunk's data.
void** GeneralAllocator::MallocMultipleInternal(size_t count, size_t sizeCount, const size_t* sizes,
                                                void** pointerArray, uint32_t flags) {
    size_t arrayRoom = 0;
    if (pointerArray) {
        if (count == 0) return pointerArray;
    } else {
        // A zero count without an array still yields a block from MallocInternal rather than a
        // bare null.
        if (count == 0) return static_cast<void**>(MallocInternal(0, flags));
        // Dividing the limit avoids overflow in the multiplication that follows.
        if (count > kRequestLimit / sizeof(void*)) {
            AssertionFailure("RequestIsWithinRange(nSize)", kGAErrorRequestedSizeTooLarge);
            return nullptr;
        }
        arrayRoom = ChunkSizeForRequest(count * sizeof(void*));
    }
    // One size per element when the counts match, otherwise sizes[0] for all: count 3 with
    // sizeCount 1 makes three equal elements.
    auto elementSize = [&](size_t i) { return sizes[sizeCount == count ? i : 0]; };
    size_t total = arrayRoom;
    for (size_t i = 0; i < count; ++i) {
        const size_t s = elementSize(i);
        // The sum starts with the array's room and is tested after each addition, so it stops
        // growing as soon as it reaches the limit.
        if (s >= kRequestLimit || (total += ChunkSizeForRequest(s)) >= kRequestLimit) {
            AssertionFailure("RequestIsWithinRange(nSize)", kGAErrorRequestedSizeTooLarge);
            return nullptr;
        }
    }
    // From here `total` covers the elements alone, which is also the offset of the array chunk.
    total -= arrayRoom;

    if (ParkedChunksExist()) ClearFastBins();
    const uint32_t mmapMaxAllowed = mnMMapMaxAllowed;
    mnMMapMaxAllowed = 0;  // the aggregate is cut into chunks, so it must not be a map region
    void* data = MallocInternal(RequestSizeForChunk(total + arrayRoom), flags);
    // Restored before the null test, so a failed allocation does not leave mapping switched off.
    mnMMapMaxAllowed = mmapMaxAllowed;
    if (!data) return nullptr;
    Chunk* aggregate = GetChunkPtrFromDataPtr(data);
    if (GetChunkIsMMapped(aggregate)) {
        AssertionFailure("!GetChunkIsMMapped(pAggregateMemoryChunk)", kGAErrorInternal, aggregate);
        FreeInternal(data);
        return nullptr;
    }
    const size_t aggregateSize = GetChunkSize(aggregate);
    size_t remaining = aggregateSize;
    if (!pointerArray) {
        // The array chunk takes any surplus. Element chunks of 32 and 48 plus 32 for the array in
        // an aggregate of 128 put the array at offset 80 with 48 bytes.
        Chunk* arrayChunk = GetChunkAtOffset(aggregate, total);
        arrayChunk->mnSize = (aggregateSize - total) | kChunkFlagPrevInUse;
        SetChunkFooter(arrayChunk, aggregateSize - total);
        pointerArray = static_cast<void**>(GetDataPtrFromChunkPtr(arrayChunk));
        remaining = total;
    }
    Chunk* chunk = aggregate;
    for (size_t i = 0; i < count; ++i) {
        // The last element takes whatever is left, so the chunks cover the aggregate without a
        // hole. With the caller's array, chunks of 32 and 48 in an aggregate of 96 become 32 and
        // 64.
        const size_t size = i + 1 < count ? ChunkSizeForRequest(elementSize(i)) : remaining;
        if (size == 0) AssertionFailure("nRemainderChunkSize > 0", kGAErrorInternal, chunk);
        // The first header's flags describe the memory in front of the aggregate and must survive.
        // Later chunks follow an element that is in use, so their flag is known.
        if (i == 0) {
            SetChunkSizeKeepFlags(chunk, size);
        } else {
            chunk->mnSize = size | kChunkFlagPrevInUse;
        }
        SetChunkFooter(chunk, size);
        pointerArray[i] = GetDataPtrFromChunkPtr(chunk);
        remaining -= size;
        chunk = GetChunkAtOffset(chunk, size);
    }
    return pointerArray;
}

}  // namespace Vy::Allocator
