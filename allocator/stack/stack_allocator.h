// StackAllocator: memory handed out in stack order from a chain of blocks.
//
// Each allocation takes the next bytes of the current block; a full block gets
// a new one chained on, and memory goes back only by releasing everything
// allocated at or after an address (FreeObjects). No per-allocation overhead
// and no lock: one thread uses an allocator at a time.
//
// A block starts with its header {previous block, block end}; its data starts
// right behind the header, rounded up to 8. Blocks come from a pair of core
// functions, by default the process default general allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/debug/assert.h"

namespace Vy::Allocator {

class StackAllocator {
public:
    // Returns block memory of at least `size` bytes and stores the real size in `actualSize`.
    using CoreAllocationFunction = void* (*)(size_t size, size_t* actualSize, void* context);
    using CoreFreeFunction = void (*)(void* block, void* context);

    struct Block {
        Block* mpPrevBlock;  // null for the oldest
        char* mpBlockEnd;    // one past the last byte
    };

    static constexpr size_t kMinAlignment = 8;
    static constexpr size_t kMinAlignmentMask = kMinAlignment - 1;
    static constexpr size_t kDefaultBlockSize = 8192;
    // A new block carries a page of room beyond its request and its header.
    static constexpr size_t kNewBlockSlack = 4096 + sizeof(Block);
    // Initial size that leaves the allocator without a block until Init.
    static constexpr size_t kNoInit = 0xFFFFFFFF;

    static void* DefaultCoreAllocationFunction(size_t size, size_t* actualSize, void* context);
    static void DefaultCoreFreeFunction(void* block, void* context);

    StackAllocator(void* data = nullptr, size_t initialSize = kNoInit, CoreAllocationFunction allocationFunction = nullptr,
                   CoreFreeFunction freeFunction = nullptr, void* context = nullptr);
    ~StackAllocator() { Shutdown(); }
    StackAllocator(const StackAllocator&) = delete;
    StackAllocator& operator=(const StackAllocator&) = delete;

    // Takes the first block: `data` of `initialSize` bytes (which stays the
    // caller's: it is never given to the free function), or one from the
    // allocation function (size 0: the default block size). Does nothing once
    // a block exists.
    void Init(void* data, size_t initialSize, CoreAllocationFunction allocationFunction = nullptr,
              CoreFreeFunction freeFunction = nullptr, void* context = nullptr);
    void Shutdown() { FreeObjects(nullptr); }

    // Without `boundsCheck` the caller guarantees that the current block has room.
    // Inline: a rounding, one comparison and two pointer stores.
    void* Malloc(size_t nSize, bool boundsCheck = true) {
        VY_ASSERT(mpCurrentObjectEnd == mpCurrentObjectBegin);
        nSize = (nSize + kMinAlignmentMask) & ~kMinAlignmentMask;
        if (boundsCheck && intptr_t(uintptr_t(mpCurrentBlockEnd) - uintptr_t(mpCurrentObjectBegin)) < intptr_t(nSize) &&
            !AllocateNewBlock(nSize))
            return nullptr;
        char* result = mpCurrentObjectBegin;
        VY_ASSERT(((size_t)mpCurrentObjectBegin & kMinAlignmentMask) == 0);
        SetPosition(result + nSize);
        return result;
    }
    // The result is aligned at `alignment` after `alignmentOffset` bytes; the
    // next position stays on the 8-byte grid even when the offset moved the
    // result off it, so that a following Malloc stays aligned.
    void* MallocAligned(size_t nSize, size_t nAlignment, size_t nAlignmentOffset = 0, bool boundsCheck = true) {
        VY_ASSERT((nAlignment & (nAlignment - 1)) == 0);
        VY_ASSERT((nAlignmentOffset & (nAlignmentOffset - 1)) == 0);
        VY_ASSERT(mpCurrentObjectEnd == mpCurrentObjectBegin);
        const size_t alignment = nAlignment > kMinAlignment ? nAlignment : kMinAlignment;
        nSize = (nSize + kMinAlignmentMask) & ~kMinAlignmentMask;
        char* aligned = AlignedFrom(mpCurrentObjectBegin, alignment, nAlignmentOffset);
        VY_ASSERT(aligned >= mpCurrentObjectBegin);
        char* next = NextFrom(aligned, nSize);
        if (boundsCheck && (!mpCurrentBlock || next > mpCurrentBlockEnd))
            return MallocAlignedInNewBlock(nSize, alignment, nAlignmentOffset);
        SetPosition(next);
        return aligned;
    }
    // A new allocation holding the old bytes; the old ones stay until released.
    void* Realloc(void* data, size_t size, bool boundsCheck = true);
    // Releases everything allocated at or after `address`; null releases every block.
    void FreeObjects(void* address);
    // The block holding `address` (its end counts as inside), or null.
    Block* GetBlockForAddress(const void* address) const;

    Block* GetCurrentBlock() const { return mpCurrentBlock; }
    void* GetCurrentObjectBegin() const { return mpCurrentObjectBegin; }
    size_t GetDefaultBlockSize() const { return mnDefaultBlockSize; }

private:
    struct Bookmark {
        Bookmark* mpNext;
        char* mpPosition;
    };

    // Both object pointers, as two plain stores: paired into one vector
    // store, the next request's load of the position waits for that store
    // to be forwarded, which costs more than the request itself.
    void SetPosition(char* position) {
        mpCurrentObjectBegin = position;
        asm("" : "+r"(position));
        mpCurrentObjectEnd = position;
    }

    static char* AlignedFrom(char* begin, size_t alignment, size_t offset) {
        const uintptr_t mask = uintptr_t(alignment - 1);
        return reinterpret_cast<char*>(((uintptr_t(begin) + offset + mask) & ~mask) - offset);
    }
    static char* NextFrom(char* aligned, size_t size) {
        return reinterpret_cast<char*>((uintptr_t(aligned) + size + kMinAlignmentMask) & ~uintptr_t(kMinAlignmentMask));
    }
    void* MallocAlignedInNewBlock(size_t size, size_t alignment, size_t offset);

    static char* DataStart(Block* block);
    static bool BlockHolds(const Block* block, const void* address);
    bool AllocateNewBlock(size_t size);
    void ReleaseBlock(Block* block);

    size_t mnDefaultBlockSize = kDefaultBlockSize;
    Block* mpCurrentBlock = nullptr;
    char* mpCurrentBlockEnd = nullptr;
    char* mpCurrentObjectBegin = nullptr;
    char* mpCurrentObjectEnd = nullptr;
    CoreAllocationFunction mpCoreAllocationFunction = &DefaultCoreAllocationFunction;
    CoreFreeFunction mpCoreFreeFunction = &DefaultCoreFreeFunction;
    void* mpCoreFunctionContext = nullptr;
    Bookmark* mpTopBookmark = nullptr;
    void* mpCallerBlock = nullptr;  // the buffer handed to Init, never freed here
};

}  // namespace Vy::Allocator
