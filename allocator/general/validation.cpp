// Heap checks of GeneralAllocator: chunk checks that count the errors they
// report, the three levels of CheckState, ValidateHeap and automatic
// validation. A check never stops at a broken field except where reading on
// would leave the heap's memory; then it reports and ends early.
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

namespace {
// A cycle in a list must not hang a check.
constexpr size_t kMaxListWalk = 2000000;
constexpr size_t kMaxTopPad = 100000;

// Both ends are computed from the stored size alone, so a broken size gives a wrong address;
// callers compare it before they read there.
const char* End(const Chunk* chunk) { return reinterpret_cast<const char*>(chunk) + GetChunkSize(chunk); }
const char* CoreEnd(const GeneralAllocator::CoreBlock* block) {
    return reinterpret_cast<const char*>(block) + block->mnSize;
}
}  // namespace

// Checks what holds for a chunk of any state and returns the number of errors. The checks below
// call each other with the lock already held, so the mutex must let its owner lock it again.
int GeneralAllocator::CheckChunk(const Chunk* chunk) {
    ScopedMutexLock lock(mpMutex);
    // A check entered from within a running one, two levels deep, is answered with 0 instead of
    // going deeper.
    if (mnCheckChunkDepth >= 2) return 0;
    ++mnCheckChunkDepth;
    int errors = 0;
    auto fail = [&](int32_t id) {
        AssertionFailure("false", id, chunk);
        ++errors;
    };
    const size_t size = GetChunkSize(chunk);
    if (!GetChunkIsMMapped(chunk)) {
        // The order of this chain matters, since each test relies on those before it: the block
        // must be known before the chunk's end is compared with it, and the end must lie inside
        // before the next header is read. One error is reported at most.
        CoreBlock* block = FindCoreBlockForAddress(chunk);
        if (!block) {
            fail(kGAErrorChunkOutsideHeap);
        } else if (End(chunk) > CoreEnd(block) || End(chunk) <= reinterpret_cast<const char*>(chunk)) {
            fail(kGAErrorCorruptedChunk);
        } else if (FindCoreBlockForAddress(reinterpret_cast<const char*>(chunk) - chunk->mnPriorSize) != block) {
            fail(kGAErrorCorruptedChunk);
        } else if (End(chunk) < CoreEnd(block) && GetNextChunk(chunk)->mnPriorSize != size) {
            fail(kGAErrorCorruptedChunk);
        } else if (chunk < block->mpFirstChunk) {
            fail(kGAErrorCorruptedChunk);
        } else if (chunk == mpTopChunk) {
            // The top belongs to no bin and is linked to itself. Walks over the heap recognise it
            // by that link.
            if (chunk->mpNextChunk != chunk || chunk->mpPrevChunk != chunk || size < kMinChunkSize ||
                !GetPrevChunkIsInUse(chunk))
                fail(kGAErrorCorruptedChunk);
        } else if (mHeadCoreBlock.mpNextCoreBlock == mHeadCoreBlock.mpPrevCoreBlock) {
            const Chunk* fence = GetFenceChunk(block);
            if (chunk != fence && End(chunk) > reinterpret_cast<const char*>(fence)) fail(kGAErrorChunkOutsideHeap);
        }
    } else {
        const char* region = reinterpret_cast<const char*>(chunk) - chunk->mnPriorSize;
        if (FindCoreBlockForAddress(chunk)) {
            fail(kGAErrorCorruptedHeap);
        } else if (!IsAligned(region, mnPageSize) || !IsAligned(End(chunk) + kMMapTrailerSize, mnPageSize) ||
                   !IsAligned(GetDataPtrFromChunkPtr(chunk), kMinAlignment)) {
            fail(kGAErrorInternal);
        }
    }
    --mnCheckChunkDepth;
    return errors;
}

// For chunks that lie in a bin, and for the top. Past CheckChunk the tests are independent, so one
// bad chunk can add several errors.
int GeneralAllocator::CheckFreeChunk(const Chunk* chunk) {
    ScopedMutexLock lock(mpMutex);
    int errors = CheckChunk(chunk);
    if (errors) return errors;  // its neighbours may lie outside the heap
    auto fail = [&](int32_t id) {
        AssertionFailure("false", id, chunk);
        ++errors;
    };
    const size_t size = GetChunkSize(chunk);
    if (GetChunkIsMMapped(chunk) || GetChunkIsInUse(chunk)) fail(kGAErrorCorruptedChunk);
    // A piece this small has no list links to follow, so the check ends here; up to kWordSize it
    // is accepted without an error.
    if (size < kMinChunkSize) {
        if (size > kWordSize) fail(kGAErrorInternal);
        return errors;
    }
    if (size % kMinAlignment) fail(kGAErrorCorruptedChunk);
    if (!IsAligned(GetDataPtrFromChunkPtr(chunk), kMinAlignment)) fail(kGAErrorInternal);
    const Chunk* next = GetNextChunk(chunk);
    if (next->mnPriorSize != size) fail(kGAErrorCorruptedChunk);
    if (!GetPrevChunkIsInUse(chunk)) fail(kGAErrorCorruptedChunk);  // free neighbours are always merged
    // The top is excepted because it ends its block and has no used chunk behind it.
    if (chunk != mpTopChunk && !GetChunkIsInUse(next)) fail(kGAErrorCorruptedChunk);
    // Both neighbours in the list must point back to this chunk. For the first and last chunk one
    // of those neighbours is the bin itself.
    if (chunk->mpNextChunk->mpPrevChunk != chunk || chunk->mpPrevChunk->mpNextChunk != chunk)
        fail(kGAErrorCorruptedChunk);
    if (chunk->mpNextChunk == chunk && (chunk->mpPrevChunk != chunk || chunk != mpTopChunk)) fail(kGAErrorInternal);
    return errors;
}

int GeneralAllocator::CheckUsedChunk(const Chunk* chunk) {
    ScopedMutexLock lock(mpMutex);
    int errors = CheckChunk(chunk);
    // A mapped chunk has no neighbours in a core block, so the rest does not apply to it.
    if (errors || GetChunkIsMMapped(chunk)) return errors;
    auto fail = [&](int32_t id) {
        AssertionFailure("false", id, chunk);
        ++errors;
    };
    if (!GetChunkIsInUse(chunk)) fail(kGAErrorCorruptedChunk);
    if (!GetPrevChunkIsInUse(chunk)) {
        // mnPriorSize is followed back when the previous chunk is free: from offset 256 a prior
        // size of 96 leads to 160, and the chunk there must be 96 long to end where this one
        // starts.
        const Chunk* prev = reinterpret_cast<const Chunk*>(reinterpret_cast<const char*>(chunk) - chunk->mnPriorSize);
        if (reinterpret_cast<const Chunk*>(End(prev)) != chunk) fail(kGAErrorCorruptedChunk);
    }
    const Chunk* next = GetNextChunk(chunk);
    // The next chunk is checked as well, since the two headers describe each other.
    errors += CheckChunk(next);
    if (next == mpTopChunk && (!GetPrevChunkIsInUse(next) || GetChunkSize(next) < kMinChunkSize))
        fail(kGAErrorInternal);
    return errors;
}

// requestSize is compared with whole chunk sizes, so it must be a chunk size and not the number of
// bytes the user asked for.
int GeneralAllocator::CheckRemallocedChunk(const Chunk* chunk, size_t requestSize) {
    ScopedMutexLock lock(mpMutex);
    int errors = CheckUsedChunk(chunk);
    auto fail = [&](int32_t id) {
        AssertionFailure("false", id, chunk);
        ++errors;
    };
    const size_t size = GetChunkSize(chunk);
    if (size % kMinAlignment) fail(kGAErrorCorruptedHeap);
    if (size < kMinChunkSize) fail(kGAErrorCorruptedChunk);
    if (!IsAligned(GetDataPtrFromChunkPtr(chunk), kMinAlignment)) fail(kGAErrorCorruptedHeap);
    if (size < requestSize) fail(kGAErrorCorruptedChunk);
    // An excess of kMinChunkSize or more should have been split off. This is the same limit at
    // which ReallocInternal splits, and the two must change together.
    if (size >= requestSize + kMinChunkSize) fail(kGAErrorInternal);
    return errors;
}

int GeneralAllocator::CheckMallocedChunk(const Chunk* chunk, size_t requestSize, bool newlyCarved, bool prevInUse) {
    ScopedMutexLock lock(mpMutex);
    int errors = 0;
    // Mapped chunks are excepted, since the in-use test applies to chunks inside core blocks.
    if (!GetChunkIsMMapped(chunk) && !GetChunkIsInUse(chunk)) {
        AssertionFailure("false", kGAErrorCorruptedChunk, chunk);
        ++errors;
    }
    errors += CheckRemallocedChunk(chunk, requestSize);
    if (newlyCarved && !prevInUse && !GetPrevChunkIsInUse(chunk)) {
        AssertionFailure("false", kGAErrorCorruptedChunk, chunk);
        ++errors;
    }
    return errors;
}

// Looks for the trailer that leads back to this chunk. The answer is also false when the walk
// reaches kMaxListWalk, so a cycle counts as not found.
bool GeneralAllocator::MMapListHolds(const Chunk* chunk) const {
    size_t steps = 0;
    for (const Chunk* t = mHeadMMapChunk.mpNextChunk; t != &mHeadMMapChunk && steps < kMaxListWalk;
         t = t->mpNextChunk, ++steps)
        if (reinterpret_cast<const char*>(t) - t->mnPriorSize == reinterpret_cast<const char*>(chunk)) return true;
    return false;
}

int GeneralAllocator::CheckMMappedChunk(const Chunk* chunk) {
    ScopedMutexLock lock(mpMutex);
    int errors = CheckChunk(chunk);
    if (!GetChunkIsMMapped(chunk) || !MMapListHolds(chunk)) {
        AssertionFailure("false", kGAErrorInternal, chunk);
        ++errors;
    }
    return errors;
}

// Level 1 checks the fast bin limit, the top and the number of mapped regions. Level 2 adds the
// fast bins, the reuse cache and the bins, and level 3 walks each core block from its first chunk.
// The result is the number of errors, 0 for a heap without a top.
int GeneralAllocator::CheckState(int level) {
    if (level <= 0) return 0;
    ScopedMutexLock lock(mpMutex);
    if (!HasTopChunk()) return 0;  // an empty heap
    int errors = 0;
    auto fail = [&](int32_t id, const void* where = nullptr) {
        AssertionFailure("false", id, where);
        ++errors;
    };
    const size_t maxFast = GetMaxFastBinChunkSize();
    if (maxFast > kLargestFastBinChunkSize) fail(kGAErrorInternal);

    if (level >= 2) {
        // Fast bins.
        for (unsigned i = 0; i < kFastBinCount; ++i) {
            size_t count = 0;
            for (const Chunk* c = mpFastBinArray[i]; c; c = c->mpNextChunk) {
                if (++count > kMaxListWalk) {
                    fail(kGAErrorCorruptedHeap);
                    break;
                }
                // The address is tested before the chunk's header is read, because a broken link
                // could lead anywhere.
                if (!FindCoreBlockForAddress(c)) {
                    fail(kGAErrorCorruptedHeap, c);
                    break;
                }
                // Parked chunks carry both flags: one tells them from blocks in use, the other
                // keeps them out of reports that did not ask for internal blocks.
                if (!(c->mnSize & kChunkFlagFastBin) || !(c->mnSize & kChunkFlagInternal))
                    fail(kGAErrorCorruptedChunk, c);
                if (FastBinIndex(GetChunkSize(c)) != i) fail(kGAErrorCorruptedHeap, c);
            }
            // Bins above the current limit must be empty, and with a limit of 0 that means every
            // fast bin.
            if (mpFastBinArray[i] && (!maxFast || i > FastBinIndex(maxFast))) fail(kGAErrorCorruptedHeap);
            // The flag may stay set with empty bins, but a filled bin without it is an error.
            if (mpFastBinArray[i] && !GetFastBinChunksExist()) fail(kGAErrorCorruptedHeap);
        }
        // Reuse cache: each list as long as its count, its bit set when not empty.
        for (unsigned i = 0; i < kReuseClassCount; ++i) {
            size_t count = 0;
            // At most kReuseClassDepth + 1 chunks are read. That ends a cycle and still lets a
            // list that is one too long show up as a wrong count.
            for (const Chunk* c = mpReuseClassArray[i]; c && count <= kReuseClassDepth; c = c->mpNextChunk) {
                ++count;
                if (!FindCoreBlockForAddress(c)) {
                    fail(kGAErrorCorruptedHeap, c);
                    break;
                }
                if (!(c->mnSize & kChunkFlagFastBin) || !(c->mnSize & kChunkFlagInternal))
                    fail(kGAErrorCorruptedChunk, c);
                if (GetChunkSize(c) >= kSmallBinLimit || ReuseClassIndex(GetChunkSize(c)) != i)
                    fail(kGAErrorCorruptedHeap, c);
            }
            const bool marked = (mnReuseClassMask >> i) & 1;
            // GetLargestFreeBlock reads the first chunk of the highest marked class without a null
            // test, so a bit set for an empty list would make it follow a null pointer.
            if (count != mnReuseClassCount[i] || marked != (count != 0)) fail(kGAErrorCorruptedHeap);
        }
        // Bin links: every list is whole and comes back to its bin.
        const Chunk& bin0 = mBinArray[0];
        if (bin0.mpNextChunk || bin0.mpPrevChunk) fail(kGAErrorCorruptedHeap);
        // Stays true as long as each list, followed forward, comes back to its bin.
        bool linksSound = true;
        for (unsigned i = 1; i < kBinCount; ++i) {
            const Chunk* bin = &mBinArray[i];
            if (!bin->mpNextChunk || !bin->mpPrevChunk) {
                fail(kGAErrorCorruptedHeap);
                linksSound = false;
                continue;
            }
            size_t count = 0;
            const Chunk* c = bin->mpNextChunk;
            while (c != bin) {
                if (++count > kMaxListWalk || !FindCoreBlockForAddress(c)) {
                    fail(kGAErrorCorruptedHeap, c);
                    linksSound = false;
                    break;
                }
                c = c->mpNextChunk;
            }
        }
        if (mnTopPad >= kMaxTopPad) fail(kGAErrorInternal);
        if (!IsPowerOf2(mnPageSize)) fail(kGAErrorInternal);
        // Bin contents, and the in-use chunks that follow each free chunk.
        for (unsigned i = 1; linksSound && i < kBinCount; ++i) {
            const Chunk* bin = &mBinArray[i];
            // Bin 40 has its bit in word 1 at position 8. A filled bin must have its bit set; a
            // set bit over an empty bin is accepted. Bins 0 and 1 are not held to the bitmap.
            if (i >= 2 && !(mBinBitmap[i / 32] & (1u << (i % 32))) && bin->mpNextChunk != bin)
                fail(kGAErrorCorruptedHeap);
            for (const Chunk* c = bin->mpPrevChunk; c != bin; c = c->mpPrevChunk) {
                const int chunkErrors = CheckFreeChunk(c);
                errors += chunkErrors;
                const size_t size = GetChunkSize(c);
                if (i >= 2 && BinIndex(size) != i) fail(kGAErrorCorruptedChunk, c);
                // The list is read from its tail, so sizes may stay equal or grow towards the
                // head. GetLargestFreeBlock depends on this order when it looks at the head alone.
                if (i >= 2 && !SizeIsWithinSmallBinRange(size) && c->mpPrevChunk != bin &&
                    GetChunkSize(c->mpPrevChunk) < size)
                    fail(kGAErrorCorruptedHeap, c);
                // After an error the size cannot be relied on to find the chunks that follow.
                if (chunkErrors) continue;
                const CoreBlock* block = FindCoreBlockForAddress(c);
                const Chunk* fence = GetFenceChunk(block);
                // The run ends at the next free chunk, whose own turn covers what comes after it.
                // Used chunks in front of a block's first free chunk are not reached this way;
                // level 3 gets to them.
                for (const Chunk* n = GetNextChunk(c); n < fence && GetChunkSize(n) >= kMinChunkSize;) {
                    if (!GetChunkIsInUse(n) || End(n) > reinterpret_cast<const char*>(fence)) break;
                    if (const int usedErrors = CheckUsedChunk(n)) {
                        errors += usedErrors;
                        break;
                    }
                    n = GetNextChunk(n);
                }
            }
        }
        // Map regions.
        size_t count = 0;
        for (const Chunk* t = mHeadMMapChunk.mpNextChunk; t != &mHeadMMapChunk && ++count <= kMaxListWalk;
             t = t->mpNextChunk) {
            const Chunk* c = reinterpret_cast<const Chunk*>(reinterpret_cast<const char*>(t) - t->mnPriorSize);
            if (!GetChunkIsMMapped(t) || !GetChunkIsMMapped(c)) fail(kGAErrorCorruptedChunk, t);
        }
    }

    errors += CheckChunk(mpTopChunk);
    // The limit must not be below the number of regions already mapped.
    if (mnMMapMaxAllowed < mnMMapCount) fail(kGAErrorInternal);

    if (level >= 3) {
        size_t count = 0;
        for (const Chunk* t = mHeadMMapChunk.mpNextChunk; t != &mHeadMMapChunk && ++count <= kMaxListWalk;
             t = t->mpNextChunk)
            errors += CheckMMappedChunk(
                reinterpret_cast<const Chunk*>(reinterpret_cast<const char*>(t) - t->mnPriorSize));
        // The walk stops at the first error, including one found by the checks above, because each
        // step depends on the size of the chunk before it.
        for (CoreBlock* block = OldestCoreBlock(); block != &mHeadCoreBlock && errors == 0;
             block = block->mpPrevCoreBlock) {
            if (block->mnSize == 0) continue;
            const Chunk* fence = GetFenceChunk(block);
            for (const Chunk* c = block->mpFirstChunk; c < fence && errors == 0; c = GetNextChunk(c)) {
                if (GetChunkSize(c) < kMinChunkSize || End(c) > reinterpret_cast<const char*>(fence)) {
                    // A broken size: the chunk after it cannot be found.
                    if (!CheckChunk(c)) fail(kGAErrorCorruptedChunk, c);
                    ++errors;
                    break;
                }
                if (GetChunkIsInUse(c)) {
                    errors += CheckUsedChunk(c);
                } else {
                    errors += CheckFreeChunk(c);
                    // A chunk linked to itself must be the top, and nothing behind the top is
                    // walked.
                    if (c->mpNextChunk == c) {
                        if (c != mpTopChunk) fail(kGAErrorInternal, c);
                        break;
                    }
                }
            }
        }
    }
    return errors;
}

// A call made while a validation is running returns true without checking anything, so that answer
// says nothing about the heap. The flag is read and set under the lock, which makes other threads
// wait for their own full check.
bool GeneralAllocator::ValidateHeap(int level) {
    ScopedMutexLock lock(mpMutex);
    if (mbValidationRunning) return true;
    mbValidationRunning = true;
    const int errors = CheckState(level);
    mbValidationRunning = false;
    return errors == 0;
}

// A negative level counts as 0, and a period of 0 becomes 1. The counter restarts, so the new
// period is measured from this call.
void GeneralAllocator::SetAutoHeapValidation(int level, uint32_t period) {
    mnAutoValidationLevel = level > 0 ? uint32_t(level) : 0;
    mnAutoValidationPeriod = period ? period : 1;
    mnAutoValidationCounter = 0;
    // Comes last so that the limit is worked out with the new settings in place.
    UpdateDirectReuseLimit();
}

}  // namespace Vy::Allocator
