// NonLocalAllocator: finding, splitting, freeing and merging blocks. Nothing
// here reads the managed memory; only the fill and copy functions touch it.
#include <cstring>

#include "allocator/general/general_allocator.h"
#include "allocator/nonlocal/nonlocal_allocator.h"

namespace Vy::Allocator {

namespace {
// Serves requests from free nodes kept in size bins, and links nodes to their address neighbours
// so that freed space can be merged. An allocation plans its debug data, takes a node and splits
// off the surplus, enters it in the hash by user address, then fills it and attaches the debug
// block. Freeing looks the address up and undoes this in reverse. Public entry points lock the
// recursive mutex, while the internal steps expect it to be held already. The low bit of a node's
// block size marks it as allocated.
size_t RoundUp(size_t value, size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// Holds the next-allocation information for one debug request.
class NextAllocationScope {
public:
    NextAllocationScope(uint32_t& flags, const char*& name, const char*& file, int& line, uint32_t debugFlags,
                        const char* newName, const char* newFile, int newLine)
        : mFlags(flags), mName(name), mFile(file) {
        flags = debugFlags;
        name = newName;
        file = newFile;
        line = newLine;
    }
    // Clears the information instead of restoring what was there before, so scopes must not be
    // nested around allocations that still need the outer values.
    ~NextAllocationScope() {
        mFlags = 0;
        mName = nullptr;
        mFile = nullptr;
    }

private:
    uint32_t& mFlags;
    const char*& mName;
    const char*& mFile;
};
}  // namespace

void NonLocalAllocator::AutoValidate() {
    if (mnAutoValidationLevel == 0) return;
    // With a period of 3, every third call validates. A period of 0 or 1 validates on each call.
    if (++mnAutoValidationCounter >= mnAutoValidationPeriod) {
        mnAutoValidationCounter = 0;
        ValidateHeap(mnAutoValidationLevel);
    }
}

// Takes a free node out of its bin, trims it to `size` and marks it allocated. The surplus becomes
// a new free node directly above.
NonLocalAllocator::Node* NonLocalAllocator::TakeNode(Node* node, size_t size) {
    UnlinkFromBin(node);
    if (node->Size() >= size + kMinAlignment) {
        // If no node can be had for the surplus, the block is handed out whole. It is then larger
        // than asked for, which callers handle because they work from Size().
        if (Node* rest = NewNode()) {
            *rest = Node{node->mpAddress + size, uint32_t(node->Size() - size), nullptr, node, node->mpHigher,
                         nullptr, nullptr, nullptr};
            // The old upper neighbour must be relinked before node->mpHigher changes. In the other
            // order, the new node would become its own lower neighbour.
            node->mpHigher->mpLower = rest;
            node->mpHigher = rest;
            node->mnBlockSize = uint32_t(size);
            LinkToBin(rest);
        }
    }
    // Sizes are multiples of kMinAlignment, which leaves the low bit free for the allocated mark.
    node->mnBlockSize |= 1;
    return node;
}

bool NonLocalAllocator::CallCoreExtension(size_t requestedSize, size_t roundedSize, uint32_t* attempts) {
    // The limit counts searches, not calls: with 3 attempts the function runs at most twice, and
    // with 0 or 1 it never runs.
    if (!mpCoreExtensionFunction || *attempts + 1 >= mnCoreExtensionAttempts) return false;
    ++*attempts;
    // Let go of the mutex entirely, so that the function may add a core from
    // another thread or come back into the allocator.
    const int held = mpMutex ? GVMMutexGetLockCount(mpMutex) : 0;
    for (int i = 0; i < held; ++i) GVMMutexUnlock(mpMutex);
    const bool extended = mpCoreExtensionFunction(this, requestedSize, roundedSize, mpCoreExtensionContext);
    for (int i = 0; i < held; ++i) GVMMutexLock(mpMutex);
    return extended;
}

NonLocalAllocator::Node* NonLocalAllocator::MallocInternal(size_t requested, uint32_t flags) {
    if (requested >= kMaxAllocSize) return nullptr;
    // A request for 0 bytes still gets one unit of kMinAlignment, so it has an address of its own.
    const size_t size = RoundUp(requested ? requested : 1, kMinAlignment);
    for (uint32_t attempts = 0;;) {
        if (flags & kAllocationFlagHigh) {
            // Walks down from each core's sentinel, so the result is the highest fitting block of
            // the first core that has one.
            for (CoreHeader* core = mCoreListHead.mpNext; core != &mCoreListHead; core = core->mpNext)
                for (Node* node = core->mSentinel.mpLower; node != &core->mSentinel; node = node->mpLower)
                    if (!node->IsAllocated() && node->Size() >= size) return TakeNode(node, size);
        } else {
            // The first bin can also hold blocks smaller than the request, hence the size check on
            // each node.
            for (unsigned bin = GetBinIndex(size); bin < kBinCount; ++bin)
                for (Node* node = mBins[bin].mpNextInBin; node; node = node->mpNextInBin)
                    if (node->Size() >= size) return TakeNode(node, size);
        }
        if (!CallCoreExtension(requested, size, &attempts)) return nullptr;
    }
}

NonLocalAllocator::Node* NonLocalAllocator::MallocAlignedInternal(size_t requested, size_t alignment,
                                                                  size_t offset, uint32_t flags) {
    if (requested >= kMaxAllocSize || alignment >= kMaxAllocSize || offset >= kMaxAllocSize) return nullptr;
    const bool exactFit = (flags & kAllocationFlagExactFit) != 0;
    const size_t size = RoundUp(requested ? requested : 1, kMinAlignment);
    // The padding leaves room to move the data up to the alignment wherever the block starts. For
    // 100 bytes aligned to 64 in a block at 0x1010, the data moves 48 bytes to 0x1040 and needs
    // 148 of at least 164 bytes.
    const size_t padded = RoundUp(requested + alignment + offset, kMinAlignment);
    const size_t wanted = exactFit ? size : padded;
    for (uint32_t attempts = 0;;) {
        for (unsigned bin = GetBinIndex(wanted); bin < kBinCount; ++bin) {
            for (Node* node = mBins[bin].mpNextInBin; node; node = node->mpNextInBin) {
                if (node->Size() < wanted) continue;
                // An exact fit has no padding, so only a block whose start already satisfies the
                // alignment and offset will do. The caller's rounding then moves nothing.
                if (exactFit && (reinterpret_cast<uintptr_t>(node->mpAddress) + offset) % alignment != 0) continue;
                return TakeNode(node, wanted);
            }
        }
        if (!CallCoreExtension(requested, wanted, &attempts)) return nullptr;
    }
}

void* NonLocalAllocator::Malloc(size_t size, uint32_t flags) { return MallocPlain(size, flags, kMinAlignment, 0); }

void* NonLocalAllocator::MallocAligned(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags) {
    return MallocPlain(size, flags, alignment, alignmentOffset);
}

// Shared path of the plain and aligned requests. Returns null on failure, and once the opening
// hook call has been made, each way out makes the closing one too.
void* NonLocalAllocator::MallocPlain(size_t nSize, uint32_t flags, size_t alignment, size_t offset) {
    if (nSize >= kMaxAllocSize) {
        Fail("nSize < kMaxAllocSize", GeneralAllocator::kGAErrorRequestedSizeTooLarge, nullptr, nullptr);
        return nullptr;
    }
    // An offset alone makes the request an aligned one, even at the minimum alignment.
    const bool aligned = alignment > kMinAlignment || offset != 0;
    if (alignment < kMinAlignment) alignment = kMinAlignment;
    // RoundUp masks with alignment - 1, which works only for powers of two. For example, 48 & 47
    // is 32, so 48 is refused.
    if (aligned && (alignment & (alignment - 1)) != 0) {
        Fail("(nAlignment & (nAlignment - 1)) == 0", GeneralAllocator::kGAErrorRequestedAlignmentInvalid, nullptr,
             nullptr);
        return nullptr;
    }
    ScopedMutexLock lock(mpMutex);
    AutoValidate();
    // Must come before the size is final, since the plan determines how many guard bytes are added
    // to the request.
    PlanDebugData(nSize, flags, alignment, offset);
    const size_t guard = mDebugDataInfo.mnGuardSize;
    // Compared by subtraction, so the guard is accounted for before the two sizes are added.
    if (nSize >= kMaxAllocSize - guard) {
        Fail("nSize < (kMaxAllocSize - mDebugDataInfo.mnGuardFillSize)",
             GeneralAllocator::kGAErrorRequestedSizeTooLarge, nullptr, nullptr);
        return nullptr;
    }
    const size_t request = nSize + guard;
    HookInfo hook = {};
    hook.mHookType = GeneralAllocator::kHookTypeMalloc;
    hook.mAllocationKind =
        aligned ? GeneralAllocator::kAllocationKindMallocAligned : GeneralAllocator::kAllocationKindMalloc;
    hook.mnRequestedSize = request;
    hook.mnAlignment = alignment;
    hook.mnAlignmentOffset = offset;
    hook.mnAllocationFlags = flags;
    CallHook(hook, true);
    Node* node = aligned ? MallocAlignedInternal(request, alignment, offset, flags) : MallocInternal(request, flags);
    if (!node) {
        CallHook(hook, false);
        return nullptr;
    }
    char* data = node->mpAddress;
    if (aligned)
        data = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(data) + offset, alignment) - offset);
    node->mpData = data;
    if (!HashInsert(node)) {
        // Without a bucket the block could never be found again.
        node->mpData = nullptr;
        // FreeInternal suffices here, because the node is not yet in the hash or the metrics and
        // has no debug block.
        FreeInternal(node);
        CallHook(hook, false);
        return nullptr;
    }
    if (mbFillEnabled) {
        char* end = node->mpAddress + node->Size();
        // The tail guard must be filled after the new-memory pattern, which first covers it. For a
        // 192-byte block at 0x1000 with data at 0x1040 and a guard of 16, the new fill runs to
        // 0x10C0 and the guard then retakes 0x10B0 to 0x10C0.
        FillManaged(data, size_t(end - data), kFillNew);
        FillManaged(node->mpAddress, size_t(data - node->mpAddress), kFillGuard);
        FillManaged(end - guard, guard, kFillGuard);
    }
    MakeDebugBlock(node);
    UpdateMetrics(node, true);
    CallHook(hook, false, data);
    return data;
}

void* NonLocalAllocator::MallocDebug(size_t size, uint32_t flags, uint32_t debugFlags, const char* name,
                                     const char* file, int line) {
    ScopedMutexLock lock(mpMutex);
    // Declared after the lock, so it is destroyed first and the shared fields are cleared while
    // the mutex is still held. Holding the mutex throughout also keeps other threads from picking
    // up this name and place.
    NextAllocationScope next(mnNextDebugDataFlags, mpNextAllocationName, mpNextAllocationFile, mnNextAllocationLine,
                             debugFlags, name, file, line);
    return Malloc(size, flags);
}

void* NonLocalAllocator::MallocAlignedDebug(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags,
                                            uint32_t debugFlags, const char* name, const char* file, int line) {
    ScopedMutexLock lock(mpMutex);
    NextAllocationScope next(mnNextDebugDataFlags, mpNextAllocationName, mpNextAllocationFile, mnNextAllocationLine,
                             debugFlags, name, file, line);
    return MallocAligned(size, alignment, alignmentOffset, flags);
}

// All or nothing: if request 2 fails, blocks 1 and 0 are freed and null is returned. The earlier
// entries of `results` then still hold freed addresses and must not be used. The mutex is not held
// across the whole run here.
void** NonLocalAllocator::MallocAlignedMultiple(size_t count, const size_t* sizes, const size_t* alignments,
                                                const size_t* offsets, void** results, uint32_t flags) {
    for (size_t i = 0; i < count; ++i) {
        results[i] = MallocAligned(sizes[i], alignments[i], offsets[i], flags);
        if (!results[i]) {
            while (i > 0) Free(results[--i]);
            return nullptr;
        }
    }
    return results;
}

void** NonLocalAllocator::MallocAlignedMultipleDebug(size_t count, const size_t* sizes, const size_t* alignments,
                                                     const size_t* offsets, void** results, uint32_t flags,
                                                     uint32_t debugFlags, const char* name, const char* file,
                                                     int line) {
    ScopedMutexLock lock(mpMutex);
    NextAllocationScope next(mnNextDebugDataFlags, mpNextAllocationName, mpNextAllocationFile, mnNextAllocationLine,
                             debugFlags, name, file, line);
    // The same name and place apply to each block of the group.
    return MallocAlignedMultiple(count, sizes, alignments, offsets, results, flags);
}

void* NonLocalAllocator::Realloc(void* data, size_t size, uint32_t flags) {
    // Only null data leads to a new allocation. A size of 0 does not free the block but shrinks it
    // in place.
    if (!data) return Malloc(size, flags);
    ScopedMutexLock lock(mpMutex);
    AutoValidate();
    Node* pNode = HashFind(data);
    if (!pNode) {
        Fail("pNode", GeneralAllocator::kGAErrorBadUserPointer, data, data);
        return nullptr;
    }
    const size_t guard = GuardSizeOf(pNode);
    // Usable bytes run from the data to the guard: a 192-byte node with data 64 bytes in and a
    // guard of 16 has 112.
    const size_t usable = pNode->Size() - size_t(static_cast<char*>(data) - pNode->mpAddress) - guard;
    HookInfo hook = {};
    hook.mHookType = GeneralAllocator::kHookTypeMalloc;
    hook.mAllocationKind = GeneralAllocator::kAllocationKindRealloc;
    hook.mnRequestedSize = size + guard;
    hook.mpDataInput = data;
    hook.mnAllocationFlags = flags;
    CallHook(hook, true);
    void* result = ReallocNode(pNode, data, size, usable, guard, flags);
    CallHook(hook, false, result);
    return result;
}

// Resizes in place when the data fits, otherwise moves it to a new node. On failure null is
// returned and the old block stays valid and unchanged.
void* NonLocalAllocator::ReallocNode(Node* pNode, void* data, size_t size, size_t usable, size_t guard,
                                     uint32_t flags) {
    if (size == usable) return data;
    if (size < usable) {
        // Shrinking stays in place; with fills the freed tail joins the guard.
        UpdateMetrics(pNode, false);
        if (mbFillEnabled && guard) {
            // Shrinking 112 usable bytes with a guard of 16 to 100 records a guard of 28. Only the
            // 12 bytes in between need filling, as the rest already carries the guard pattern.
            // Without fills or a guard, the usable size stays as it was.
            const uint32_t newGuard = uint32_t(usable + guard - size);
            SetDebugData(data, GeneralAllocatorDebug::kDebugDataIdGuard, &newGuard, sizeof newGuard);
            FillManaged(static_cast<char*>(data) + size, usable - size, kFillGuard);
        }
        UpdateMetrics(pNode, true);
        return data;
    }
    if (size >= kMaxAllocSize - guard) return nullptr;
    Node* node = MallocInternal(size + guard, flags);
    if (!node) return nullptr;
    node->mpData = node->mpAddress;
    if (!HashInsert(node)) {
        node->mpData = nullptr;
        FreeInternal(node);
        return nullptr;
    }
    // `usable` is the old capacity and smaller than `size` here, so the copy stays within both
    // blocks.
    if (mpCopyFunction) mpCopyFunction(node->mpData, data, usable);
    if (mbFillEnabled) {
        char* end = node->mpAddress + node->Size();
        // Only the bytes between the copied data and the guard are new. Growing 112 to 200 with a
        // guard of 16 in a 224-byte block fills 96 bytes from offset 112.
        FillManaged(node->mpAddress + usable, size_t(end - node->mpAddress) - usable - guard, kFillNew);
        FillManaged(end - guard, guard, kFillGuard);
    }
    // The debug block moves with the data; the old block leaves without it.
    UpdateMetrics(pNode, false);
    node->mpDebugData = pNode->mpDebugData;
    // Cleared so that the debug block has a single owner.
    pNode->mpDebugData = nullptr;
    HashRemove(pNode);
    // FreeNode would take the old block out of the metrics a second time. The hash entry has to go
    // first, because FreeInternal clears mpData.
    FreeInternal(pNode);
    UpdateMetrics(node, true);
    return node->mpData;
}

void* NonLocalAllocator::ReallocDebug(void* data, size_t size, uint32_t flags, uint32_t debugFlags,
                                      const char* name, const char* file, int line) {
    ScopedMutexLock lock(mpMutex);
    NextAllocationScope next(mnNextDebugDataFlags, mpNextAllocationName, mpNextAllocationFile, mnNextAllocationLine,
                             debugFlags, name, file, line);
    // The debug arguments shape new debug data only when `data` is null and Realloc turns to
    // Malloc. A block that moves keeps the debug block it had.
    return Realloc(data, size, flags);
}

void* NonLocalAllocator::AllocateUnsupportedDebug(size_t a, size_t b, size_t c, size_t d, uint32_t flags,
                                                  uint32_t debugFlags, const char* name, const char* file, int line) {
    ScopedMutexLock lock(mpMutex);
    NextAllocationScope next(mnNextDebugDataFlags, mpNextAllocationName, mpNextAllocationFile, mnNextAllocationLine,
                             debugFlags, name, file, line);
    return AllocateUnsupported(a, b, c, d, flags);
}

void NonLocalAllocator::Free(void* data) {
    if (!data) return;
    HookInfo hook = {};
    hook.mHookType = GeneralAllocator::kHookTypeFree;
    hook.mpDataInput = data;
    if (mpHookFunction) CallHook(hook, true);
    {
        ScopedMutexLock lock(mpMutex);
        AutoValidate();
        Node* pNode = HashFind(data);
        if (!pNode) {
            Fail("pNode", GeneralAllocator::kGAErrorBadUserPointer, data, data);
            return;
        }
        FreeNode(pNode);
    }
    if (mpHookFunction) CallHook(hook, false);
}

// The order matters: the metrics are updated while the debug block is still attached, and the hash
// entry is removed before FreeInternal clears the address it is found by.
void NonLocalAllocator::FreeNode(Node* node) {
    UpdateMetrics(node, false);
    HashRemove(node);
    ReleaseDebugBlock(node);
    FreeInternal(node);
}

// Returns a node to the bins, merged with free neighbours, so that two free nodes never stay side
// by side. The node may be absorbed by its lower neighbour and released, so callers must not use
// it afterwards.
void NonLocalAllocator::FreeInternal(Node* node) {
    if (mbFillEnabled) FillManaged(node->mpAddress, node->Size(), kFillFree);
    // The allocated bit must be cleared before the sizes are added, or it would carry into the
    // merged size.
    node->mnBlockSize &= ~uint32_t(1);
    node->mpData = nullptr;
    Node* higher = node->mpHigher;
    // One step each way is enough, because neighbours of a free node are allocated. Freeing 32
    // bytes between free blocks of 64 and 128 leaves one of 224. A core's sentinel has to count as
    // allocated, or it would be merged too.
    if (!higher->IsAllocated()) {
        UnlinkFromBin(higher);
        node->mnBlockSize += higher->mnBlockSize;
        node->mpHigher = higher->mpHigher;
        node->mpHigher->mpLower = node;
        ReleaseNode(higher);
    }
    Node* lower = node->mpLower;
    if (!lower->IsAllocated()) {
        UnlinkFromBin(lower);
        lower->mnBlockSize += node->mnBlockSize;
        lower->mpHigher = node->mpHigher;
        lower->mpHigher->mpLower = lower;
        ReleaseNode(node);
        node = lower;
    }
    // Linked last, because the bin depends on the final merged size.
    LinkToBin(node);
}

size_t NonLocalAllocator::GetUsableSize(const void* data) {
    ScopedMutexLock lock(mpMutex);
    const Node* node = HashFind(data);
    if (!node) return kUnknownSize;
    // The same sum as in Realloc, so resizing to the returned value leaves the block where it is.
    // Rounding can make it larger than the size requested.
    return node->Size() - size_t(static_cast<const char*>(data) - node->mpAddress) - GuardSizeOf(node);
}

size_t NonLocalAllocator::GetLargestFreeBlockSize() {
    ScopedMutexLock lock(mpMutex);
    for (unsigned bin = kBinCount; bin-- > 0;) {
        // Takes the last node of the highest bin in use, so it relies on higher bins holding
        // larger blocks and on each list running in ascending size.
        const Node* last = mBins[bin].mpNextInBin;
        if (!last) continue;
        while (last->mpNextInBin) last = last->mpNextInBin;
        return last->Size();
    }
    return 0;
}

bool NonLocalAllocator::GetNextAllocationInfo(const char** name, const char** file, int* line) {
    ScopedMutexLock lock(mpMutex);
    if (name) *name = mpNextAllocationName;
    if (file) *file = mpNextAllocationFile;
    if (line) *line = mnNextAllocationLine;
    // True only when both name and file are set. The outputs are written either way, and null
    // output pointers are skipped.
    return mpNextAllocationName && mpNextAllocationFile;
}

}  // namespace Vy::Allocator
