// Delayed freeing, the fill and guard checks, heap validation and chunk
// descriptions of the debug allocator.
#include <cstdio>
#include <cstring>

#include "allocator/debug/general_allocator_debug.h"
#include "allocator/platform/call_stack.h"
#include "allocator/platform/gvm_system.h"

namespace Vy::Allocator {

namespace {
// Upper bounds on the bytes compared per block, which keep the checks cheap for large blocks;
// damage beyond them goes unnoticed.
constexpr size_t kGuardCheckLimit = 64;
constexpr size_t kDelayedFillCheckLimit = 256;
constexpr size_t kFillReportSize = 767;
}  // namespace

// Finds the end of the user's data from the back of the chunk. The last field holds the length of
// the debug data in front of it: if that field starts at chunk offset 60 and holds 12, the user's
// data ends at offset 48. Takes no lock itself.
size_t GeneralAllocatorDebug::UsableSizeOf(const void* data) {
    const Chunk* chunk = GetChunkPtrFromDataPtr(data);
    // Fast-bin chunks are not read for a trailing length; the base allocator's answer is used.
    if (GetChunkIsFastBin(chunk)) return GeneralAllocator::GetUsableSize(data);
    const char* end = reinterpret_cast<const char*>(chunk) + GetChunkSize(chunk) - sizeof(DebugDataLengthType);
    DebugDataLengthType length;
    // Copied bytewise, so the field need not be aligned for its type.
    memcpy(&length, end, sizeof length);
    const char* pPositionEnd = end - length;
    const char* pData = static_cast<const char*>(data);
    // An overwritten length can point before the block. Without this test the subtraction below
    // would wrap to a huge size.
    if (pPositionEnd < pData) {
        AssertionFailure("pPositionEnd >= pData", kGAErrorCorruptedHeap, chunk, data);
        return GeneralAllocator::GetUsableSize(data);
    }
    return size_t(pPositionEnd - pData);
}

size_t GeneralAllocatorDebug::GetUsableSize(const void* data) {
    if (!data) return 0;
    ScopedMutexLock lock(mpMutex);
    return UsableSizeOf(data);
}

// Delayed freeing.

bool GeneralAllocatorDebug::IsDelayed(const Chunk* chunk) const {
    // The list is circular with mDelayedFreeList as its sentinel, so an empty list ends the loop
    // at once. The cost grows with the number of delayed blocks.
    for (const Chunk* c = mDelayedFreeList.mpNextChunk; c != &mDelayedFreeList; c = c->mpNextChunk)
        if (c == chunk) return true;
    return false;
}

// Really frees one delayed block. The fills are verified before FreeInternal, which takes the
// memory back and may overwrite the evidence.
void GeneralAllocatorDebug::ReleaseDelayedEntry(Chunk* chunk) {
    const size_t nUsableSize = GetChunkSize(chunk) - kChunkHeaderSize;
    // A damaged size is reported before it distorts the volume count below; the release goes on
    // regardless.
    if (nUsableSize >= 0x40000000) AssertionFailure("nUsableSize < 0x40000000", kGAErrorCorruptedChunk, chunk, chunk);
    UnlinkChunk(chunk);
    --mDelayedFreeListSize;
    mDelayedFreeVolume -= uint32_t(nUsableSize);
    // The list links overlay the first bytes of the data, and the guard of a very small block can
    // begin inside them, so those bytes are left out.
    VerifyGuardFill(chunk, true, false);
    VerifyDelayedFreeFill(chunk);
    UpdateMetrics(chunk, false);
    FreeInternal(GetDataPtrFromChunkPtr(chunk));
}

// The value is the limit that may remain: a count of 8 with 10 entries listed releases two. Count
// and volume release from the newest end, time from the oldest. The caller must hold the lock.
void GeneralAllocatorDebug::TrimDelayedFreeList(DelayedFreePolicy policy, uint32_t value) {
    CheckLockHeld();
    ++mnFlushDepth;
    auto newest = [this] { return mDelayedFreeList.mpNextChunk; };
    switch (policy) {
        case kDelayedFreePolicyNone:
            while (mDelayedFreeListSize && newest() != &mDelayedFreeList) ReleaseDelayedEntry(newest());
            // The loop stops when either the count or the list runs out, so anything left over
            // here means that the two disagree.
            if (mDelayedFreeListSize != 0 || mDelayedFreeVolume != 0)
                AssertionFailure("(mDelayedFreeListSize == 0) && (mDelayedFreeVolume == 0)", kGAErrorInternal);
            break;
        case kDelayedFreePolicyCount:
            while (mDelayedFreeListSize > value && newest() != &mDelayedFreeList) ReleaseDelayedEntry(newest());
            break;
        case kDelayedFreePolicyVolume:
            while (mDelayedFreeVolume > value && newest() != &mDelayedFreeList) ReleaseDelayedEntry(newest());
            break;
        case kDelayedFreePolicyTime: {
            // Entries delayed for `value` seconds or more, oldest first.
            const uint32_t now = GetTimeInSeconds();
            while (mDelayedFreeList.mpPrevChunk != &mDelayedFreeList) {
                Chunk* oldest = mDelayedFreeList.mpPrevChunk;
                uint32_t stamp;
                // The stamp lies in the block's own data, directly behind the list links.
                memcpy(&stamp, static_cast<char*>(GetDataPtrFromChunkPtr(oldest)) + kLinkBytes, sizeof stamp);
                // Unsigned subtraction stays right when the clock wraps: now 5 and stamp
                // 0xFFFFFFFB give an age of 10. Entries are in time order, so the first one that
                // is too young ends the search.
                if (now - stamp < value) break;
                ReleaseDelayedEntry(oldest);
            }
            break;
        }
    }
    // Both counters are unsigned, so taking away too much shows up as a value with the top bit
    // set, such as 0xFFFFFFFF after decrementing 0.
    if (policy != kDelayedFreePolicyNone &&
        !((mDelayedFreeListSize < 0x80000000) && (mDelayedFreeVolume < 0x80000000)))
        AssertionFailure("(mDelayedFreeListSize < 0x80000000) && (mDelayedFreeVolume < 0x80000000)",
                         kGAErrorInternal);
    --mnFlushDepth;
}

// Fill checks.

void GeneralAllocatorDebug::ReportFillFailure(const Chunk* chunk, const char* message) {
    // The report is built on the stack, so it does not depend on the heap that was just found
    // damaged.
    char text[kFillReportSize + 1];
    const size_t nMessageLength = strlen(message);
    const size_t nStringLength = kFillReportSize;
    if (!((nMessageLength + 1) < nStringLength)) {
        AssertionFailure("(nMessageLength + 1) < nStringLength", kGAErrorInternal, chunk);
        return;
    }
    memcpy(text, message, nMessageLength);
    text[nMessageLength] = '\n';
    // Ends the text here, so it is valid even if the description adds nothing.
    text[nMessageLength + 1] = 0;
    // The remaining size matches the offset: a message of 48 characters leaves 718 bytes from
    // index 49, ending at 767 within the 768-byte array.
    DescribeChunk(chunk, text + nMessageLength + 1, nStringLength - nMessageLength - 1, true);
    AssertionFailure(text, kGAErrorCorruptedFill, chunk, chunk);
}

// Returns true also when there is nothing to compare: guards switched off and not forced, no guard
// field, or a checked part lying wholly within the link words. Force checks existing guards even
// after the default flag was cleared.
bool GeneralAllocatorDebug::VerifyGuardFill(const Chunk* chunk, bool skipLinkWords, bool force) {
    CheckLockHeld();
    if (!force && !(mnDefaultDebugDataFlags & (1u << kDebugDataIdGuard))) return true;
    const char* data = static_cast<const char*>(GetDataPtrFromChunkPtr(chunk));
    size_t guard = 0;
    const char* field = static_cast<const char*>(
        GetDebugDataLocked(data, kDebugDataIdGuard, nullptr, 0, &guard, kDebugDataLocationChunk));
    if (!field) return true;
    const char* start = field;
    // If kLinkBytes is 16, a 20-byte guard at data offset 10 is compared only from offset 16 to
    // 30.
    if (skipLinkWords && start < data + kLinkBytes) start = data + kLinkBytes;
    const char* end = field + (guard < kGuardCheckLimit ? guard : kGuardCheckLimit);
    if (start >= end || VerifyFill(start, size_t(end - start), mnFillGuard)) return true;
    ReportFillFailure(chunk, "GeneralAllocatorDebug::VerifyGuardFill failure.");
    return false;
}

bool GeneralAllocatorDebug::VerifyDelayedFreeFill(const Chunk* chunk) {
    CheckLockHeld();
    const char* data = static_cast<const char*>(GetDataPtrFromChunkPtr(chunk));
    const size_t usable = UsableSizeOf(data);
    if (usable <= kLinkBytes) return true;
    // Under the time policy the stamp follows the links, so the fill starts behind it.
    const char* start = data + kLinkBytes + (mDelayedFreePolicy == kDelayedFreePolicyTime ? sizeof(uint32_t) : 0);
    // The limit counts from the start of the data, so the links and stamp are part of the 256
    // bytes.
    const char* end = data + (usable < kDelayedFillCheckLimit ? usable : kDelayedFillCheckLimit);
    if (start >= end || VerifyFill(start, size_t(end - start), mnFillDelayedFree)) return true;
    ReportFillFailure(chunk, "GeneralAllocatorDebug::VerifyDelayedFreeFill failure.");
    return false;
}

// Whole-heap operations.

// A live report of the allocated blocks that, unlike a public snapshot, leaves
// the delayed blocks where they are.
GeneralAllocator::Snapshot* GeneralAllocatorDebug::BeginAllocatedReport(void* storage, size_t storageSize) {
    // The qualified call bypasses this class's TakeSnapshot, which would clear the delayed list
    // first.
    Snapshot* snapshot = GeneralAllocator::TakeSnapshot(kReportFlagAllocated, false, storage, storageSize);
    if (snapshot) snapshot->mbOwnedByReport = true;
    return snapshot;
}

bool GeneralAllocatorDebug::ValidateHeap(int level) {
    ScopedMutexLock lock(mpMutex);
    // A nested call on the same heap, for example from an assertion handler, returns at once
    // instead of starting the walk again.
    if (mbValidationRunning) return true;
    if (!GeneralAllocator::ValidateHeap(level)) return false;
    mbValidationRunning = true;
    bool result = true;
    for (Chunk* c = mDelayedFreeList.mpNextChunk; c != &mDelayedFreeList; c = c->mpNextChunk)
        VerifyDelayedFreeFill(c);
    if (level > 1) {
        alignas(Snapshot) char storage[256];
        Snapshot* context = BeginAllocatedReport(storage, sizeof storage);
        while (const BlockInfo* info = ReportNext(context, kReportFlagAllocated)) {
            const Chunk* chunk = info->mpChunk;
            // Delayed blocks have left the map but are still allocated to the heap.
            const bool known = VerifyFromDebugDataMap(info->mpData) || IsDelayed(chunk);
            // Forced, so blocks that were given a guard earlier are checked even if guards are now
            // off by default.
            if (!known || !VerifyGuardFill(chunk, false, true)) result = false;
        }
        ReportEnd(context);
    }
    if (mbDebugDataMapEnabled && !mpDebugDataMapAllocator) {
        int errors = 0;
        mDebugDataMap.ForEach([&](uintptr_t, uintptr_t value) {
            // The map's value is the block's data pointer; null values are skipped.
            if (value) errors += CheckUsedChunk(GetChunkPtrFromDataPtr(reinterpret_cast<void*>(value)));
        });
        if (errors) result = false;
    }
    mbValidationRunning = false;
    return result;
}

void GeneralAllocatorDebug::TraceAllocatedMemory(TraceFunction function, void* context, void* storage,
                                                 size_t storageSize, uint32_t reportFlags) {
    // Delayed blocks are still allocated as far as the heap is concerned, so without this they
    // would be traced as live memory.
    ClearDelayedFreeList();
    GeneralAllocator::TraceAllocatedMemory(function, context, storage, storageSize, reportFlags);
}

GeneralAllocator::Snapshot* GeneralAllocatorDebug::TakeSnapshot(uint32_t reportFlags, bool copy, void* storage,
                                                                 size_t storageSize) {
    ClearDelayedFreeList();
    return GeneralAllocator::TakeSnapshot(reportFlags, copy, storage, storageSize);
}

void GeneralAllocatorDebug::FreeSnapshot(Snapshot* snapshot) { GeneralAllocator::FreeSnapshot(snapshot); }

const void* GeneralAllocatorDebug::ValidateAddress(const void* address, int addressType) {
    if (addressType == kAddressTypeExact && mbDebugDataMapEnabled) {
        ScopedMutexLock lock(mpMutex);
        // Only the exact start of a mapped block is accepted. A delayed block has left the map, so
        // its address gives null although the heap still holds it.
        return VerifyFromDebugDataMap(address) ? address : nullptr;
    }
    return GeneralAllocator::ValidateAddress(address, addressType);
}

// Memory painted with an old value is repainted, because later checks compare it with the new one
// and would otherwise report damage in sound blocks.
void GeneralAllocatorDebug::SetFillValues(unsigned char freeFill, unsigned char delayedFreeFill,
                                          unsigned char newFill, unsigned char guardFill, unsigned char unusedFill) {
    ScopedMutexLock lock(mpMutex);
    // These two are only stored; no existing memory is repainted for them.
    mnFillNew = newFill;
    mnFillUnused = unusedFill;
    if (freeFill != mnFillFree) {
        mnFillFree = freeFill;
        for (CoreBlock* block = mHeadCoreBlock.mpNextCoreBlock; block != &mHeadCoreBlock;
             block = block->mpNextCoreBlock) {
            const Chunk* fence = GetFenceChunk(block);
            // The size test stops the walk at a damaged header; a size of 0 would otherwise never
            // advance.
            for (Chunk* chunk = block->mpFirstChunk; chunk < fence && GetChunkSize(chunk) >= kMinChunkSize;
                 chunk = GetNextChunk(chunk)) {
                // Whether a chunk is in use is recorded in the chunk after it. Only free chunks
                // are painted.
                if (GetPrevChunkIsInUse(GetNextChunk(chunk))) continue;
                // Starts behind the whole Chunk structure to keep the free list links intact.
                char* start = reinterpret_cast<char*>(chunk) + sizeof(Chunk);
                char* end = reinterpret_cast<char*>(chunk) + GetChunkSize(chunk);
                if (end > start) memset(start, mnFillFree, size_t(end - start));
            }
        }
    }
    if (delayedFreeFill != mnFillDelayedFree) {
        mnFillDelayedFree = delayedFreeFill;
        if (delayedFreeFill == 1) mDelayedFreePolicy = kDelayedFreePolicyNone;  // listed blocks stay listed
        for (Chunk* c = mDelayedFreeList.mpNextChunk; c != &mDelayedFreeList; c = c->mpNextChunk) {
            char* data = static_cast<char*>(GetDataPtrFromChunkPtr(c));
            const size_t usable = UsableSizeOf(data);
            if (usable > kLinkBytes) memset(data + kLinkBytes, mnFillDelayedFree, usable - kLinkBytes);
        }
    }
    if (guardFill != mnFillGuard) {
        mnFillGuard = guardFill;
        // A value of 1 turns the guard off by default, so unforced guard checks return at once.
        // Guard fields already present are still repainted below.
        if (guardFill == 1) mnDefaultDebugDataFlags &= ~(1u << kDebugDataIdGuard);
        alignas(Snapshot) char storage[256];
        Snapshot* context = BeginAllocatedReport(storage, sizeof storage);
        while (const BlockInfo* info = ReportNext(context, kReportFlagAllocated)) {
            char* data = static_cast<char*>(info->mpData);
            size_t guard = 0;
            char* field = static_cast<char*>(
                GetDebugDataLocked(data, kDebugDataIdGuard, nullptr, 0, &guard, kDebugDataLocationChunk));
            if (!field) continue;
            // A delayed block's links may overlap the start of its guard and must survive. A live
            // block has no links there, so its guard is painted from the beginning.
            char* start = field < data + kLinkBytes && IsDelayed(info->mpChunk) ? data + kLinkBytes : field;
            if (field + guard > start) memset(start, mnFillGuard, size_t(field + guard - start));
        }
        ReportEnd(context);
    }
}

// Extends the base description with the debug fields and returns the length without the
// terminator. A field that might not fit is left out whole, and the later ones are still tried.
size_t GeneralAllocatorDebug::DescribeChunk(const Chunk* chunk, char* buffer, size_t bufferSize,
                                            bool appendLineEnd) {
    ScopedMutexLock lock(mpMutex);
    size_t length = GeneralAllocator::DescribeChunk(chunk, buffer, bufferSize, false);
    // Removes the base's record end so that the added fields stay in the same record.
    if (length && buffer[length - 1] == mcTraceRecordDelimiter) buffer[--length] = 0;
    const char delimiter = mcTraceFieldDelimiter;
    const bool allocated = GetChunkIsMMapped(chunk) || ChunkIsAllocated(chunk);
    const void* data = GetDataPtrFromChunkPtr(chunk);
    auto room = [&] { return bufferSize - length; };
    auto append = [&](int count) {
        if (count <= 0) {
            AssertionFailure("nLength > 0", kGAErrorTraceMemoryExhaustion, chunk);
            return;
        }
        // snprintf returns the length it wanted, not what it wrote. With 10 bytes of room and a
        // count of 15, the length grows by 9 and stops on the terminator.
        length += size_t(count) < room() ? size_t(count) : room() - 1;
    };
    // Debug fields only for blocks that hold them, never for separate blocks of a freed one.
    const bool separate = mDefaultDebugDataLocation == kDebugDataLocationSeparate;
    const bool readable = allocated && (!separate || mDebugDataMap.Find(reinterpret_cast<uintptr_t>(data), nullptr));
    if (readable && length < bufferSize) {
        uint32_t flags = 0;
        size_t n = 0;
        // The longest text, with both flags set, takes 20 characters and a terminator, which the
        // room test covers.
        if (GetDebugDataLocked(data, kDebugDataIdFlags, &flags, sizeof flags, &n, kDebugDataLocationDefault) &&
            flags && room() > 23) {
            append(snprintf(buffer + length, room(), "flags:%s%s%c", (flags & kAllocationFlagHigh) ? " high" : "",
                            (flags & kAllocationFlagEndFit) ? " end-fit" : "", delimiter));
        }
        char name[512 + 1] = {};
        if (GetDebugDataLocked(data, kDebugDataIdName, name, 512, &n, kDebugDataLocationDefault) && n &&
            room() > n + 12) {
            // The reported size can exceed the 512 bytes requested, so it is clamped; the extra
            // byte of the array holds the terminator.
            name[n < 512 ? n : 512] = 0;
            append(snprintf(buffer + length, room(), "name: %s%c", name, delimiter));
        }
        FileLineInfo place = {};
        // The 22 spare bytes cover the label, the separators, a line number of up to 11 characters
        // and the terminator.
        if (GetDebugDataLocked(data, kDebugDataIdPlace, &place, sizeof place, &n, kDebugDataLocationDefault) &&
            place.mpFile && room() > strlen(place.mpFile) + 22) {
            append(snprintf(buffer + length, room(), "loc: %s, %d%c", place.mpFile, int(place.mnLine), delimiter));
        }
        void* stack[kCallStackCapacity] = {};
        if (GetDebugDataLocked(data, kDebugDataIdCallStack, stack, sizeof stack, &n, kDebugDataLocationDefault) &&
            n && room() > 32) {
            append(snprintf(buffer + length, room(), "stack: "));
            const size_t count = (n < sizeof stack ? n : sizeof stack) / sizeof(void*);
            // Holds back space for the delimiter and terminator below. At least 33 bytes were free
            // before the 7-character label, so the subtraction cannot wrap.
            length += DescribeCallStack(stack, count, buffer + length, room() - 4);
            if (room() > 1) {
                buffer[length++] = delimiter;
                buffer[length] = 0;
            } else {
                AssertionFailure("(pBufferEnd - pBufferCurrent) > 0", kGAErrorTraceMemoryExhaustion, chunk);
            }
        }
    }
    if (appendLineEnd) {
        // Needs two bytes, one for the delimiter and one for the terminator.
        if (room() > 1) {
            buffer[length++] = mcTraceRecordDelimiter;
            buffer[length] = 0;
        } else {
            AssertionFailure("(pBufferEnd - pBufferCurrent) > 0", kGAErrorTraceMemoryExhaustion, chunk);
        }
    }
    return length;
}

}  // namespace Vy::Allocator
