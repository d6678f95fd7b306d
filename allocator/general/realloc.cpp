// ReallocInternal: shrinks in place, grows in place into the top chunk or a
// free successor, and otherwise moves the block. A failed reallocation
// leaves the old block valid and unchanged.
#include "allocator/general/general_allocator.h"

#include <cstring>

namespace Vy::Allocator {

void* GeneralAllocator::ReallocInternal(void* data, size_t size, uint32_t flags) {
    // With no old block there is nothing to keep or copy, so the request becomes a plain
    // allocation.
    if (!data) return MallocInternal(size, flags);
    AutoValidationStep();
    const size_t padded = size + kMallocPadding;
    // Adding the padding can wrap: a size of SIZE_MAX gives kMallocPadding - 1, which is below
    // size and is caught here. The refusal comes before the block is touched.
    if (padded < size || padded >= kRequestLimit) {
        AssertionFailure("RequestIsWithinRange(nSize)", kGAErrorRequestedSizeTooLarge);
        return nullptr;
    }
    if (!CheckUserPointer(data)) return nullptr;

    const size_t wanted = ChunkSizeForRequest(size);
    Chunk* chunk = GetChunkPtrFromDataPtr(data);
    size_t have = GetChunkSize(chunk);

    if (GetChunkIsMMapped(chunk)) {
        if (have >= wanted + kMallocPadding) return data;
        void* moved = MallocInternal(RequestSizeForChunk(wanted), flags);
        if (!moved) return nullptr;
        memcpy(moved, data, have - kChunkHeaderSize);
        FreeInternalUnvalidated(data);
        return moved;
    }

    if (have < wanted) {
        Chunk* next = GetChunkAtOffset(chunk, have);
        const size_t nextSize = GetChunkSize(next);
        // The top must keep at least kMinChunkSize after giving up its front, so an exact fit is
        // not enough here. A free successor is taken whole and may fit exactly.
        if (next == mpTopChunk && have + nextSize >= wanted + kMinChunkSize) {
            SetChunkSizeKeepFlags(chunk, wanted);
            Chunk* top = GetChunkAtOffset(chunk, wanted);
            SetTopChunk(top, have + nextSize - wanted);
            top->mnPriorSize = wanted;
            return data;
        }
        if (next != mpTopChunk && !GetChunkIsInUse(next) && have + nextSize >= wanted) {
            UnlinkChunk(next);
            have += nextSize;
        } else {
            void* moved = MallocInternal(RequestSizeForChunk(wanted), flags);
            if (!moved) return nullptr;
            Chunk* movedChunk = GetChunkPtrFromDataPtr(moved);
            // The new block can turn out to start right behind this one. The two are then one
            // stretch of memory and nothing needs copying; the neighbour alone was big enough for
            // the request, so the sum is too.
            if (movedChunk == next) {
                have += GetChunkSize(movedChunk);  // the neighbour itself came back: absorb it
            } else {
                // Only the old block's own data area is copied.
                memcpy(moved, data, have - kChunkHeaderSize);
                FreeInternalUnvalidated(data);
                return moved;
            }
        }
    }

    if (have < wanted) AssertionFailure("nNewChunkSize >= nNewChunkRequestSize", kGAErrorInternal, chunk);
    // With have 160 and wanted 96, the rest is 64 bytes at offset 96 with a prior size of 96. It
    // is split off if 64 reaches kMinChunkSize, otherwise the block keeps it.
    if (have - wanted >= kMinChunkSize) {
        SetChunkSizeKeepFlags(chunk, wanted);
        Chunk* rest = GetChunkAtOffset(chunk, wanted);
        rest->mnPriorSize = wanted;
        rest->mnSize = (have - wanted) | kChunkFlagPrevInUse;
        SetChunkFooter(rest, have - wanted);
        // The rest is made to look like an allocated chunk so that the ordinary free path can take
        // it.
        SetChunkInUse(rest);
        FreeInternalUnvalidated(GetDataPtrFromChunkPtr(rest));
    } else {
        // have may include an absorbed neighbour, so size, footer and in-use mark are written anew
        // for the whole extent.
        SetChunkSizeKeepFlags(chunk, have);
        SetChunkFooter(chunk, have);
        SetChunkInUse(chunk);
    }
    return data;
}

}  // namespace Vy::Allocator
