// Debug-data blocks: planning an allocation's fields, writing them into a new
// chunk (or a separate block found through the pointer map), and reading or
// overwriting single records.
//
// A block ends with a 16-bit length word holding the size of the records in
// front of it. Records are stacked downward from that word; each is, in
// ascending address order, its data, its 16-bit id and its 16-bit data size.
#include <cstring>

#include "allocator/debug/debug_records.h"
#include "allocator/debug/general_allocator_debug.h"
#include "allocator/platform/call_stack.h"
#include "allocator/platform/gvm_system.h"

namespace Vy::Allocator {

namespace {
using DebugRecords::kRecordHeader;
using DebugRecords::kWordBytes;
using DebugRecords::ReadWord;
using DebugRecords::WriteWord;
}  // namespace

void GeneralAllocatorDebug::CheckLockHeld() const {
    if (mpMutex && GVMMutexGetLockCount(mpMutex) <= 0)
        AssertionFailure("!mpMutex || GVMMutexGetLockCount(mpMutex) > 0", kGAErrorInternal);
}

size_t GeneralAllocatorDebug::GetGuardSize(size_t size) const {
    if (!(mnDefaultDebugDataFlags & (1u << kDebugDataIdGuard))) return 0;
    size_t guard = size_t(double(size) * double(mfGuardRatio));
    if (guard < mnGuardMinimum) guard = mnGuardMinimum;
    if (guard > mnGuardMaximum) guard = mnGuardMaximum;
    return guard;
}

GeneralAllocatorDebug::DebugDataLocation GeneralAllocatorDebug::ResolveLocation(uint32_t id,
                                                                                 DebugDataLocation location) const {
    if (location != kDebugDataLocationDefault) return location;
    return id == kDebugDataIdGuard ? kDebugDataLocationChunk : mDefaultDebugDataLocation;
}

bool GeneralAllocatorDebug::ChunkBlock(const void* data, Block* block) const {
    const Chunk* chunk = GetChunkPtrFromDataPtr(data);
    char* end = reinterpret_cast<char*>(const_cast<Chunk*>(chunk)) + GetChunkSize(chunk);
    block->mpBegin = static_cast<char*>(const_cast<void*>(data));
    block->mpLengthWord = end - kWordBytes;
    return block->mpLengthWord >= block->mpBegin;
}

bool GeneralAllocatorDebug::SeparateBlock(const void* data, Block* block, bool report) {
    if (!mbDebugDataMapEnabled) return false;
    uintptr_t value = 0;
    const bool result = mDebugDataMap.Find(reinterpret_cast<uintptr_t>(data), &value);
    if (!result) {
        if (report) AssertionFailure("bResult", kGAErrorBadUserPointer, data);
        return false;
    }
    char* separate = reinterpret_cast<char*>(value);
    if (!separate) return false;
    const size_t length = ReadWord(separate);
    if (length < 2 * kWordBytes) return false;
    block->mpBegin = separate + kWordBytes;
    block->mpLengthWord = separate + length - kWordBytes;
    return true;
}

bool GeneralAllocatorDebug::ResolveBlock(const void* data, DebugDataLocation location, Block* block, bool report) {
    if (location == kDebugDataLocationSeparate) return SeparateBlock(data, block, report);
    return ChunkBlock(data, block);
}

char* GeneralAllocatorDebug::FindRecord(const Block& block, uint32_t id, size_t* size) const {
    const size_t total = ReadWord(block.mpLengthWord);
    if (block.mpLengthWord - total < block.mpBegin) {
        AssertionFailure("pPositionEnd >= pDebugBlock", kGAErrorCorruptedChunk, block.mpBegin);
        return nullptr;
    }
    return DebugRecords::Find(block.mpLengthWord, id, size);
}

char* GeneralAllocatorDebug::WriteRecord(Block& block, uint32_t id, const void* source, size_t size, bool allowAdd) {
    size_t fieldSize = 0;
    if (char* field = FindRecord(block, id, &fieldSize)) {
        if (size > fieldSize) {
            AssertionFailure("dataLength <= nFieldSize", kGAErrorInternal, block.mpBegin);
            memset(field, 0, fieldSize);
            return nullptr;
        }
        if (source) {
            memcpy(field, source, size);
            memset(field + size, 0, fieldSize - size);
        }
        return field;
    }
    if (!allowAdd) return nullptr;
    char* field = DebugRecords::Add(block.mpBegin, block.mpLengthWord, id, source, size);
    if (!field) AssertionFailure("nDebugDataSize <= nDebugBlockLength", kGAErrorInternal, block.mpBegin);
    return field;
}

bool GeneralAllocatorDebug::PlanAllocation(DebugDataInfo& info, size_t size, uint32_t flags, size_t alignment,
                                           size_t alignmentOffset, size_t* request) {
    ScopedMutexLock lock(mpMutex);
    const uint32_t f = mnDefaultDebugDataFlags | mnNextDebugDataFlags;
    info.mnChunkTotal = info.mnSeparateTotal = kWordBytes;
    info.mnUserSize = size;
    info.mnAllocationFlags = flags;
    info.mnAlignment = alignment;
    info.mnAlignmentOffset = alignmentOffset;
    info.mFileLineInfo = mNextFileLine;
    info.mnCallStackCount = 0;
    for (uint32_t id = 0; id < kDebugDataIdCount; ++id) {
        size_t n = 0;
        const bool wanted = (f & (1u << id)) != 0;
        switch (id) {
            case kDebugDataIdAllocator: n = wanted ? sizeof(GeneralAllocatorDebug*) : 0; break;
            case kDebugDataIdSize: n = wanted ? sizeof(info.mnUserSize) : 0; break;
            case kDebugDataIdFlags: n = wanted && flags ? sizeof(info.mnAllocationFlags) : 0; break;
            case kDebugDataIdAlignment:
                n = wanted && alignment ? (alignmentOffset ? 2 * sizeof(size_t) : sizeof(size_t)) : 0;
                break;
            case kDebugDataIdName: n = mpNextAllocationName ? strlen(mpNextAllocationName) + 1 : 0; break;
            case kDebugDataIdPlace: n = mNextFileLine.mpFile ? sizeof(FileLineInfo) : 0; break;
            case kDebugDataIdCallStack:
                if (wanted) {
                    info.mnCallStackCount = GetCallStack(info.mCallStack, kCallStackCapacity);
                    n = info.mnCallStackCount * sizeof(void*);
                }
                break;
            case kDebugDataIdZero: n = wanted ? sizeof(uint32_t) : 0; break;
            case kDebugDataIdAllocationCount: n = wanted ? sizeof(mnAllocationCountHistorical) : 0; break;
            case kDebugDataIdTime: n = wanted ? sizeof(uint32_t) : 0; break;
            case kDebugDataIdGuard: n = GetGuardSize(size); break;
            case kDebugDataIdOverhead: n = wanted ? sizeof(size_t) : 0; break;
            case kDebugDataIdGroupId: n = wanted ? sizeof(mnCurrentGroupId) : 0; break;
            default: break;
        }
        DebugDataInfo::Entry& entry = info.mEntries[id];
        const bool present = n > 0;
        entry.mnRecordDataSize = present ? n : 0;
        entry.mnRecordSize = present ? n + kRecordHeader : 0;
        entry.mLocation = ResolveLocation(id, kDebugDataLocationDefault);
        if (!present) continue;
        if (entry.mLocation == kDebugDataLocationChunk)
            info.mnChunkTotal += entry.mnRecordSize;
        else
            info.mnSeparateTotal += entry.mnRecordSize;
    }
    *request = size + info.mnChunkTotal;
    return *request >= size;
}

bool GeneralAllocatorDebug::WriteDebugData(void* data, const DebugDataInfo& info, bool newFill) {
    CheckLockHeld();
    Chunk* chunk = GetChunkPtrFromDataPtr(data);
    const size_t usable = GetChunkSize(chunk) - kChunkHeaderSize;
    char* p = static_cast<char*>(data);
    if (newFill && mnFillNew != 1) memset(p, mnFillNew, usable);
    Block block;
    ChunkBlock(data, &block);
    WriteWord(block.mpLengthWord, 0);

    if (mbDebugDataMapEnabled) {
        void* separate = nullptr;
        if (info.mnSeparateTotal > kWordBytes) {
            // The records and their length word, after the word holding the block's own length.
            const size_t length = info.mnSeparateTotal + kWordBytes;
            separate = MapAllocate(length, this);
            if (!separate) return false;
            WriteWord(static_cast<char*>(separate), length);
            WriteWord(static_cast<char*>(separate) + length - kWordBytes, 0);
        }
        if (!MapInsert(data, separate)) {
            if (separate) MapFree(separate, this);
            return false;
        }
    }
    if (info.mnChunkTotal <= kWordBytes && info.mnSeparateTotal <= kWordBytes) return true;

    static const uint32_t kOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13};
    for (uint32_t id : kOrder) {
        const DebugDataInfo::Entry& entry = info.mEntries[id];
        if (!entry.mnRecordSize) continue;
        const void* source = nullptr;
        size_t width = 0;
        const char* expression = nullptr;
        const GeneralAllocatorDebug* self = this;
        const uint32_t zero = 0;
        const uint32_t now = GetTimeInSeconds();
        const size_t overhead = GetChunkSize(chunk) - info.mnUserSize - kMallocPadding;
        const size_t alignmentPair[2] = {info.mnAlignment, info.mnAlignmentOffset};
        const char emptyName = 0;
        switch (id) {
            case kDebugDataIdAllocator:
                source = &self, width = sizeof self;
                expression = "pInfo->mnRecordDataSize == sizeof(GeneralAllocatorDebug*)";
                break;
            case kDebugDataIdSize:
                source = &info.mnUserSize, width = sizeof info.mnUserSize;
                expression = "pInfo->mnRecordDataSize == sizeof(debugDataInfo.mnUserSize)";
                break;
            case kDebugDataIdFlags:
                source = &info.mnAllocationFlags, width = sizeof info.mnAllocationFlags;
                expression = "pInfo->mnRecordDataSize == sizeof(debugDataInfo.mnAllocationFlags)";
                break;
            case kDebugDataIdAlignment:
                source = alignmentPair;
                if (info.mnAlignmentOffset) {
                    width = sizeof alignmentPair;
                    expression = "pInfo->mnRecordDataSize == sizeof(pArray)";
                } else {
                    width = sizeof(size_t);
                    expression = "pInfo->mnRecordDataSize == sizeof(debugDataInfo.mnAlignment)";
                }
                break;
            case kDebugDataIdName:
                source = mpNextAllocationName ? mpNextAllocationName : &emptyName;
                width = mpNextAllocationName ? strlen(mpNextAllocationName) + 1 : 1;
                expression = "pInfo->mnRecordDataSize == (strlen(mpNextAllocationName) + 1)";
                break;
            case kDebugDataIdPlace:
                source = &info.mFileLineInfo, width = sizeof info.mFileLineInfo;
                expression = "pInfo->mnRecordDataSize == sizeof(debugDataInfo.mFileLineInfo)";
                break;
            case kDebugDataIdCallStack:
                source = info.mCallStack, width = info.mnCallStackCount * sizeof(void*);
                break;
            case kDebugDataIdZero:
                source = &zero, width = sizeof zero;
                expression = "pInfo->mnRecordDataSize == sizeof(zero)";
                break;
            case kDebugDataIdAllocationCount:
                source = &mnAllocationCountHistorical, width = sizeof mnAllocationCountHistorical;
                expression = "pInfo->mnRecordDataSize == sizeof(mnAllocationCountHistorical)";
                break;
            case kDebugDataIdTime:
                source = &now, width = sizeof now;
                expression = "pInfo->mnRecordDataSize == sizeof(nCurrentTime)";
                break;
            case kDebugDataIdOverhead:
                source = &overhead, width = sizeof overhead;
                expression = "pInfo->mnRecordDataSize == sizeof(nOverhead)";
                break;
            case kDebugDataIdGroupId:
                source = &mnCurrentGroupId, width = sizeof mnCurrentGroupId;
                expression = "pInfo->mnRecordDataSize == sizeof(mnCurrentGroupId)";
                break;
            default: break;
        }
        if (expression && width != entry.mnRecordDataSize) AssertionFailure(expression, kGAErrorInternal, data);
        // Written at the planned size; a shorter source is padded with zeros.
        char buffer[kCallStackCapacity * sizeof(void*) > 64 ? kCallStackCapacity * sizeof(void*) : 64] = {};
        const void* bytes = source;
        if (width < entry.mnRecordDataSize) {
            if (entry.mnRecordDataSize <= sizeof buffer) {
                memcpy(buffer, source, width);
                bytes = buffer;
            } else {
                bytes = nullptr;
            }
        }
        SetDebugDataLocked(data, id, bytes, entry.mnRecordDataSize, entry.mLocation, true);
    }

    const size_t guard = info.mEntries[kDebugDataIdGuard].mnRecordDataSize;
    if (!guard) return true;
    char* g = static_cast<char*>(
        SetDebugDataLocked(data, kDebugDataIdGuard, nullptr, guard, kDebugDataLocationChunk, true));
    if (!g) {
        AssertionFailure("pGuardField", kGAErrorInternal, data);
        return true;
    }
    memset(g, mnFillGuard, guard);
    const size_t d = uint16_t(g - (p + info.mnUserSize));
    if (d >= 16384) AssertionFailure("nDifference < 16384", kGAErrorInternal, data);
    if (d >= 1 && d <= 16384) {
        // The guard field takes all slack after the caller's bytes.
        memset(p + info.mnUserSize, mnFillGuard, d);
        WriteWord(g + guard + kWordBytes, d + guard);
        WriteWord(block.mpLengthWord, ReadWord(block.mpLengthWord) + d);
    }
    return true;
}

size_t GeneralAllocatorDebug::GetDebugDataBlock(const void* data, DebugDataLocation location, const void** start) {
    if (start) *start = nullptr;
    if (!data) return 0;
    ScopedMutexLock lock(mpMutex);
    if (location == kDebugDataLocationDefault) location = mDefaultDebugDataLocation;
    Block block;
    if (!ResolveBlock(data, location, &block, true)) return 0;
    const size_t total = ReadWord(block.mpLengthWord);
    const size_t room = size_t(block.mpLengthWord - block.mpBegin) + kWordBytes;
    if (total + kWordBytes > room) {
        AssertionFailure("(int)(nDebugDataSize + sizeof(DebugDataLengthType)) <= (int)nDebugBlockLength",
                         kGAErrorCorruptedChunk, data, block.mpBegin);
        return 0;
    }
    if (start) *start = block.mpLengthWord - total;
    return total + kWordBytes;
}

void* GeneralAllocatorDebug::GetDebugDataLocked(const void* data, uint32_t id, void* destination,
                                                size_t destinationSize, size_t* dataSize,
                                                DebugDataLocation location) {
    if (dataSize) *dataSize = 0;
    location = ResolveLocation(id, location);
    Block block;
    if (!ResolveBlock(data, location, &block, true)) return nullptr;
    size_t n = 0;
    char* field = FindRecord(block, id, &n);
    if (!field) return nullptr;
    if (destination) memcpy(destination, field, n < destinationSize ? n : destinationSize);
    if (dataSize) *dataSize = n;
    return field;
}

void* GeneralAllocatorDebug::GetDebugData(const void* data, uint32_t id, void* destination, size_t destinationSize,
                                          size_t* dataSize, DebugDataLocation location) {
    if (dataSize) *dataSize = 0;
    if (!data) return nullptr;
    ScopedMutexLock lock(mpMutex);
    if (!VerifyFromDebugDataMap(data)) {
        AssertionFailure("bValid", kGAErrorBadUserPointer, data, data);
        return nullptr;
    }
    return GetDebugDataLocked(data, id, destination, destinationSize, dataSize, location);
}

char* GeneralAllocatorDebug::AddSeparateRecord(const void* data, uint32_t id, size_t size) {
    uintptr_t value = 0;
    mDebugDataMap.Find(reinterpret_cast<uintptr_t>(data), &value);
    char* old = reinterpret_cast<char*>(value);
    const size_t oldLength = old ? ReadWord(old) : 0;
    const size_t newLength = old ? oldLength + size + kRecordHeader : size + 2 * kWordBytes + kRecordHeader;
    if (newLength > 0xFFFF) return nullptr;
    char* block = static_cast<char*>(MapAllocate(newLength, this));
    if (!block) return nullptr;
    if (old) {
        // The old contents keep their place relative to the block's end.
        memcpy(block + newLength - (oldLength - kWordBytes), old + kWordBytes, oldLength - kWordBytes);
    } else {
        WriteWord(block + newLength - kWordBytes, 0);
    }
    WriteWord(block, newLength);
    MapRemove(data, false);
    MapInsert(data, block);
    if (old) MapFree(old, this);
    Block separate{block + kWordBytes, block + newLength - kWordBytes};
    return WriteRecord(separate, id, nullptr, size, true);
}

void* GeneralAllocatorDebug::SetDebugDataLocked(void* data, uint32_t id, const void* source, size_t size,
                                                DebugDataLocation location, bool allowAdd) {
    location = ResolveLocation(id, location);
    if (location == kDebugDataLocationSeparate) {
        if (!mbDebugDataMapEnabled) return nullptr;
        Block block;
        uintptr_t value = 0;
        if (!mDebugDataMap.Find(reinterpret_cast<uintptr_t>(data), &value)) {
            AssertionFailure("bResult", kGAErrorBadUserPointer, data);
            return nullptr;
        }
        char* field = nullptr;
        if (SeparateBlock(data, &block, false)) field = WriteRecord(block, id, source, size, allowAdd);
        if (!field && !(SeparateBlock(data, &block, false) && FindRecord(block, id, nullptr))) {
            field = AddSeparateRecord(data, id, size);
            if (field && source) memcpy(field, source, size);
        }
        return field;
    }
    Block block;
    if (!ChunkBlock(data, &block)) return nullptr;
    return WriteRecord(block, id, source, size, allowAdd);
}

void* GeneralAllocatorDebug::SetDebugData(void* data, uint32_t id, const void* source, size_t size,
                                          DebugDataLocation location) {
    if (size >= UINT16_MAX) {
        AssertionFailure("dataLength < UINT16_MAX", kGAErrorRequestedSizeTooLarge, data, data);
        return nullptr;
    }
    if (!data) return nullptr;
    ScopedMutexLock lock(mpMutex);
    if (!VerifyFromDebugDataMap(data)) {
        AssertionFailure("bValid", kGAErrorBadUserPointer, data, data);
        return nullptr;
    }
    return SetDebugDataLocked(data, id, source, size, location, false);
}

}  // namespace Vy::Allocator
