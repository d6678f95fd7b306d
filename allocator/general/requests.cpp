// The public request operations and size queries: each takes the heap lock
// around its unlocked form (Malloc and Free around their direct paths while
// the reuse cache is on, see general_allocator.h).
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

// Each request tells the hook function about itself before taking the lock
// and again, with the result, after releasing it. Malloc and Free keep that
// path out of line, so that the plain path saves no registers for it.
namespace {
// Fields without a parameter start as zero, and a caller fills in those that its kind has.
// Realloc, Calloc and the others all carry kHookTypeMalloc here; mAllocationKind is what tells
// them apart.
GeneralAllocator::HookInfo MakeRequestInfo(GeneralAllocator::AllocationKind kind, size_t requested, size_t element,
                                           uint32_t flags) {
    GeneralAllocator::HookInfo info = {};
    info.mHookType = GeneralAllocator::kHookTypeMalloc;
    info.mAllocationKind = kind;
    info.mnRequestedSize = requested;
    info.mnElementSize = element;
    info.mnAllocationFlags = flags;
    return info;
}

// Finishes a release that has a thread to wake, and hands the request's result on.
[[gnu::noinline]] void* WakeAndPass(GVMMutex* mutex, GVMMutexWakeKind wake, void* result) {
    GVMMutexWake(mutex, wake);
    return result;
}
}  // namespace

// The plain path locks, takes a chunk from the reuse cache and unlocks, all in this body. What
// does not fit leaves through a helper ending in Held, which is entered with the lock taken and
// gives it back itself, so a caller must not touch the heap after such a call.
void* GeneralAllocator::Malloc(size_t size, uint32_t flags) {
    if (mpHookFunction) return MallocWithHooks(size, flags);
    GVMMutex* const mutex = mpMutex;
    if (mutex) {
        const GVMMutexQuickLock quick = GVMMutexTryLockQuickly(mutex);
        // The outcome of the attempt is handed on because GVMMutexLockSlowly takes it as an
        // argument.
        if (quick != kGVMMutexQuickLockHeld) return MallocAfterLockingSlowly(size, flags, quick);
    }
    // Below the limit once padded (which also keeps the padding from wrapping).
    if (!MallocDirectly(flags) || size >= kRequestLimit - kMallocPadding) return MallocHeld(size, flags);
    const size_t m = ChunkSizeForRequest(size + kMallocPadding);
    // A mnDirectReuseLimit of 0 switches the cache off: no m is below it, and Free tests it for
    // zero before looking at the chunk.
    Chunk* chunk = m < mnDirectReuseLimit ? TakeFromReuseCache(ReuseClassIndex(m)) : nullptr;
    if (!chunk) return MallocSearchHeld(size, m);
    // Every chunk of a class has the class's size: anything else is a corrupted header.
    if (GetChunkSize(chunk) != m) return HandOutMisfitHeld(chunk);
    void* data = GetDataPtrFromChunkPtr(chunk);
    if (mutex) {
        // A nonzero kind means that the lock is released but a waiting thread still has to be
        // woken.
        if (const GVMMutexWakeKind wake = GVMMutexRelease(mutex)) return WakeAndPass(mutex, wake, data);
    }
    return data;
}

void* GeneralAllocator::MallocAfterLockingSlowly(size_t size, uint32_t flags, GVMMutexQuickLock quick) {
    GVMMutexLockSlowly(mpMutex, quick);
    return MallocHeld(size, flags);
}

// DecideDirectRequests must come before MallocDirectly is asked. A request that Malloc sent here
// because MallocDirectly said no is judged again after the decision, and may still take the plain
// form.
void* GeneralAllocator::MallocHeld(size_t size, uint32_t flags) {
    DecideDirectRequests();
    void* result = MallocDirectly(flags) ? MallocPlain(size) : MallocInternal(size, flags);
    UnlockHeap();
    return result;
}

// The flags go on as 0, since MallocDirectly has already accepted the request's own. m must be the
// chunk size for size + kMallocPadding, as Malloc computed it.
void* GeneralAllocator::MallocSearchHeld(size_t size, size_t m) {
    void* result = MallocSearch(size, size + kMallocPadding, m, 0);
    UnlockHeap();
    return result;
}

void* GeneralAllocator::HandOutMisfitHeld(Chunk* chunk) {
    void* data = ReportMisfitAndHandOut(chunk);
    UnlockHeap();
    return data;
}

void* GeneralAllocator::MallocWithHooks(size_t size, uint32_t flags) {
    HookInfo info = MakeRequestInfo(kAllocationKindMalloc, size, size, flags);
    CallHook(info, true);
    void* result;
    {
        // The braces matter: without them the lock would last until the return and the second
        // CallHook would run under it.
        ScopedMutexLock lock(mpMutex);
        result = MallocInternal(size, flags);
    }
    CallHook(info, false, result);
    return result;
}

void* GeneralAllocator::Calloc(size_t count, size_t size, uint32_t flags) {
    if (!mpHookFunction) {
        ScopedMutexLock lock(mpMutex);
        return CallocInternal(count, size, flags);
    }
    // The product serves the hook alone; CallocInternal gets count and size apart.
    HookInfo info = MakeRequestInfo(kAllocationKindCalloc, count * size, size, flags);
    info.mnCountInput = count;
    CallHook(info, true);
    void* result;
    {
        ScopedMutexLock lock(mpMutex);
        result = CallocInternal(count, size, flags);
    }
    CallHook(info, false, result);
    return result;
}

void* GeneralAllocator::Realloc(void* data, size_t size, uint32_t flags) {
    if (!mpHookFunction) {
        ScopedMutexLock lock(mpMutex);
        return ReallocInternal(data, size, flags);
    }
    HookInfo info = MakeRequestInfo(kAllocationKindRealloc, size, size, flags);
    // After a successful move this still names the old block, by then released. In the second call
    // it is an address to compare, not memory to read.
    info.mpDataInput = data;
    CallHook(info, true);
    void* result;
    {
        ScopedMutexLock lock(mpMutex);
        result = ReallocInternal(data, size, flags);
    }
    CallHook(info, false, result);
    return result;
}

void GeneralAllocator::Free(void* data) {
    if (mpHookFunction) return FreeWithHooks(data);
    GVMMutex* const mutex = mpMutex;
    if (mutex) {
        const GVMMutexQuickLock quick = GVMMutexTryLockQuickly(mutex);
        if (quick != kGVMMutexQuickLockHeld) return FreeAfterLockingSlowly(data, quick);
    }
    // Null, a cache that is switched off and an address that PlausibleHeapChunk turns down all go
    // to FreeInternal by way of FreeHeld.
    Chunk* chunk = data && mnDirectReuseLimit ? PlausibleHeapChunk(data) : nullptr;
    if (!chunk) return FreeHeld(data);
    const size_t size = GetChunkSize(chunk);
    // When ParkIfReuseCacheTakes says yes, the chunk is parked and just the unlock remains. When
    // it says no, the chunk still has to be freed and goes to the bins with the size already read.
    if (!ParkIfReuseCacheTakes(chunk, size)) return FreeToBinsHeld(chunk, size);
    if (mutex) {
        if (const GVMMutexWakeKind wake = GVMMutexRelease(mutex)) GVMMutexWake(mutex, wake);
    }
}

// Having waited for the lock, this decides about direct requests first and then tries the direct
// path. FreeInternal runs just when that path declines, so the block is released once.
void GeneralAllocator::FreeAfterLockingSlowly(void* data, GVMMutexQuickLock quick) {
    GVMMutexLockSlowly(mpMutex, quick);
    DecideDirectRequests();
    if (!FreeHeapBlockDirectly(data)) FreeInternal(data);
    UnlockHeap();
}

void GeneralAllocator::FreeHeld(void* data) {
    DecideDirectRequests();
    FreeInternal(data);
    UnlockHeap();
}

void GeneralAllocator::FreeToBinsHeld(Chunk* chunk, size_t size) {
    FreeToBins(chunk, size);
    UnlockHeap();
}

void GeneralAllocator::FreeWithHooks(void* data) {
    HookInfo info = {};
    info.mHookType = kHookTypeFree;
    // The hook gets this address in both calls, and in the second one the block behind it has
    // already been released.
    info.mpDataInput = data;
    CallHook(info, true);
    {
        ScopedMutexLock lock(mpMutex);
        FreeInternal(data);
    }
    CallHook(info, false);
}

void* GeneralAllocator::MallocAligned(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags) {
    if (!mpHookFunction) {
        ScopedMutexLock lock(mpMutex);
        return MallocAlignedInternal(size, alignment, alignmentOffset, flags);
    }
    HookInfo info = MakeRequestInfo(kAllocationKindMallocAligned, size, size, flags);
    info.mnAlignment = alignment;
    info.mnAlignmentOffset = alignmentOffset;
    CallHook(info, true);
    void* result;
    {
        ScopedMutexLock lock(mpMutex);
        result = MallocAlignedInternal(size, alignment, alignmentOffset, flags);
    }
    CallHook(info, false, result);
    return result;
}

// sizes has one entry per block, so count is passed twice: as the number of blocks and as the
// number of sizes. The overload with a single size passes 1 and that size's address.
void** GeneralAllocator::MallocMultiple(size_t count, const size_t* sizes, void** pointerArray, uint32_t flags) {
    if (!mpHookFunction) {
        ScopedMutexLock lock(mpMutex);
        return MallocMultipleInternal(count, count, sizes, pointerArray, flags);
    }
    // With sizes 16, 40 and 8 the hook is told 64, both as requested and as element size, because
    // the blocks have no common size.
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) total += sizes[i];
    HookInfo info = MakeRequestInfo(kAllocationKindMallocMultipleSizes, total, total, flags);
    info.mnCountInput = count;
    info.mpSizeArray = sizes;
    info.mpArrayOutput = pointerArray;
    CallHook(info, true);
    void** result;
    {
        ScopedMutexLock lock(mpMutex);
        result = MallocMultipleInternal(count, count, sizes, pointerArray, flags);
    }
    info.mpArrayOutput = result;
    CallHook(info, false);
    return result;
}

void** GeneralAllocator::MallocMultiple(size_t count, size_t size, void** pointerArray, uint32_t flags) {
    if (!mpHookFunction) {
        ScopedMutexLock lock(mpMutex);
        return MallocMultipleInternal(count, 1, &size, pointerArray, flags);
    }
    HookInfo info = MakeRequestInfo(kAllocationKindMallocMultiple, count * size, size, flags);
    info.mnCountInput = count;
    info.mpArrayOutput = pointerArray;
    CallHook(info, true);
    void** result;
    {
        ScopedMutexLock lock(mpMutex);
        result = MallocMultipleInternal(count, 1, &size, pointerArray, flags);
    }
    // The first call showed the caller's array; the second shows the array that the request
    // returned.
    info.mpArrayOutput = result;
    CallHook(info, false);
    return result;
}

void GeneralAllocator::ClearCache() {
    ScopedMutexLock lock(mpMutex);
    ClearFastBins();
}

// Parked chunks still count as in use, so the fast bin flag is tested too and they give 0, as free
// chunks do. FillChunkInfo calls this while TakeSnapshot holds the lock, so the mutex must allow
// the same thread to lock it again.
size_t GeneralAllocator::GetUsableSize(const void* data) {
    if (!data) return 0;
    ScopedMutexLock lock(mpMutex);
    const Chunk* chunk = GetChunkPtrFromDataPtr(data);
    if (GetChunkIsMMapped(chunk) || (GetChunkIsInUse(chunk) && !GetChunkIsFastBin(chunk)))
        return GetChunkSize(chunk) - kChunkHeaderSize;
    return 0;
}

// Unlike GetUsableSize this reads the header without asking about null or the chunk's state, so
// data must be a block's data pointer.
size_t GeneralAllocator::GetBlockSize(const void* data, bool usable) {
    ScopedMutexLock lock(mpMutex);
    const size_t size = GetChunkSize(GetChunkPtrFromDataPtr(data));
    // The usable part ends before the next chunk's header.
    return usable ? size - kChunkHeaderSize : size;
}

// The answer is a whole chunk size, header included. The largest of the top, the bins and, unless
// they were just emptied, the parked chunks wins.
size_t GeneralAllocator::GetLargestFreeBlock(bool clearCache) {
    ScopedMutexLock lock(mpMutex);
    if (!HasTopChunk()) return 0;
    // This has to precede the reading of the top and the bins, since the chunks it gives back can
    // change both.
    if (clearCache) ClearFastBins();
    size_t largest = GetChunkSize(mpTopChunk);
    // Large bins hold their biggest chunk at the head.
    for (unsigned i = kBinCount - 1; i > kUnsortedBin; --i) {
        if (!BinIsEmpty(i)) {
            const size_t size = GetChunkSize(mBinArray[i].mpNextChunk);
            if (size > largest) largest = size;
            break;
        }
    }
    const Chunk* unsorted = &mBinArray[kUnsortedBin];
    // The unsorted bin is in no size order, so the whole list is read.
    for (const Chunk* chunk = unsorted->mpNextChunk; chunk != unsorted; chunk = chunk->mpNextChunk)
        if (GetChunkSize(chunk) > largest) largest = GetChunkSize(chunk);
    if (!clearCache && mnReuseClassMask) {
        // The highest set bit is the class with the largest chunks: a mask of 20, binary 10100,
        // has 59 leading zeros and gives class 4. The test for a nonzero mask is needed because
        // __builtin_clzll(0) is undefined.
        const unsigned highest = 63u - unsigned(__builtin_clzll(mnReuseClassMask));
        const size_t size = GetChunkSize(mpReuseClassArray[highest]);
        if (size > largest) largest = size;
    }
    // A result that has already reached the fast bin limit cannot be beaten by a fast bin.
    if (!clearCache && largest < GetMaxFastBinChunkSize()) {
        for (unsigned i = kFastBinCount; i-- > 0;) {
            if (mpFastBinArray[i]) {
                if (GetChunkSize(mpFastBinArray[i]) > largest) largest = GetChunkSize(mpFastBinArray[i]);
                break;
            }
        }
    }
    return largest;
}

}  // namespace Vy::Allocator
