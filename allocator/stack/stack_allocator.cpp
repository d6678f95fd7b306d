// StackAllocator: block chaining, aligned requests and rewinding.
#include "allocator/stack/stack_allocator.h"

#include <algorithm>
#include <cstring>

#include "allocator/general/default_allocator.h"
#include "allocator/general/general_allocator.h"
#include "engine/core/debug/assert.h"

namespace Vy::Allocator {

namespace {
// Works only for powers of two, because the mask clears the low bits: 0x1009 with alignment 16
// becomes 0x1010.
uintptr_t RoundUp(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~uintptr_t(alignment - 1); }
}  // namespace

void* StackAllocator::DefaultCoreAllocationFunction(size_t size, size_t* actualSize, void*) {
    void* block = gpDefaultGeneralAllocator ? gpDefaultGeneralAllocator->Malloc(size, 0) : nullptr;
    *actualSize = block ? size : 0;
    return block;
}

void StackAllocator::DefaultCoreFreeFunction(void* block, void*) {
    if (gpDefaultGeneralAllocator) gpDefaultGeneralAllocator->Free(block);
}

StackAllocator::StackAllocator(void* data, size_t initialSize, CoreAllocationFunction allocationFunction,
                               CoreFreeFunction freeFunction, void* context) {
    if (allocationFunction) mpCoreAllocationFunction = allocationFunction;
    if (freeFunction) mpCoreFreeFunction = freeFunction;
    mpCoreFunctionContext = context;
    // With kNoInit only the functions and the context are stored, and no memory is requested here.
    if (initialSize != kNoInit) Init(data, initialSize, allocationFunction, freeFunction, context);
}

// The block header sits at the start of the memory it describes; objects begin after it, at the
// next multiple of kMinAlignment.
char* StackAllocator::DataStart(Block* block) {
    return reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(block) + sizeof(Block), kMinAlignment));
}

// The end address counts as inside, since the position of a completely filled block equals
// mpBlockEnd and must still be found when rewinding to it.
bool StackAllocator::BlockHolds(const Block* block, const void* address) {
    const char* p = static_cast<const char*>(address);
    return reinterpret_cast<const char*>(block) + sizeof(Block) <= p && p <= block->mpBlockEnd;
}

void StackAllocator::Init(void* pData, size_t nInitialSize, CoreAllocationFunction allocationFunction,
                          CoreFreeFunction freeFunction, void* context) {
    // A caller's buffer needs a stated size and the alignment of Block, because the header is
    // written into its first bytes.
    VY_ASSERT(nInitialSize || !pData);
    VY_ASSERT((nInitialSize == 0) || (nInitialSize >= sizeof(Block)));
    VY_ASSERT(((uintptr_t)pData & (alignof(Block) - 1)) == 0);
    // A second call while a block exists changes nothing, not even the functions or the context.
    if (mpCurrentBlock) return;
    if (allocationFunction) mpCoreAllocationFunction = allocationFunction;
    if (freeFunction) mpCoreFreeFunction = freeFunction;
    mpCoreFunctionContext = context;
    size_t size = nInitialSize == 0 ? mnDefaultBlockSize : std::max(nInitialSize, sizeof(Block));
    void* memory = pData;
    if (!memory) {
        if (!mpCoreAllocationFunction) return;
        // The function may report a different size than requested; the block end below follows the
        // reported one.
        memory = mpCoreAllocationFunction(size, &size, mpCoreFunctionContext);
        if (!memory) return;
    }
    // Null when the memory came from the core function, so ReleaseBlock hands back only blocks
    // obtained that way.
    mpCallerBlock = pData;
    Block* block = static_cast<Block*>(memory);
    block->mpPrevBlock = nullptr;
    block->mpBlockEnd = static_cast<char*>(memory) + size;
    mpCurrentBlock = block;
    mpCurrentBlockEnd = block->mpBlockEnd;
    mpCurrentObjectBegin = mpCurrentObjectEnd = DataStart(block);
}

bool StackAllocator::AllocateNewBlock(size_t size) {
    // Bytes of the object still being built. They must move along, as an object has to be
    // contiguous.
    const size_t building = size_t(mpCurrentObjectEnd - mpCurrentObjectBegin);
    // Beyond the request and the unfinished object, a quarter of that object is added as room to
    // grow. With 400 bytes built and 100 requested, this is 600 plus the slack, or
    // kDefaultBlockSize if larger.
    const size_t wanted = std::max(size + building + building / 4 + kNewBlockSlack, kDefaultBlockSize);
    VY_ASSERT(mpCoreAllocationFunction);
    if (!mpCoreAllocationFunction) return false;
    size_t actualSize = 0;
    void* memory = mpCoreAllocationFunction(wanted, &actualSize, mpCoreFunctionContext);
    // No member has changed yet, so after a failure the current block and the unfinished object
    // are as before.
    if (!memory) return false;
    Block* block = static_cast<Block*>(memory);
    block->mpPrevBlock = mpCurrentBlock;
    block->mpBlockEnd = static_cast<char*>(memory) + actualSize;
    mpCurrentBlock = block;
    mpCurrentBlockEnd = block->mpBlockEnd;
    char* dataStart = DataStart(block);
    // Must run before mpCurrentObjectBegin is redirected, as that still points at the old bytes.
    // The old block stays chained until FreeObjects releases it.
    if (building) memcpy(dataStart, mpCurrentObjectBegin, building);
    mpCurrentObjectBegin = dataStart;
    mpCurrentObjectEnd = dataStart + building;
    return true;
}

void* StackAllocator::MallocAlignedInNewBlock(size_t nSize, size_t alignment, size_t nAlignmentOffset) {
    // Alignment and offset are added to the size to leave room for moving the start forward: 100
    // bytes at alignment 64 and offset 8 request 172.
    if (!AllocateNewBlock(nSize + alignment + nAlignmentOffset)) return nullptr;
    char* pAlignedObjectBegin = AlignedFrom(mpCurrentObjectBegin, alignment, nAlignmentOffset);
    VY_ASSERT((pAlignedObjectBegin + nSize) <= mpCurrentBlockEnd);
    SetPosition(NextFrom(pAlignedObjectBegin, nSize));
    return pAlignedObjectBegin;
}

// Always makes a new object and leaves the old one in place until a rewind. Size 0 returns null
// and frees nothing. No object may be under construction.
void* StackAllocator::Realloc(void* data, size_t size, bool boundsCheck) {
    VY_ASSERT(mpCurrentObjectEnd == mpCurrentObjectBegin);
    if (!data) return Malloc(size, boundsCheck);
    if (size == 0) return nullptr;
    // Looked up before allocating, so an address outside all blocks returns null without using any
    // space.
    Block* holder = GetBlockForAddress(data);
    if (!holder) return nullptr;
    void* result = Malloc(size, boundsCheck);
    if (result) {
        // Object sizes are not stored, so the copy is limited by the block end instead and may
        // include bytes that follow the old object. With 40 bytes left in the block and a size of
        // 100, 40 are copied.
        const size_t available = size_t(holder->mpBlockEnd - static_cast<char*>(data));
        // The ranges can overlap when the new object directly follows the old one in the same
        // block, hence memmove.
        memmove(result, data, std::min(available, size));
    }
    return result;
}

StackAllocator::Block* StackAllocator::GetBlockForAddress(const void* address) const {
    for (Block* block = mpCurrentBlock; block; block = block->mpPrevBlock)
        if (BlockHolds(block, address)) return block;
    return nullptr;
}

void StackAllocator::ReleaseBlock(Block* block) {
    const char* start = reinterpret_cast<const char*>(block) + sizeof(Block);
    auto inBlock = [&](const void* p) {
        return start <= static_cast<const char*>(p) && static_cast<const char*>(p) < block->mpBlockEnd;
    };
    // Bookmarks are unlinked before the block is freed, because the list nodes themselves lie in
    // its memory.
    while (mpTopBookmark && inBlock(mpTopBookmark) && inBlock(mpTopBookmark->mpPosition))
        mpTopBookmark = mpTopBookmark->mpNext;
    // A buffer the caller handed in is theirs: it is dropped, never freed.
    if (block == mpCallerBlock) {
        mpCallerBlock = nullptr;
        return;
    }
    if (mpCoreFreeFunction) mpCoreFreeFunction(block, mpCoreFunctionContext);
}

// Rewinds to pAddress, dropping everything allocated after it; null releases the whole chain. A
// non-null address must lie in a chained block, as the walk otherwise finds no place to stop.
void StackAllocator::FreeObjects(void* pAddress) {
    VY_ASSERT(!pAddress || GetBlockForAddress(pAddress));
    Block* block = mpCurrentBlock;
    while (block && !(pAddress && BlockHolds(block, pAddress))) {
        // Read before the release, since the link is stored inside the block being freed.
        Block* previous = block->mpPrevBlock;
        ReleaseBlock(block);
        block = previous;
    }
    if (block) {
        mpCurrentBlock = block;
        mpCurrentBlockEnd = block->mpBlockEnd;
        // The next object starts at pAddress itself, and one still under construction is
        // discarded.
        mpCurrentObjectBegin = mpCurrentObjectEnd = static_cast<char*>(pAddress);
        return;
    }
    VY_ASSERT(pAddress == NULL);
    // With no current block left, Init can set the allocator up again.
    mpCurrentBlock = nullptr;
    mpCurrentBlockEnd = mpCurrentObjectBegin = mpCurrentObjectEnd = nullptr;
}

}  // namespace Vy::Allocator
