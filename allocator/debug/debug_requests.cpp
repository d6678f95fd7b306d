// The requests of the debug allocator: each enlarges the caller's size by its
// debug block, writes that block into the new chunk and keeps the metrics.
// An allocation that finds no memory releases the delayed blocks and retries.
#include <cstring>

#include "allocator/debug/general_allocator_debug.h"
#include "allocator/platform/gvm_system.h"

namespace Vy::Allocator {

namespace {
// Only the text handed to AssertionFailure when a block comes back misaligned. The test itself is
// IsAlignedWithOffset, so the two have to be kept in step by hand.
constexpr const char* kAlignedExpression =
    "(nAlignment == 0) || GVM_IsAligned((char*)pReturnValue + nAlignmentOffset, nAlignment)";

// The address that must be aligned lies `offset` bytes into the block, not at its start: with
// alignment 16 and offset 4, a block at address 28 passes because 28 + 4 = 32. Alignment 0 means
// no demand, and testing it first keeps the remainder from dividing by zero.
bool IsAlignedWithOffset(const void* result, size_t alignment, size_t offset) {
    return alignment == 0 || ((reinterpret_cast<uintptr_t>(result) + offset) % alignment) == 0;
}

// Releases every level of a recursive lock around a call and takes them back.
template <typename Call>
void WithLockReleased(GVMMutex* mutex, Call call) {
    // Read once, before the first unlock, so that exactly as many levels are taken back
    // afterwards. A null mutex gives 0 and the call simply runs.
    const int held = mutex ? GVMMutexGetLockCount(mutex) : 0;
    for (int i = 0; i < held; ++i) GVMMutexUnlock(mutex);
    call();
    for (int i = 0; i < held; ++i) GVMMutexLock(mutex);
}
}  // namespace

void* GeneralAllocatorDebug::MallocInternal(size_t size, uint32_t flags) {
    // The heap's own chunks carry no plan: room for an empty debug block.
    if (flags & kAllocationFlagInternal) size += sizeof(DebugDataLengthType);
    void* data = GeneralAllocator::MallocInternal(size, flags);
    if (data) {
        Chunk* chunk = GetChunkPtrFromDataPtr(data);
        // A zero length word means "no records", so the chunk has a valid empty debug block until
        // WriteDebugData fills it. In a 64-byte chunk the word takes bytes 62 and 63.
        const DebugDataLengthType zero = 0;
        memcpy(reinterpret_cast<char*>(chunk) + GetChunkSize(chunk) - sizeof zero, &zero, sizeof zero);
    }
    return data;
}

// Shared path of Malloc, Calloc and MallocAligned: plan the debug block, allocate the enlarged
// request under the lock, write the block, then count it. The early returns come before the first
// hook call, so a hook that sees the start of a request also sees its end, with null on failure.
void* GeneralAllocatorDebug::AllocateCommon(int kind, size_t size, size_t count, size_t alignment,
                                            size_t alignmentOffset, uint32_t flags) {
    size_t total = size;
    if (kind == kAllocationKindCalloc && __builtin_mul_overflow(count, size, &total)) {
        AssertionFailure("RequestIsWithinRange(nSize)", kGAErrorRequestedSizeTooLarge);
        return nullptr;
    }
    DebugDataInfo info;
    size_t request = 0;
    if (!PlanAllocation(info, total, flags, alignment, alignmentOffset, &request)) return nullptr;

    HookInfo hook = {};
    hook.mHookType = kHookTypeMalloc;
    hook.mAllocationKind = AllocationKind(kind);
    hook.mnRequestedSize = request;
    hook.mnElementSize = request;
    // Calloc reaches the base as one element of `request` bytes, because the debug block is added
    // once per allocation and not once per element.
    hook.mnCountInput = kind == kAllocationKindCalloc ? 1 : 0;
    hook.mnAllocationFlags = flags;
    hook.mnAlignment = alignment;
    hook.mnAlignmentOffset = alignmentOffset;
    CallHook(hook, true);
    void* result;
    {
        ScopedMutexLock lock(mpMutex);
        // Ends on success or once the delayed list has nothing left to give back; only then is a
        // null result final.
        for (;;) {
            if (kind == kAllocationKindCalloc)
                result = CallocInternal(1, request, flags);
            else if (kind == kAllocationKindMallocAligned)
                result = MallocAlignedInternal(request, alignment, alignmentOffset, flags);
            else
                result = MallocInternal(request, flags);
            if (result || mDelayedFreeListSize == 0) break;
            TrimDelayedFreeList(kDelayedFreePolicyNone, 0);
        }
        if (result) {
            // Calloc passes false for the new fill, which would overwrite its zeroed bytes. A
            // block whose debug data cannot be written is given back, and the caller sees an
            // ordinary failure.
            if (WriteDebugData(result, info, kind != kAllocationKindCalloc)) {
                // Has to follow WriteDebugData: SampleMetrics reads the length word to split the
                // chunk, and would count the records as user bytes while it is still zero.
                UpdateMetrics(GetChunkPtrFromDataPtr(result), true);
            } else {
                FreeInternalUnvalidated(result);
                result = nullptr;
            }
        }
    }
    CallHook(hook, false, result);
    return result;
}

void* GeneralAllocatorDebug::Malloc(size_t size, uint32_t flags) {
    return AllocateCommon(kAllocationKindMalloc, size, 1, 0, 0, flags);
}

void* GeneralAllocatorDebug::Calloc(size_t count, size_t size, uint32_t flags) {
    return AllocateCommon(kAllocationKindCalloc, size, count, 0, 0, flags);
}

void* GeneralAllocatorDebug::MallocAligned(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags) {
    void* result = AllocateCommon(kAllocationKindMallocAligned, size, 1, alignment, alignmentOffset, flags);
    if (result && !IsAlignedWithOffset(result, alignment, alignmentOffset))
        AssertionFailure(kAlignedExpression, kGAErrorInternal, nullptr, result);
    return result;
}

// Malloc has no parameters for the debug flags, name and place, so they travel in one-shot members
// that are cleared after the call and not inherited by later requests. The lock is taken again
// inside Malloc, which relies on the mutex being recursive.
void* GeneralAllocatorDebug::MallocDebug(size_t size, uint32_t flags, uint32_t debugFlags, const char* name,
                                         const char* file, int line) {
    ScopedMutexLock lock(mpMutex);
    mnNextDebugDataFlags = debugFlags;
    mpNextAllocationName = name;
    mNextFileLine = {file, line};
    void* result = Malloc(size, flags);
    mnNextDebugDataFlags = 0;
    mpNextAllocationName = nullptr;
    mNextFileLine = {nullptr, 0};
    return result;
}

void* GeneralAllocatorDebug::MallocAlignedDebug(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags,
                                                uint32_t debugFlags, const char* name, const char* file, int line) {
    void* result;
    {
        ScopedMutexLock lock(mpMutex);
        mnNextDebugDataFlags = debugFlags;
        mpNextAllocationName = name;
        mNextFileLine = {file, line};
        result = MallocAligned(size, alignment, alignmentOffset, flags);
        mnNextDebugDataFlags = 0;
        mpNextAllocationName = nullptr;
        mNextFileLine = {nullptr, 0};
    }
    // A misaligned block is reported but still returned, so the caller owns it either way.
    if (result && !IsAlignedWithOffset(result, alignment, alignmentOffset))
        AssertionFailure(kAlignedExpression, kGAErrorInternal, nullptr, result);
    return result;
}

// Uses the same one-shot members as MallocDebug. They are cleared on failure too, for instance
// when count times size overflows and Calloc returns null.
void* GeneralAllocatorDebug::CallocDebug(size_t count, size_t size, uint32_t flags, uint32_t debugFlags,
                                         const char* name, const char* file, int line) {
    ScopedMutexLock lock(mpMutex);
    mnNextDebugDataFlags = debugFlags;
    mpNextAllocationName = name;
    mNextFileLine = {file, line};
    void* result = Calloc(count, size, flags);
    mnNextDebugDataFlags = 0;
    mpNextAllocationName = nullptr;
    mNextFileLine = {nullptr, 0};
    return result;
}

// Resizes a block together with its debug data. The records sit at the chunk's end, so a shrink
// would cut them off and a growth would strand them in the middle; they are copied out first and
// put back at the new end. Null data takes the path of a fresh allocation with its own plan.
void* GeneralAllocatorDebug::Realloc(void* data, size_t size, uint32_t flags) {
    ScopedMutexLock lock(mpMutex);
    char stackCopy[kStackDebugBlockSize];
    char* saved = nullptr;
    void* temporary = nullptr;
    size_t savedLength = 0;
    size_t request = 0;
    DebugDataInfo info;
    MetricSample oldSample = {};
    if (data) {
        if (!VerifyFromDebugDataMap(data)) {
            // A block the map does not know may sit on the delayed-free list or be
            // gone: resizing it would corrupt the heap, so it is left alone.
            AssertionFailure("VerifyFromDebugDataMap(pData)", kGAErrorBadUserPointer, data);
            return nullptr;
        }
        const void* start = nullptr;
        savedLength = GetDebugDataBlock(data, kDebugDataLocationChunk, &start);
        // Up to 992 bytes are kept on the stack; a longer debug block needs a temporary internal
        // chunk, which the exits below must release.
        if (savedLength > sizeof stackCopy) {
            temporary = AllocateInternalChunk(savedLength);
            if (!temporary) return nullptr;
            saved = static_cast<char*>(temporary);
        } else {
            saved = stackCopy;
        }
        if (savedLength) memcpy(saved, start, savedLength);
        request = size + savedLength;
        // An unsigned sum smaller than one of its terms has wrapped. The caller's block has not
        // been touched at this point.
        if (request < size) {
            if (temporary) FreeInternalUnvalidated(temporary);
            return nullptr;
        }
        // Taken before the resize, because afterwards the old chunk may be gone or have another
        // size.
        oldSample = SampleMetrics(GetChunkPtrFromDataPtr(data));
    } else if (!PlanAllocation(info, size, flags, 0, 0, &request)) {
        return nullptr;
    }

    HookInfo hook = {};
    hook.mHookType = kHookTypeMalloc;
    hook.mAllocationKind = kAllocationKindRealloc;
    hook.mnRequestedSize = request;
    hook.mnElementSize = request;
    hook.mpDataInput = data;
    hook.mnAllocationFlags = flags;
    // This method holds the lock throughout, so it is released at each level for the hook, which
    // then runs without it.
    if (mpHookFunction) WithLockReleased(mpMutex, [&] { CallHook(hook, true); });

    void* result;
    for (;;) {
        result = ReallocInternal(data, request, flags);
        if (result || mDelayedFreeListSize == 0) break;
        TrimDelayedFreeList(kDelayedFreePolicyNone, 0);
    }
    // On failure neither branch runs, so map entry and metrics stay as they were for the old
    // block.
    if (result && data) {
        Chunk* chunk = GetChunkPtrFromDataPtr(result);
        // Placed so that the saved length word lands in the last two bytes again: in a 160-byte
        // chunk, 40 saved bytes go to offset 120 and end at 160.
        if (savedLength)
            memcpy(reinterpret_cast<char*>(chunk) + GetChunkSize(chunk) - savedLength, saved, savedLength);
        if (mbDebugDataMapEnabled && result != data) {
            // The entry's node moves with the block: no allocation, so no way to lose it.
            const bool bResult = mDebugDataMap.Rekey(reinterpret_cast<uintptr_t>(data),
                                                     reinterpret_cast<uintptr_t>(result));
            if (!bResult) AssertionFailure("bResult", kGAErrorBadUserPointer, data);
        }
        // The restored size record still holds the old size. It is updated only where one exists;
        // the resize adds no new field.
        if (GetDebugDataLocked(result, kDebugDataIdSize, nullptr, 0, nullptr, kDebugDataLocationDefault))
            SetDebugDataLocked(result, kDebugDataIdSize, &size, sizeof size, kDebugDataLocationDefault, false);
        // A resize counts as a free of the old sample plus a new allocation, so the historical
        // count rises even if the block did not move.
        ApplyMetrics(oldSample, false);
        UpdateMetrics(chunk, true);
    } else if (result) {
        if (WriteDebugData(result, info, true)) {
            UpdateMetrics(GetChunkPtrFromDataPtr(result), true);
        } else {
            FreeInternalUnvalidated(result);
            result = nullptr;
        }
    }
    if (temporary) FreeInternalUnvalidated(temporary);
    if (mpHookFunction) WithLockReleased(mpMutex, [&] { CallHook(hook, false, result); });
    return result;
}

// Either releases the block at once or parks it, filled, on the delayed list. An unknown pointer
// is reported and otherwise left alone, and the closing hook call is still made.
void GeneralAllocatorDebug::Free(void* data) {
    if (!data) return;
    HookInfo hook = {};
    hook.mHookType = kHookTypeFree;
    hook.mpDataInput = data;
    CallHook(hook, true);
    {
        ScopedMutexLock lock(mpMutex);
        const bool bPointerIsValid = VerifyFromDebugDataMap(data);
        if (!bPointerIsValid) {
            AssertionFailure("bPointerIsValid", kGAErrorBadUserPointer, data);
        } else {
            TrimDelayedFreeList(mDelayedFreePolicy, mnDelayedFreePolicyValue);
            Chunk* chunk = GetChunkPtrFromDataPtr(data);
            // Checked while the block's bytes are still as the caller left them, before the fill
            // or the release can change them.
            VerifyGuardFill(chunk, false, false);
            const size_t usable = UsableSizeOf(data);
            // The list links are stored in the block itself, followed by a 4-byte time under the
            // time policy: 16 or 20 bytes with 8-byte pointers. A block too small to hold them is
            // freed directly.
            const size_t linkBytes = kLinkBytes + (mDelayedFreePolicy == kDelayedFreePolicyTime ? sizeof(uint32_t) : 0);
            if (mDelayedFreePolicy == kDelayedFreePolicyNone || usable < linkBytes) {
                UpdateMetrics(chunk, false);
                FreeInternal(data);
            } else {
                char* p = static_cast<char*>(data);
                // The fill stops at the lowest debug record, so the records survive the wait. The
                // subtraction cannot wrap, as `usable` is at least `linkBytes` here.
                memset(p + kLinkBytes, mnFillDelayedFree, usable - kLinkBytes);
                if (mDelayedFreePolicy == kDelayedFreePolicyTime) {
                    const uint32_t now = GetTimeInSeconds();
                    memcpy(p + kLinkBytes, &now, sizeof now);
                }
                // Inserted right behind the list head, so the newest block is at mpNextChunk and
                // the oldest at mpPrevChunk. The old first chunk must be relinked before the
                // head's mpNextChunk is overwritten.
                chunk->mpPrevChunk = &mDelayedFreeList;
                chunk->mpNextChunk = mDelayedFreeList.mpNextChunk;
                mDelayedFreeList.mpNextChunk->mpPrevChunk = chunk;
                mDelayedFreeList.mpNextChunk = chunk;
                ++mDelayedFreeListSize;
                mDelayedFreeVolume += uint32_t(GetChunkSize(chunk) - kChunkHeaderSize);
            }
            // The entry goes even if the block is only parked, so a second Free or a Realloc of
            // the same pointer fails the lookup. `data` serves only as a key here and is not read.
            if (mbDebugDataMapEnabled) {
                const bool bReturnValue = MapRemove(data, true);
                if (!bReturnValue) AssertionFailure("bReturnValue", kGAErrorChunkOutsideHeap, nullptr, data);
            }
        }
    }
    CallHook(hook, false);
}

}  // namespace Vy::Allocator
