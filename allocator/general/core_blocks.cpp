// Core blocks of GeneralAllocator: adding caller-supplied and system cores,
// growing them in place, trimming their free tails and releasing them.
//
// A core block is [CoreBlock header][chunks...][fence][fence]; the two fence
// chunks end at the committed end, so nothing ever merges past them.
#include "allocator/general/general_allocator.h"

#include "allocator/platform/gvm_system.h"

namespace Vy::Allocator {

namespace {
// Smallest core that still holds its header, one chunk and the fences.
constexpr size_t kMinCoreSize = sizeof(GeneralAllocator::CoreBlock) + kMinAlignment + kMinChunkSize +
                                2 * kFenceChunkSize;
// What a core spends besides its chunks: the header, up to one alignment unit of gap before the
// first chunk, and both fences. AllocateCore adds it so that the requested chunk still fits.
constexpr size_t kCoreOverhead = sizeof(GeneralAllocator::CoreBlock) + kMinAlignment + 2 * kFenceChunkSize;
}  // namespace

// Rounds the end of the header up to the chunk alignment. With 16-byte alignment, a header ending
// at address 0x1048 puts the first chunk at 0x1050.
Chunk* GeneralAllocator::FreshCoreFirstChunk(CoreBlock* block) const {
    return reinterpret_cast<Chunk*>(AlignUp(reinterpret_cast<uintptr_t>(block + 1), kMinAlignment));
}

// Turns the space between the two pointers into one free chunk. Its previous-in-use bit is set
// although nothing precedes it, so a backward merge never looks below the core's first chunk.
void GeneralAllocator::FormatCoreSpace(Chunk* first, Chunk* fence) {
    const size_t size = size_t(reinterpret_cast<char*>(fence) - reinterpret_cast<char*>(first));
    first->mnPriorSize = 0;
    first->mnSize = size | kChunkFlagPrevInUse;
    WriteFences(fence, size);
}

// The first fence records the size of the free chunk before it, which ExtendCore and TrimCore
// subtract to find that chunk. The second fence's flag marks the first as in use, which stops
// forward merges there. Callers pass the size of a chunk that is free at that moment.
void GeneralAllocator::WriteFences(Chunk* fence, size_t freeSizeBefore) {
    fence->mnPriorSize = freeSizeBefore;
    fence->mnSize = kFenceChunkSize;  // the chunk before is free
    Chunk* second = GetChunkAtOffset(fence, kFenceChunkSize);
    second->mnPriorSize = kFenceChunkSize;
    second->mnSize = kFenceChunkSize | kChunkFlagPrevInUse;
}

// Without a core, the size is a request for a system core, and zero for both is refused. Otherwise
// the block header is written into the caller's memory, the rest becomes one free chunk, and that
// chunk becomes the top while the old top moves to the unsorted bin. Every refusal returns before
// the core is written or linked.
bool GeneralAllocator::AddCore(void* core, size_t coreSize, bool shouldFree, bool shouldTrim,
                               CoreFreeFunction coreFreeFunction, void* coreFreeFunctionContext) {
    ScopedMutexLock lock(mpMutex);
    if (!core) {
        if (!coreSize) return false;
        Chunk* chunk = AllocateCore(AlignUp(coreSize, mnPageSize));
        if (!chunk) return false;
        SetNewTopChunk(chunk, true);
        return true;
    }
    if (coreSize < 4 * kMinChunkSize) {
        AssertionFailure("nCoreSize >= (4 * kMinChunkSize)", kGAErrorInvalidCoreBlock, nullptr, core);
        return false;
    }
    // The header holds pointers, so the core must be aligned for them.
    if (!IsAligned(core, alignof(CoreBlock))) {
        AssertionFailure("GVM_IsAligned(pCore, kMinAlignment)", kGAErrorInvalidCoreBlock, core);
        return false;
    }
    // Rounding down never claims bytes the caller did not give. With 4 KiB pages, 10000 bytes
    // become 8192, and 4000 become 0, which the next check rejects.
    coreSize = AlignDown(AlignDown(coreSize, mnPageSize), kMinAlignment);
    if (coreSize < kMinCoreSize) {
        AssertionFailure("nCoreSize >= mnPageSize", kGAErrorInvalidCoreBlock, nullptr, core);
        return false;
    }
    // Without a free function the core came from the system and must be
    // mapped. A core that is only reserved (wholly or in part) is committed
    // lazily: now the first step, for the header and the first chunk, and the
    // rest step by step as requests outgrow the top (ExtendCore).
    size_t committed = coreSize;
    if (!coreFreeFunction) {
        const MemoryState state = QueryMemoryState(core, coreSize);
        if (state == MemoryState::kFree) {
            AssertionFailure("(mbi.State == MEM_COMMIT) || (mbi.State == MEM_RESERVE)", kGAErrorInvalidCoreBlock, core);
            return false;
        }
        if (state == MemoryState::kReserved) {
            committed = AlignUp(mnCoreIncrementSize > kMinCoreSize ? mnCoreIncrementSize : kMinCoreSize, mnPageSize);
            if (committed > coreSize) committed = coreSize;
            if (!GVMCommitMemory(core, committed)) {
                AssertionFailure("pCore", kGAErrorInvalidCoreBlock, core);
                return false;
            }
        }
    }

    // Must be read before LinkCoreBlock, after which the list is never empty.
    const bool hadCore = mHeadCoreBlock.mpNextCoreBlock != &mHeadCoreBlock;
    CoreBlock* block = static_cast<CoreBlock*>(core);
    *block = CoreBlock{};
    block->mpFirstChunk = FreshCoreFirstChunk(block);
    // The gap between the committed size and the maximum is what ExtendCore may still commit. For
    // a core that was fully committed on arrival the two are equal.
    block->mnSize = committed;
    block->mnMaxSize = coreSize;
    block->mbMMappedMemory = false;
    block->mbShouldFree = shouldFree;
    // Both flags follow the argument, so FreeCore leaves a core added with shouldFree false alone
    // even when forced.
    block->mbShouldFreeOnShutdown = shouldFree;
    block->mbShouldTrim = shouldTrim;
    block->mpCoreFreeFunction = coreFreeFunction;
    block->mpCoreFreeFunctionContext = coreFreeFunctionContext;
    LinkCoreBlock(block, &mHeadCoreBlock);
    if (hadCore) FreezeHighFence();

    FormatCoreSpace(block->mpFirstChunk, GetFenceChunk(block));
    SetNewTopChunk(block->mpFirstChunk, true);
    CallCoreHook(kHookTypeCoreAlloc, block);
    return true;
}

// Reserves and commits a new core, links it and returns its only chunk, which is free and in no
// bin. The caller must install it with SetNewTopChunk. Null means that neither reserving nor
// mapping worked, or that the size was over the limit.
Chunk* GeneralAllocator::AllocateCore(size_t size) {
    // This bound also keeps the additions and round-ups below from wrapping around.
    if (size > kRequestLimit) return nullptr;
    const size_t pageSize = mnPageSize;
    size_t wanted = AlignUp(size + kCoreOverhead, pageSize);
    const size_t minimum = AlignUp(mnNewCoreSize, pageSize);
    if (wanted < minimum) wanted = minimum;
    size_t reservation = AlignUp(wanted, kCoreGranularity);

    bool mapped = false;
    // Commits the larger of the growth step and the wanted size, but never beyond the reservation.
    // With 4 KiB pages, a wanted size of 100 KiB and a 4 MiB step, the reservation is 128 KiB and
    // all of it is committed.
    size_t committed = AlignUp(mnCoreIncrementSize, pageSize);
    if (committed < wanted) committed = wanted;
    if (committed > reservation) committed = reservation;
    void* core = GVMReserveMemory(reservation);
    if (!core) {
        AssertionFailure("pCore", kGAErrorInvalidCoreBlock);
    } else if (!GVMCommitMemory(core, committed)) {
        AssertionFailure("pCore", kGAErrorInvalidCoreBlock);
        GVMReleaseMemory(core, reservation);
        core = nullptr;
    }
    if (!core) {
        size_t actual = 0;
        // The fallback maps just the wanted size. Committed and reserved sizes are then equal, so
        // ExtendCore finds no room to grow here, and TrimCore skips the block by its mapped flag.
        core = MMapAlloc(wanted, &actual);
        if (!core) return nullptr;
        mapped = true;
        committed = reservation = wanted;
    }

    const bool hadCore = mHeadCoreBlock.mpNextCoreBlock != &mHeadCoreBlock;
    CoreBlock* block = static_cast<CoreBlock*>(core);
    *block = CoreBlock{};
    block->mpFirstChunk = FreshCoreFirstChunk(block);
    block->mnSize = committed;
    block->mnMaxSize = reservation;
    block->mbMMappedMemory = mapped;
    // The first core stays for the heap's life; later ones may be trimmed and freed.
    block->mbShouldFree = hadCore;
    block->mbShouldTrim = hadCore;
    block->mbShouldFreeOnShutdown = true;
    LinkCoreBlock(block, &mHeadCoreBlock);
    if (hadCore) FreezeHighFence();

    FormatCoreSpace(block->mpFirstChunk, GetFenceChunk(block));
    CallCoreHook(kHookTypeCoreAlloc, block);
    return block->mpFirstChunk;
}

// Returns a free, unlinked chunk of at least chunkSize, taken from the first core with enough
// uncommitted room or else from a new core. The caller has to mark it in use: the remainder split
// off below already claims that its predecessor is. Null is returned only when no core could grow
// and AllocateCore failed too.
Chunk* GeneralAllocator::ExtendCore(size_t chunkSize) {
    Chunk* result = nullptr;
    bool resultIsTop = false;
    for (CoreBlock* block = mHeadCoreBlock.mpNextCoreBlock; block != &mHeadCoreBlock;
         block = block->mpNextCoreBlock) {
        // Only uncommitted room counts, even if a free chunk at the tail could supply part of the
        // request.
        if (block->mnMaxSize - block->mnSize < chunkSize || block->mnSize == 0) continue;
        if (block->mbMMappedMemory) {
            AssertionFailure("!pCoreBlock->mbMMappedMemory", kGAErrorInternal, block);
            continue;
        }
        size_t step = AlignUp(chunkSize > mnCoreIncrementSize ? chunkSize : mnCoreIncrementSize, mnPageSize);
        // The cap cannot drop below chunkSize, since the check above ensured that much room. A
        // 100000-byte request with a 4 MiB step and 1 MiB left commits 1 MiB.
        if (step > block->mnMaxSize - block->mnSize) step = block->mnMaxSize - block->mnSize;
        if (step == 0 || step % mnPageSize != 0) {
            AssertionFailure("(nExtendedSize % mnPageSize) == 0", kGAErrorInternal, block);
            continue;
        }
        Chunk* fence = GetFenceChunk(block);
        if (!GVMCommitMemory(reinterpret_cast<char*>(block) + block->mnSize, step)) {
            AssertionFailure("false", kGAErrorCorruptedHeap, block);
            block->mnMaxSize = block->mnSize;
            continue;
        }
        Chunk* chunk;
        size_t newSize;
        if (!GetPrevChunkIsInUse(fence)) {
            // The free chunk before the fence (perhaps the top) grows by the step.
            chunk = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(fence) - fence->mnPriorSize);
            resultIsTop = chunk == mpTopChunk;
            UnlinkFreeChunk(chunk);
            newSize = GetChunkSize(chunk) + step;
        } else {
            if (mpTopChunk == fence)
                AssertionFailure("(mpTopChunk < pChunk) || (mpTopChunk > pFenceChunk)", kGAErrorCorruptedHeap, fence);
            chunk = fence;  // a new chunk where the fence was; it keeps the fence's prior size
            // The fences only move, so the whole step becomes chunk space. On a 64-bit machine,
            // growing from 4 MiB to 5 MiB moves the first fence from 4 MiB - 32 to 5 MiB - 32,
            // exactly 1 MiB.
            newSize = step;
            resultIsTop = false;
        }
        block->mnSize += step;
        // Keeps only the bit about the chunk before, which is still true whether this was a free
        // chunk or the old fence.
        chunk->mnSize = newSize | (chunk->mnSize & kChunkFlagPrevInUse);
        WriteFences(GetChunkAtOffset(chunk, newSize), newSize);
        result = chunk;
        break;
    }
    if (!result) {
        result = AllocateCore(chunkSize);
        if (!result) return nullptr;
        SetNewTopChunk(result, true);
        resultIsTop = true;
    }
    if (GetChunkIsInUse(result)) AssertionFailure("!pChunk || !GetChunkIsInUse(pChunk)", kGAErrorCorruptedHeap, result);

    const size_t size = GetChunkSize(result);
    // Splits only when the leftover can be a chunk itself. With a 32-byte minimum, 4096 bytes for
    // a 4064-byte request are split, while for 4080 the spare 16 bytes stay with the result.
    if (size - chunkSize >= kMinChunkSize) {
        SetChunkSizeKeepFlags(result, chunkSize);
        Chunk* remainder = GetChunkAtOffset(result, chunkSize);
        remainder->mnPriorSize = chunkSize;
        remainder->mnSize = (size - chunkSize) | kChunkFlagPrevInUse;
        SetChunkFooter(remainder, size - chunkSize);
        if (resultIsTop) {
            SetTopChunk(remainder, size - chunkSize);
        } else {
            LinkChunkToUnsortedBin(remainder);
        }
    } else if (resultIsTop) {
        mpTopChunk = GetNoTopChunk();  // the caller finds a new top once the chunk is in use
    }
    return result;
}

// Decommits the free tail of cores flagged for both freeing and trimming, and returns the bytes
// released. The maximum size is untouched, so ExtendCore can commit the range again later.
size_t GeneralAllocator::TrimCore(size_t pad) {
    ScopedMutexLock lock(mpMutex);
    size_t released = 0;
    const size_t step = AlignUp(mnCoreIncrementSize / 2, kCoreGranularity);
    for (CoreBlock* block = mHeadCoreBlock.mpNextCoreBlock; block != &mHeadCoreBlock;
         block = block->mpNextCoreBlock) {
        if (!block->mbShouldFree || !block->mbShouldTrim || block->mbMMappedMemory || block->mnSize == 0) continue;
        Chunk* fence = GetFenceChunk(block);
        if (GetPrevChunkIsInUse(fence)) continue;
        Chunk* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(fence) - fence->mnPriorSize);
        const size_t size = GetChunkSize(chunk);
        const size_t keep = pad + 4 * kMinChunkSize;
        if (keep >= size) continue;
        // The chunk always keeps more than `keep` bytes. With a 2 MiB step and a keep of 128, a 5
        // MiB chunk gives up 4 MiB, but one of 4 MiB + 128 gives up only 2 MiB.
        const size_t trim = ((size - keep - 1) / step) * step;  // largest multiple strictly below
        if (trim == 0) continue;
        char* location = reinterpret_cast<char*>(block) + block->mnSize - trim;
        if (location < reinterpret_cast<char*>(block + 1)) {
            AssertionFailure("pVirtualFreeLocation >= (char*)(pCoreBlock + 1)", kGAErrorInternal, block);
            continue;
        }
        if (!IsAligned(location, mnPageSize) || !GVMDecommitMemory(location, trim)) {
            AssertionFailure("false", kGAErrorInternal, block);
            continue;
        }
        block->mnSize -= trim;
        const bool isTop = chunk == mpTopChunk;
        // The top chunk sits in no bin, so there is nothing to unlink. Any other chunk must leave
        // its bin before its size changes, because the bin is chosen by size.
        if (!isTop) UnlinkChunk(chunk);
        const size_t newSize = size - trim;
        SetChunkSizeKeepFlags(chunk, newSize);
        // Comes before SetTopChunk, which reads the next chunk's header and expects it to say that
        // this chunk is free.
        WriteFences(GetChunkAtOffset(chunk, newSize), newSize);
        if (isTop) {
            SetTopChunk(chunk, newSize);
        } else {
            LinkChunkToUnsortedBin(chunk);
        }
        released += trim;
    }
    return released;
}

// Returns false when the flags forbid the release. It does not take the block off the list, so the
// caller has to do that, and must not touch the block after a true result.
bool GeneralAllocator::FreeCore(CoreBlock* block, bool forced) {
    if (!(block->mbShouldFree || (forced && block->mbShouldFreeOnShutdown))) return false;
    // These fields are copied out first because the header lies inside the memory being released.
    CoreFreeFunction function = block->mpCoreFreeFunction;
    void* context = block->mpCoreFreeFunctionContext;
    const size_t reserved = block->mnMaxSize;
    if (function) {
        function(this, block, reserved, context);
    } else {
        GVMReleaseMemory(block, reserved);
    }
    return true;
}

// The list is circular through mHeadCoreBlock, so no link is null. Both callers here insert after
// the head, which makes the newest core the first one searched.
void GeneralAllocator::LinkCoreBlock(CoreBlock* block, CoreBlock* after) {
    block->mpNextCoreBlock = after->mpNextCoreBlock;
    block->mpPrevCoreBlock = after;
    after->mpNextCoreBlock->mpPrevCoreBlock = block;
    after->mpNextCoreBlock = block;
}

void GeneralAllocator::UnlinkCoreBlock(CoreBlock* block) {
    block->mpPrevCoreBlock->mpNextCoreBlock = block->mpNextCoreBlock;
    block->mpNextCoreBlock->mpPrevCoreBlock = block->mpPrevCoreBlock;
}

// Tests the committed range only, header included. An address in the reserved but uncommitted tail
// yields null.
GeneralAllocator::CoreBlock* GeneralAllocator::FindCoreBlockForAddress(const void* address) const {
    const char* p = static_cast<const char*>(address);
    for (CoreBlock* block = mHeadCoreBlock.mpNextCoreBlock; block != &mHeadCoreBlock;
         block = block->mpNextCoreBlock) {
        const char* start = reinterpret_cast<const char*>(block);
        if (p >= start && p < start + block->mnSize) return block;
    }
    return nullptr;
}

// A fence is smaller than any real chunk, so the size picks the candidates and the position in the
// core confirms them. A full-sized chunk may lie outside every core, but must not lie past the
// first fence of its own.
bool GeneralAllocator::GetChunkIsFenceChunk(const Chunk* chunk) const {
    const size_t size = GetChunkSize(chunk);
    CoreBlock* block = FindCoreBlockForAddress(chunk);
    if (size < kMinChunkSize) {
        if (size != kFenceChunkSize) AssertionFailure("nChunkSize == kFenceChunkSize", kGAErrorCorruptedChunk, chunk);
        if (block && chunk >= GetFenceChunk(block)) return true;
        AssertionFailure("false", kGAErrorCorruptedChunk, chunk);
        return false;
    }
    if (block && chunk > GetFenceChunk(block))
        AssertionFailure("(pCoreBlock == NULL) || (pChunk <= GetFenceChunk(pCoreBlock))", kGAErrorChunkOutsideHeap, chunk);
    return false;
}

}  // namespace Vy::Allocator
