// GeneralAllocator: the general-purpose heap of the allocator library.
//
// Memory comes in core blocks (reserved and committed from the system, or
// supplied by the caller), each a run of boundary-tagged chunks ended by two
// fence chunks; very large requests get map regions of their own. Free chunks
// wait in a reuse cache of a few chunks per exact size and in fast bins (small
// sizes, parked unmerged), an unsorted bin, exact-size small bins and
// size-sorted large bins found through a bitmap; new chunks are carved from the
// top chunk. Every public operation takes the heap's recursive mutex and runs
// its unlocked `...Internal` form, which expects the mutex held. Checks report
// through the replaceable assertion-failure function with a numbered error and
// then go on.
//
// Derived allocators (the debug allocator) override the virtual operations and
// must set mnObjectSize to their own size in their constructor. Malloc and
// Free serve the reuse cache without their virtual unlocked forms only for a
// plain GeneralAllocator, or for a derived heap that chooses it
// (ChooseDirectRequests): an override of MallocInternal or FreeInternal is
// never skipped unasked.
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

    // What the hook function is told about each operation (built on the
    // caller's stack; the hook must not keep it). Unset fields are 0.
    enum HookType : int32_t { kHookTypeMalloc = 0, kHookTypeFree = 1, kHookTypeCoreAlloc = 2, kHookTypeCoreFree = 3 };
    enum AllocationKind : int32_t {
        kAllocationKindNone = 0,
        kAllocationKindMalloc = 1,
        kAllocationKindCalloc = 2,
        kAllocationKindRealloc = 3,
        kAllocationKindMallocAligned = 4,
        kAllocationKindMallocMultiple = 5,  // one size for every element
        kAllocationKindMallocMultipleSizes = 6,
    };
    struct HookInfo {
        GeneralAllocator* mpGeneralAllocator;
        bool mbEntry;  // true before the operation, false after it
        HookType mHookType;
        AllocationKind mAllocationKind;
        size_t mnRequestedSize;  // total bytes; the committed size in core hooks
        void* mpDataInput;       // pointer handed in, or a removed core's first chunk
        size_t mnCountInput;
        size_t mnElementSize;
        const size_t* mpSizeArray;
        size_t mnAlignment;
        uint32_t mnAllocationFlags;
        void* mpDataOutput;  // the result, or an added core's first chunk
        void** mpArrayOutput;
        size_t mnAlignmentOffset;  // the committed size in core hooks
    };
    using HookFunction = void (*)(const HookInfo* info, void* context);

    // Process-wide hooks told when any general allocator is set up (true) or
    // shut down (false). The list is not locked: register during set-up.
    using InitHookFunction = void (*)(GeneralAllocator* allocator, bool initializing, void* context);
    struct InitHook {
        InitHookFunction mpFunction;
        void* mpContext;
        InitHook* mpNext;
    };
    // Appends `hook` to the list when `add` is true, unlinks it otherwise.
    static void RegisterInitHook(InitHook* hook, bool add);

    enum Option : int32_t {
        kOptionEnableThreadSafety = 1,
        kOptionEnableHighAllocation = 2,
        kOptionEnableSystemAlloc = 3,
        kOptionNewCoreSize = 4,
        kOptionCoreIncrementSize = 5,
        kOptionMaxFastBinRequestSize = 6,
        kOptionTrimThreshold = 7,
        kOptionTopPad = 8,
        kOptionMMapThreshold = 9,
        kOptionMMapMaxAllowed = 10,
        kOptionMMapTopDown = 11,
        kOptionTraceInternalMemory = 12,
        kOptionMaxMallocFailureCount = 13,
    };

    // Reports: what to include, and what each block is.
    enum ReportFlags : uint32_t {
        kReportFlagAllocated = 2,
        kReportFlagFree = 4,
        kReportFlagCore = 8,
        kReportFlagInternal = 16,
        kReportFlagAll = 31,
    };
    enum BlockType : uint8_t {
        kBlockTypeAllocated = 2,
        kBlockTypeFree = 4,
        kBlockTypeCore = 8,
        kBlockTypeInternal = 16,  // an allocated chunk the heap took for itself
    };
    struct BlockInfo {
        void* mpCore;      // the core block's first chunk, or the map region start
        Chunk* mpChunk;    // the chunk; a core entry's first chunk
        size_t mnBlockSize;  // chunk size; whole map region; committed core size
        void* mpData;        // data of an allocated chunk, links' end of a free one, null for a core
        size_t mnDataSize;
        uint8_t mBlockType;
        uint8_t mbMemoryMapped;
    };
    // A report context: a copy of the heap's block list, or a live cursor
    // over the heap. Lives in caller storage or in an internal chunk.
    struct Snapshot {
        static constexpr uint32_t kSnapshotMagicNumber = 0x534E4150;
        uint32_t mnMagicNumber;
        size_t mnSnapshotSize;
        uint32_t mnReportFlags;
        bool mbUserStorage;
        bool mbOwnedByReport;
        bool mbLive;
        CoreBlock* mpCurrentCoreBlock;  // live cursors
        Chunk* mpCurrentChunk;          // null: start of the block
        Chunk* mpCurrentMMapChunk;
        size_t mnBlockInfoCount;  // copy: entries and the next to return
        size_t mnBlockInfoIndex;
        BlockInfo mBlockInfo[1];  // a copy's entries continue past the struct
    };
    using ReportFunction = bool (*)(const BlockInfo* info, void* context);

    enum AddressType : int32_t { kAddressTypeAny = -1, kAddressTypeContained = 0, kAddressTypeExact = 1 };

    GeneralAllocator(void* core = nullptr, size_t coreSize = 0, bool shouldFree = true, bool shouldTrim = true,
                     CoreFreeFunction coreFreeFunction = nullptr, void* coreFreeFunctionContext = nullptr);
    GeneralAllocator(const GeneralAllocator&) = delete;
    GeneralAllocator& operator=(const GeneralAllocator&) = delete;

    // The virtual operations, in the order derived allocators rely on.
    virtual ~GeneralAllocator();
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
    // Merges every parked chunk (reuse cache and fast bins) with its free neighbours.
    virtual void ClearCache();
    virtual void SetMallocFailureFunction(MallocFailureFunction function, void* context);
    virtual void SetHookFunction(HookFunction function, void* context);
    virtual void SetOption(int32_t option, size_t value);

    virtual size_t GetUsableSize(const void* data);
    // The chunk size of a block, or its usable part when `usable` is true.
    virtual size_t GetBlockSize(const void* data, bool usable);
    virtual size_t GetLargestFreeBlock(bool clearCache);
    virtual void SetTraceFunction(TraceFunction function, void* context);
    virtual void SetTraceFieldDelimiters(char fieldDelimiter, char lineEnd);

    // Diagnostics: true when CheckState(level) counts no error.
    virtual bool ValidateHeap(int level);
    // Validates at `level` every `period` calls of malloc, free and realloc; level 0 is off.
    virtual void SetAutoHeapValidation(int level, uint32_t period);
    // Describes every chunk that matches `reportFlags` as one line of text.
    virtual void TraceAllocatedMemory(TraceFunction function, void* context, void* storage, size_t storageSize,
                                      uint32_t reportFlags);
    virtual size_t DescribeData(const void* data, char* buffer, size_t bufferSize);
    // The block that holds `address` (AddressType), or null.
    virtual const void* ValidateAddress(const void* address, int addressType);
    virtual bool IsAddressHigh(const void* address);
    virtual Snapshot* TakeSnapshot(uint32_t reportFlags, bool copy, void* storage, size_t storageSize);
    virtual void FreeSnapshot(Snapshot* snapshot);
    virtual bool ReportHeap(ReportFunction function, void* context, uint32_t reportFlags, bool copy, void* storage,
                            size_t storageSize);
    virtual Snapshot* ReportBegin(Snapshot* snapshot, uint32_t reportFlags, bool copy, void* storage,
                                  size_t storageSize);
    virtual const BlockInfo* ReportNext(Snapshot* context, uint32_t reportFlags);
    virtual void ReportEnd(Snapshot* context);

    void SetAssertionFailureFunction(AssertionFailureInfoFunction function, void* context);
    static const char* GetErrorDescription(int32_t errorId);
    static void DefaultAssertionFailureFunction(const AssertionFailureInfo* info, void* context);

protected:
    // Malloc and Free with a hook function set.
    [[gnu::noinline]] void* MallocWithHooks(size_t size, uint32_t flags);
    [[gnu::noinline]] void FreeWithHooks(void* data);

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
    // Checks; each returns the number of errors it reported.
    virtual int CheckChunk(const Chunk* chunk);
    virtual int CheckFreeChunk(const Chunk* chunk);
    virtual int CheckUsedChunk(const Chunk* chunk);
    virtual int CheckRemallocedChunk(const Chunk* chunk, size_t requestSize);
    virtual int CheckMallocedChunk(const Chunk* chunk, size_t requestSize, bool newlyCarved, bool prevInUse);
    virtual int CheckMMappedChunk(const Chunk* chunk);
    // Level 1: the top chunk and the counters; 2: every list and the chunks
    // next to free chunks; 3: every chunk of every core.
    virtual int CheckState(int level);
    // One line of text about a chunk; returns the characters written.
    virtual size_t DescribeChunk(const Chunk* chunk, char* buffer, size_t bufferSize, bool appendLineEnd);
    virtual void DataDump(const void* data, size_t length, char* narrow, char16_t* wide, size_t bufferSize);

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
    // Fast-bin or reuse-cache chunks wait unmerged.
    bool ParkedChunksExist() const { return GetFastBinChunksExist() || mnReuseClassMask != 0; }
    bool ReuseCacheTakes(size_t chunkSize, unsigned index) const {
        return chunkSize < mnReuseChunkLimit && mnReuseClassCount[index] < kReuseClassDepth;
    }
    // For derived heaps that want every free merged at once (the debug heap):
    // flushes the reuse cache and keeps it off for the heap's life.
    void DisableReuseCache();
    // For a derived heap whose MallocInternal and FreeInternal (its own or
    // the base's) need not see every plain Malloc and Free: lets those serve
    // the reuse cache directly, as a plain heap's do. Without this choice a
    // derived heap's Malloc and Free always go through its unlocked forms.
    void ChooseDirectRequests();
    void UpdateReuseChunkLimit() {
        mnReuseChunkLimit = mbReuseCacheAllowed && GetMaxFastBinChunkSize() != 0 ? kSmallBinLimit : 0;
        UpdateDirectReuseLimit();
    }
    // Called whenever the reuse limit, the automatic validation level or the
    // choice of direct requests changes.
    void UpdateDirectReuseLimit() {
        mnDirectReuseLimit = mnAutoValidationLevel || mDirectRequests != DirectRequests::kAllowed ? 0 : mnReuseChunkLimit;
    }
    // On the first Malloc or Free that takes the locked path, once the
    // heap's class is known: a plain GeneralAllocator takes the direct
    // paths, a derived heap only by its ChooseDirectRequests.
    void DecideDirectRequests() {
        if (mDirectRequests == DirectRequests::kUndecided) DecideDirectRequestsByClass();
    }
    void DecideDirectRequestsByClass();
    void ParkInReuseCache(Chunk* chunk, unsigned index) {
        chunk->mpNextChunk = mpReuseClassArray[index];
        mpReuseClassArray[index] = chunk;
        chunk->mnSize |= kChunkFlagFastBin | kChunkFlagInternal;
        ++mnReuseClassCount[index];
        mnReuseClassMask |= uint64_t(1) << index;
    }
    Chunk* TakeFromReuseCache(unsigned index) {
        Chunk* chunk = mpReuseClassArray[index];
        if (chunk) {
            mpReuseClassArray[index] = chunk->mpNextChunk;
            if (--mnReuseClassCount[index] == 0) mnReuseClassMask &= ~(uint64_t(1) << index);
            chunk->mnSize &= ~(kChunkFlagFastBin | kChunkFlagInternal);
        }
        return chunk;
    }
    // Merges every reuse-cache chunk with its free neighbours (part of ClearFastBins).
    void FlushReuseCache();
    // Merges the fast bins alone, leaving the reuse cache as it is.
    void MergeFastBinChunks();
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
    // The smallest chunk of large bin `index` that fits chunk size `m` (the one
    // nearest the tail among equals) and matches high/low, still linked; or null.
    Chunk* FindFitInLargeBin(unsigned index, size_t m, bool high);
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
    // The rest of MallocInternal after the reuse cache: bins, map regions, the
    // other half, core growth and the malloc-failure function.
    void* MallocSearch(size_t size, size_t padded, size_t m, uint32_t flags);
    // Reports a chunk about to be handed out whose size does not fit its request (a corrupted
    // size); the request goes on with it, as after every reported check.
    [[gnu::cold]] void* ReportMisfitAndHandOut(Chunk* chunk) const;
    // The rest of FreeInternal for a checked heap chunk that the reuse cache did not take.
    void FreeToBins(Chunk* chunk, size_t size);
    // Hands out a free, unlinked chunk for chunk size `m`, splitting off the rest.
    Chunk* UseFreeChunk(Chunk* chunk, size_t chunkSize, bool smallRequest);
    // Checks a pointer handed back by a caller; false (reported) when it is not a live block.
    bool CheckUserPointer(const void* data) const;
    // Cheap ownership checks of a pointer handed to Free or Realloc: a chunk
    // that is neither parked nor a map region's, inside the chunks of a core,
    // whose successor marks it in use and repeats its size.
    bool IsPlausibleUserChunk(const Chunk* chunk) const {
        if (chunk->mnSize & (kChunkFlagFastBin | kChunkFlagMMapped)) return false;
        const size_t size = GetChunkSize(chunk);
        if (size < kMinChunkSize) return false;
        const char* p = reinterpret_cast<const char*>(chunk);
        // Cores do not overlap, so the one whose chunk range holds the chunk decides.
        for (const CoreBlock* block = mHeadCoreBlock.mpNextCoreBlock; block != &mHeadCoreBlock;
             block = block->mpNextCoreBlock) {
            const char* fence = reinterpret_cast<const char*>(GetFenceChunk(block));
            if (p < reinterpret_cast<const char*>(block->mpFirstChunk) || p >= fence) continue;
            if (size > size_t(fence - p)) return false;
            const Chunk* next = GetChunkAtOffset(chunk, size);
            return GetPrevChunkIsInUse(next) && next->mnPriorSize == size;
        }
        return false;
    }
    bool IsPlausibleMMappedChunk(const Chunk* chunk) const;
    bool IsInsideSelf(const void* data) const {
        // One unsigned compare: an address below the object wraps to a large distance.
        return reinterpret_cast<uintptr_t>(data) - reinterpret_cast<uintptr_t>(this) < mnObjectSize;
    }

    // The block of a reuse-cache chunk of size `m`, or null when its class is empty.
    void* PopReusedBlock(size_t m) {
        Chunk* chunk = TakeFromReuseCache(ReuseClassIndex(m));
        if (!chunk) return nullptr;
        // Every chunk of a class has the class's size: anything else is a corrupted header.
        if (GetChunkSize(chunk) != m) return ReportMisfitAndHandOut(chunk);
        return GetDataPtrFromChunkPtr(chunk);
    }
    // The chunk of a block that passes the cheap ownership checks (a live
    // chunk of a core), or null for anything else (map regions and bad pointers).
    Chunk* PlausibleHeapChunk(void* data) const {
        Chunk* chunk = GetChunkPtrFromDataPtr(data);
        if (IsInsideSelf(data) || !IsAligned(data, kMinAlignment) || !IsPlausibleUserChunk(chunk)) return nullptr;
        return chunk;
    }
    // Parks a live chunk of `size` bytes in the reuse cache when its class has room.
    bool ParkIfReuseCacheTakes(Chunk* chunk, size_t size) {
        const unsigned reuseIndex = ReuseClassIndex(size);
        if (!ReuseCacheTakes(size, reuseIndex) || !ChunkMatchesHighLow(chunk, size, false)) return false;
        ParkInReuseCache(chunk, reuseIndex);
        return true;
    }
    // Frees a block that passes the cheap ownership checks: parked in the
    // reuse cache or put into the bins. False, with nothing done, for anything else.
    bool FreePlausibleHeapBlock(void* data) {
        Chunk* chunk = PlausibleHeapChunk(data);
        if (!chunk) return false;
        const size_t size = GetChunkSize(chunk);
        if (!ParkIfReuseCacheTakes(chunk, size)) FreeToBins(chunk, size);
        return true;
    }
    // Malloc and Free take these instead of their virtual unlocked forms,
    // doing what those would do. They act only while the reuse cache is on,
    // without automatic validation, and on a plain GeneralAllocator or a
    // derived heap that chose them (DecideDirectRequests).
    bool MallocDirectly(uint32_t flags) const { return !flags && mnDirectReuseLimit; }
    void* MallocPlain(size_t size) {
        // Below the limit once padded (which also keeps the padding from wrapping).
        if (size >= kRequestLimit - kMallocPadding) return MallocInternal(size, 0);  // reports it
        const size_t padded = size + kMallocPadding;
        const size_t m = ChunkSizeForRequest(padded);
        if (m < mnDirectReuseLimit) {
            if (void* data = PopReusedBlock(m)) return data;
        }
        return MallocSearch(size, padded, m, 0);
    }
    bool FreeHeapBlockDirectly(void* data) {
        return data && mnDirectReuseLimit && FreePlausibleHeapBlock(data);
    }
    // The lock of Malloc and Free: on their common path (the lock taken by its
    // bias holder, a block from or into the reuse cache) they make no call, so
    // they save no registers; every other way goes on in one of these, which
    // finish the request and release the lock.
    [[gnu::noinline]] void* MallocAfterLockingSlowly(size_t size, uint32_t flags, GVMMutexQuickLock quick);
    [[gnu::noinline]] void* MallocHeld(size_t size, uint32_t flags);
    [[gnu::noinline]] void* MallocSearchHeld(size_t size, size_t m);  // a plain request the cache missed
    [[gnu::noinline, gnu::cold]] void* HandOutMisfitHeld(Chunk* chunk);
    [[gnu::noinline]] void FreeAfterLockingSlowly(void* data, GVMMutexQuickLock quick);
    [[gnu::noinline]] void FreeHeld(void* data);
    [[gnu::noinline]] void FreeToBinsHeld(Chunk* chunk, size_t size);
    void UnlockHeap() {
        if (mpMutex) GVMMutexUnlock(mpMutex);
    }

    // Hooks and automatic validation.
    void CallHook(HookInfo& info, bool entry, void* output = nullptr) {
        info.mpGeneralAllocator = this;
        info.mbEntry = entry;
        info.mpDataOutput = output;
        if (HookFunction hook = mpHookFunction) hook(&info, mpHookFunctionContext);
    }
    void CallCoreHook(HookType type, CoreBlock* block);
    void NotifyInitHooks(bool initializing);
    void AutoValidationStep() {
        if (mnAutoValidationLevel && ++mnAutoValidationCounter >= mnAutoValidationPeriod) {
            mnAutoValidationCounter = 0;
            ValidateHeap(int(mnAutoValidationLevel));
        }
    }
    // A free made on the way of another request (a split-off tail, an aligned
    // request's gap, a moved block), with automatic validation suspended; it
    // merges at once rather than parking in the reuse cache.
    void FreeInternalUnvalidated(void* data) {
        const uint32_t level = mnAutoValidationLevel;
        const size_t reuseLimit = mnReuseChunkLimit;
        mnAutoValidationLevel = 0;
        mnReuseChunkLimit = 0;
        FreeInternal(data);
        mnAutoValidationLevel = level;
        mnReuseChunkLimit = reuseLimit;
    }

    // Report helpers.
    static bool ChunkIsAllocated(const Chunk* chunk) { return GetChunkIsInUse(chunk) && !GetChunkIsFastBin(chunk); }
    static bool ChunkIsInternal(const Chunk* chunk) {
        return (chunk->mnSize & kChunkFlagInternal) != 0 && !GetChunkIsFastBin(chunk);
    }
    static bool ChunkMatchesReportFlags(const Chunk* chunk, uint32_t flags);
    void FillChunkInfo(const Chunk* chunk, BlockInfo* info, void* core);
    // 3 for the top chunk, 1 in a fast bin or the reuse cache, 2 in a bin, 0 in no list.
    int FindChunkInBins(const Chunk* chunk);
    bool MMapListHolds(const Chunk* chunk) const;
    CoreBlock* OldestCoreBlock() { return mHeadCoreBlock.mpPrevCoreBlock; }

    int LockCount() const { return mpMutex ? GVMMutexGetLockCount(mpMutex) : 0; }

    bool mbInitialized = false;
    size_t mnMaxFastBinChunkSize = 0;  // bit 0: fast-bin chunks exist
    Chunk* mpFastBinArray[kFastBinCount] = {};
    // Reuse cache: lists through mpNextChunk, their lengths, and a bit per non-empty class.
    Chunk* mpReuseClassArray[kReuseClassCount] = {};
    uint8_t mnReuseClassCount[kReuseClassCount] = {};
    uint64_t mnReuseClassMask = 0;
    size_t mnReuseChunkLimit = 0;  // chunk sizes below it are parked in the reuse cache; 0: off
    // mnReuseChunkLimit while Malloc and Free may take their direct paths
    // (no automatic validation), else 0: one test on their way in.
    size_t mnDirectReuseLimit = 0;
    bool mbReuseCacheAllowed = true;
    // Whether Malloc and Free may serve the reuse cache without the unlocked
    // forms; undecided until the heap's class is known (see above).
    enum class DirectRequests : uint8_t { kUndecided, kAllowed, kRefused };
    DirectRequests mDirectRequests = DirectRequests::kUndecided;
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
    int mnCheckChunkDepth = 0;  // recursion guard of CheckChunk
    char mcTraceFieldDelimiter = '\t';
    char mcTraceRecordDelimiter = '\n';
    uint32_t mnAutoValidationLevel = 0;  // 0: off
    uint32_t mnAutoValidationPeriod = 1;
    uint32_t mnAutoValidationCounter = 0;
    bool mbValidationRunning = false;
    HookFunction mpHookFunction = nullptr;
    void* mpHookFunctionContext = nullptr;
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
    bool mbTraceInternalMemory = false;
    GVMMutex* mpMutex = nullptr;
    alignas(kGVMMutexStorageAlignment) unsigned char mMutexStorage[kGVMMutexStorageSize] = {};
    // Fill bytes of the debug allocator: free, delayed free, new, guard, unused.
    unsigned char mnFillFree = 0xDD;
    unsigned char mnFillDelayedFree = 0xDE;
    unsigned char mnFillNew = 0xCD;
    unsigned char mnFillGuard = 0xAB;
    unsigned char mnFillUnused = 0xFE;
    bool mbInitHooksNotified = false;
    // Bytes of the whole object, for telling pointers into it apart.
    size_t mnObjectSize = sizeof(GeneralAllocator);
};

}  // namespace Vy::Allocator
