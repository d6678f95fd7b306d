// GeneralAllocator: the general-purpose heap of the allocator library.
//
// Memory comes in core blocks (reserved and committed from the system, or
// supplied by the caller), each a run of boundary-tagged chunks ended by two
// fence chunks; very large requests get map regions of their own. Free chunks
// wait in fast bins (small sizes, never merged until the cache is cleared), an
// unsorted bin, exact-size small bins and size-sorted large bins found through
// a bitmap; new chunks are carved from the top chunk. Every public operation
// takes the heap's recursive mutex and runs its unlocked `...Internal` form,
// which expects the mutex held. Checks report through the replaceable
// assertion-failure function with a numbered error and then go on.
//
// Derived allocators (the debug allocator) override the virtual operations and
// must set mnObjectSize to their own size in their constructor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "allocator/general/chunk_layout.h"
#include "allocator/platform/gvm_mutex.h"
#include "allocator/platform/gvm_text.h"

namespace Vy::Allocator {

class GeneralAllocator {
public:
    static constexpr uint32_t kTypeIdGeneralAllocator = 0x34AB224B;

    enum ErrorId : int32_t {
        kGAErrorUnknown = 0,
        kGAErrorOS = 1,
        kGAErrorInternal = 2,
        kGAErrorUninitializedHeap = 3,
        kGAErrorCorruptedHeap = 4,
        kGAErrorCorruptedChunk = 5,
        kGAErrorCorruptedFill = 6,
        kGAErrorChunkOutsideHeap = 7,
        kGAErrorInvalidReportContext = 8,
        kGAErrorSnapshotMemoryExhaustion = 9,
        kGAErrorTraceMemoryExhaustion = 10,
        kGAErrorRequestedSizeTooLarge = 11,
        kGAErrorRequestedAlignmentInvalid = 12,
        kGAErrorInvalidCoreBlock = 13,
        kGAErrorBadUserPointer = 14,
        kGAErrorCount
    };

    struct AssertionFailureInfo {
        const GeneralAllocator* mpGeneralAllocator;
        const char* mpExpression;
        int32_t mnErrorId;
        const char* mpDescription;
        const void* mpData;
        const void* mpExtra;
    };

    using CoreFreeFunction = void (*)(GeneralAllocator* allocator, void* core, size_t reservedSize, void* context);
    using MallocFailureFunction = bool (*)(GeneralAllocator* allocator, size_t size, size_t suggestedSize,
                                           void* context);
    using AssertionFailureInfoFunction = void (*)(const AssertionFailureInfo* info, void* context);

    // Header written at the start of every core block; the list of blocks is
    // circular through mHeadCoreBlock, newest right after the head.
    struct CoreBlock {
        Chunk* mpFirstChunk;
        size_t mnSize;     // committed bytes from the core start
        size_t mnMaxSize;  // reserved bytes from the core start
        bool mbMMappedMemory;
        bool mbShouldFree;
        bool mbShouldFreeOnShutdown;
        bool mbShouldTrim;
        CoreFreeFunction mpCoreFreeFunction;
        void* mpCoreFreeFunctionContext;
        CoreBlock* mpNextCoreBlock;
        CoreBlock* mpPrevCoreBlock;
    };

    GeneralAllocator(void* core = nullptr, size_t coreSize = 0, bool shouldFree = true, bool shouldTrim = true,
                     CoreFreeFunction coreFreeFunction = nullptr, void* coreFreeFunctionContext = nullptr);
    virtual ~GeneralAllocator();
    GeneralAllocator(const GeneralAllocator&) = delete;
    GeneralAllocator& operator=(const GeneralAllocator&) = delete;

    virtual bool Init(void* core = nullptr, size_t coreSize = 0, bool shouldFree = true, bool shouldTrim = true,
                      CoreFreeFunction coreFreeFunction = nullptr, void* coreFreeFunctionContext = nullptr);
    virtual bool Shutdown();
    virtual void* AsInterface(uint32_t typeId);

    virtual void* Malloc(size_t size, uint32_t flags = 0);
    virtual void* Calloc(size_t count, size_t size, uint32_t flags = 0);
    virtual void* Realloc(void* data, size_t size, uint32_t flags = 0);
    virtual void Free(void* data);
    virtual void* MallocAligned(size_t size, size_t alignment, size_t alignmentOffset = 0, uint32_t flags = 0);
    // Allocates `count` blocks in one piece, each freed on its own later. The
    // pointers go into `pointerArray` when given, else into a chunk of their own
    // behind the blocks; the array is returned (null on failure).
    virtual void** MallocMultiple(size_t count, const size_t* sizes, void** pointerArray, uint32_t flags = 0);
    virtual void** MallocMultiple(size_t count, size_t size, void** pointerArray, uint32_t flags = 0);

    virtual bool AddCore(void* core, size_t coreSize, bool shouldFree = false, bool shouldTrim = false,
                         CoreFreeFunction coreFreeFunction = nullptr, void* coreFreeFunctionContext = nullptr);
    // Decommits the free tails of trimmable cores beyond `pad` bytes; returns the bytes released.
    virtual size_t TrimCore(size_t pad);
    // Merges every fast-bin chunk with its free neighbours.
    virtual void ClearCache();
    virtual void SetMallocFailureFunction(MallocFailureFunction function, void* context);

    virtual size_t GetUsableSize(const void* data);
    // The chunk size of a block, or its usable part when `usable` is true.
    virtual size_t GetBlockSize(const void* data, bool usable);
    virtual size_t GetLargestFreeBlock(bool clearCache);

    void SetAssertionFailureFunction(AssertionFailureInfoFunction function, void* context);
    static const char* GetErrorDescription(int32_t errorId);
    static void DefaultAssertionFailureFunction(const AssertionFailureInfo* info, void* context);

protected:
    // Unlocked forms; the heap mutex must be held.
    virtual void* MallocInternal(size_t size, uint32_t flags);
    virtual void* CallocInternal(size_t count, size_t size, uint32_t flags);
    virtual void* ReallocInternal(void* data, size_t size, uint32_t flags);
    virtual void FreeInternal(void* data);
    virtual void* MallocAlignedInternal(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags);
    virtual void** MallocMultipleInternal(size_t count, size_t sizeCount, const size_t* sizes, void** pointerArray,
                                          uint32_t flags);
    virtual Chunk* ExtendCore(size_t chunkSize);
    virtual Chunk* AllocateCore(size_t size);
    virtual bool FreeCore(CoreBlock* block, bool forced);
    virtual void* MMapMalloc(size_t size);
    virtual void* MMapAlloc(size_t size, size_t* actualSize);
    virtual void MMapFree(void* address, size_t size);
    virtual void ClearFastBins();
    virtual void LinkCoreBlock(CoreBlock* block, CoreBlock* after);
    virtual void UnlinkCoreBlock(CoreBlock* block);
    virtual CoreBlock* FindCoreBlockForAddress(const void* address) const;

    // Reports a failed check; the caller goes on as its path says.
    void AssertionFailure(const char* expression, int32_t errorId, const void* data = nullptr,
                          const void* extra = nullptr) const;

    // Bins and the top chunk.
    Chunk* GetBin(unsigned index) { return &mBinArray[index]; }
    bool BinIsEmpty(unsigned index) const { return mBinArray[index].mpNextChunk == &mBinArray[index]; }
    Chunk* GetUnsortedBin() { return &mBinArray[kUnsortedBin]; }
    Chunk* GetNoTopChunk() { return &mBinArray[kUnsortedBin]; }
    bool HasTopChunk() const { return mpTopChunk != &mBinArray[kUnsortedBin]; }
    size_t GetMaxFastBinChunkSize() const { return mnMaxFastBinChunkSize & ~size_t(1); }
    bool GetFastBinChunksExist() const { return (mnMaxFastBinChunkSize & 1) != 0; }
    void SetMaxFastBinChunkSize(size_t chunkSize) { mnMaxFastBinChunkSize = chunkSize | (mnMaxFastBinChunkSize & 1); }
    static void UnlinkChunk(Chunk* chunk) {
        chunk->mpPrevChunk->mpNextChunk = chunk->mpNextChunk;
        chunk->mpNextChunk->mpPrevChunk = chunk->mpPrevChunk;
    }
    void LinkChunkToUnsortedBin(Chunk* chunk) {
        Chunk* bin = GetUnsortedBin();
        chunk->mpNextChunk = bin->mpNextChunk;
        chunk->mpPrevChunk = bin;
        bin->mpNextChunk->mpPrevChunk = chunk;
        bin->mpNextChunk = chunk;
    }
    void PlaceChunkInBin(Chunk* chunk);  // small or large bin, in bin order
    void MarkBinNonEmpty(unsigned index) { mBinBitmap[index / 32] |= 1u << (index % 32); }
    // From whatever list holds it; the top chunk is left alone.
    void UnlinkFreeChunk(Chunk* chunk) {
        if (chunk != mpTopChunk) UnlinkChunk(chunk);
    }
    void SetTopChunk(Chunk* chunk, size_t size);
    void SetNewTopChunk(Chunk* chunk, bool binOldTop);
    void FindNewTopChunk();
    void UpdateHighFence();
    bool ChunkMatchesHighLow(const Chunk* chunk, size_t size, bool highRequest) const {
        if (!mpHighFence) return true;
        const char* p = reinterpret_cast<const char*>(chunk);
        return highRequest ? p + size >= mpHighFence : p < mpHighFence;
    }
    // Switches high/low allocation on or off; does nothing once frozen by a second core.
    void SetHighAllocation(bool enable);
    void FreezeHighFence();

    // Core blocks.
    static Chunk* GetFenceChunk(const CoreBlock* block) {
        const uintptr_t end = AlignDown(reinterpret_cast<uintptr_t>(block) + block->mnSize, kMinAlignment);
        return reinterpret_cast<Chunk*>(end - 2 * kFenceChunkSize);
    }
    bool GetChunkIsFenceChunk(const Chunk* chunk) const;
    // Writes one free chunk over [first, fence) and the two fences after it.
    static void FormatCoreSpace(Chunk* first, Chunk* fence);
    // Writes the two fences at `fence`, after a free chunk of `freeSizeBefore` bytes.
    static void WriteFences(Chunk* fence, size_t freeSizeBefore);
    Chunk* FreshCoreFirstChunk(CoreBlock* block) const;
    // Merges a chunk that is being freed (in use, size set) with free neighbours
    // and files it as the top or in the unsorted bin; returns the merged chunk.
    Chunk* MergeAndFileFreeChunk(Chunk* chunk, bool* mergedIntoTop);
    void FreeMMappedChunk(Chunk* chunk);
    // The bin and top-chunk search of MallocInternal for chunk size `m`; the
    // chunk comes back in use, or null.
    Chunk* MallocFromBins(size_t m, bool high);
    // Hands out a free, unlinked chunk for chunk size `m`, splitting off the rest.
    Chunk* UseFreeChunk(Chunk* chunk, size_t chunkSize, bool smallRequest);
    // Checks a pointer handed back by a caller; false (reported) when it is not a live block.
    bool CheckUserPointer(const void* data) const;
    // Cheap ownership checks of a pointer handed to Free or Realloc.
    bool IsPlausibleUserChunk(const Chunk* chunk) const;
    bool IsPlausibleMMappedChunk(const Chunk* chunk) const;
    bool IsInsideSelf(const void* data) const {
        const char* p = static_cast<const char*>(data);
        const char* self = reinterpret_cast<const char*>(this);
        return p >= self && p < self + mnObjectSize;
    }

    int LockCount() const { return mpMutex ? GVMMutexGetLockCount(mpMutex) : 0; }

    bool mbInitialized = false;
    size_t mnMaxFastBinChunkSize = 0;  // bit 0: fast-bin chunks exist
    Chunk* mpFastBinArray[kFastBinCount] = {};
    // Bin headers act as chunks whose links are the bin's tail (prev) and head
    // (next). Entry 0 stays zero, so the size of the unsorted bin's header, which
    // stands for "no top chunk", reads 0.
    Chunk mBinArray[kBinCount] = {};
    uint32_t mBinBitmap[kBinBitmapWords] = {};
    Chunk* mpTopChunk = nullptr;
    Chunk* mpLastRemainderChunk = nullptr;
    CoreBlock mHeadCoreBlock = {};
    char* mpHighFence = nullptr;  // split address of high/low allocation; null when off
    bool mbHighFenceFrozen = false;
    bool mbSystemAllocEnabled = true;
    uint32_t mnMMapCount = 0;
    size_t mnMMapMallocTotal = 0;
    uint32_t mnMMapMaxAllowed = kDefaultMMapMaxAllowed;
    size_t mnMMapThreshold = kDefaultMMapThreshold;
    bool mbMMapTopDown = false;
    Chunk mHeadMMapChunk = {};  // circular list of map-region trailers
    MallocFailureFunction mpMallocFailureFunction = nullptr;
    void* mpMallocFailureFunctionContext = nullptr;
    uint32_t mnMaxMallocFailureCount = kDefaultMaxMallocFailureCount;
    AssertionFailureInfoFunction mpAssertionFailureFunction = nullptr;
    void* mpAssertionFailureFunctionContext = nullptr;
    TraceFunction mpTraceFunction = nullptr;
    void* mpTraceFunctionContext = nullptr;
    size_t mnTrimThreshold = kDefaultTrimThreshold;
    size_t mnTopPad = kDefaultTopPad;
    size_t mnPageSize = 4096;
    size_t mnNewCoreSize = kDefaultNewCoreSize;
    size_t mnCoreIncrementSize = kDefaultCoreIncrementSize;
    GVMMutex* mpMutex = nullptr;
    alignas(kGVMMutexStorageAlignment) unsigned char mMutexStorage[kGVMMutexStorageSize] = {};
    // Fill bytes of the debug allocator: free, delayed free, new, guard, unused.
    unsigned char mnFillFree = 0xDD;
    unsigned char mnFillDelayedFree = 0xDE;
    unsigned char mnFillNew = 0xCD;
    unsigned char mnFillGuard = 0xAB;
    unsigned char mnFillUnused = 0xFE;
    // Bytes of the whole object, for telling pointers into it apart.
    size_t mnObjectSize = sizeof(GeneralAllocator);
};

}  // namespace Vy::Allocator
