// Life cycle, settings, the pointer map and the metrics of the debug allocator.
#include "allocator/debug/general_allocator_debug.h"

#include <cstdio>
#include <cstring>

#include "allocator/debug/debug_metrics.h"

namespace Vy::Allocator {

GeneralAllocatorDebug::GeneralAllocatorDebug(void* core, size_t coreSize, bool shouldFree, bool shouldTrim,
                                             CoreFreeFunction coreFreeFunction, void* coreFreeFunctionContext)
    : GeneralAllocator(core, coreSize, shouldFree, shouldTrim, coreFreeFunction, coreFreeFunctionContext) {
    mnObjectSize = sizeof(GeneralAllocatorDebug);
    // The list is a ring whose head points to itself when empty, so linking a chunk needs no null
    // test.
    mDelayedFreeList = Chunk{0, kMinAlignment, &mDelayedFreeList, &mDelayedFreeList};
    mDebugDataMap.SetFunctions(&MapAllocate, &MapFree, this);
    // The core has already gone to the base constructor, so none is passed here. During
    // construction the call resolves to this class's Init, which sets up the metrics.
    Init(nullptr, 0, true);
    // Freed blocks merge at once, so that the free fill covers them.
    DisableReuseCache();
}

GeneralAllocatorDebug::~GeneralAllocatorDebug() {
    Shutdown();
    mDebugDataMap.Clear(true);
}

bool GeneralAllocatorDebug::Init(void* core, size_t coreSize, bool shouldFree, bool shouldTrim,
                                 CoreFreeFunction coreFreeFunction, void* coreFreeFunctionContext) {
    const bool result =
        GeneralAllocator::Init(core, coreSize, shouldFree, shouldTrim, coreFreeFunction, coreFreeFunctionContext);
    // A repeated Init keeps the metrics; they are zeroed again only after a Shutdown.
    if (!mbDebugInitialized) {
        mbDebugInitialized = true;
        memset(mMetrics, 0, sizeof mMetrics);
    }
    return result;
}

bool GeneralAllocatorDebug::Shutdown() {
    // Delayed blocks must be released while the heap still exists, hence before the base shuts
    // down.
    ClearDelayedFreeList();
    const bool result = GeneralAllocator::Shutdown();
    mbDebugInitialized = false;
    if (!mpDebugDataMapAllocator)
        mDebugDataMap.Forget();  // its memory left with the cores
    else
        ClearMap();
    return result;
}

void* GeneralAllocatorDebug::AsInterface(uint32_t typeId) {
    return typeId == kTypeIdGeneralAllocatorDebug ? this : GeneralAllocator::AsInterface(typeId);
}

// Null stands for this heap itself. MapFree chooses by the current setting, so change it only
// while the map holds no memory; otherwise blocks would go back to the wrong allocator.
void GeneralAllocatorDebug::SetDebugDataMapAllocator(GeneralAllocator* allocator) {
    mpDebugDataMapAllocator = allocator == this ? nullptr : allocator;
}

// The map's memory: another allocator's ordinary blocks, or internal chunks of
// this heap taken with automatic validation suspended.
void* GeneralAllocatorDebug::MapAllocate(size_t size, void* context) {
    auto* self = static_cast<GeneralAllocatorDebug*>(context);
    if (self->mpDebugDataMapAllocator) return self->mpDebugDataMapAllocator->Malloc(size, 0);
    return self->AllocateInternalChunk(size);
}

// MallocInternal adds the two bytes of an empty length word, so 100 bytes become a request for
// 102. The validation level is restored on failure as well.
void* GeneralAllocatorDebug::AllocateInternalChunk(size_t size) {
    const uint32_t level = mnAutoValidationLevel;
    mnAutoValidationLevel = 0;
    void* memory;
    for (;;) {
        memory = MallocInternal(size, kAllocationFlagInternal);
        if (memory || mDelayedFreeListSize == 0) break;
        TrimDelayedFreeList(kDelayedFreePolicyNone, 0);
    }
    if (memory) GetChunkPtrFromDataPtr(memory)->mnSize |= kChunkFlagInternal;
    mnAutoValidationLevel = level;
    return memory;
}

void GeneralAllocatorDebug::MapFree(void* memory, void* context) {
    auto* self = static_cast<GeneralAllocatorDebug*>(context);
    if (!memory) return;
    if (self->mpDebugDataMapAllocator) {
        self->mpDebugDataMapAllocator->Free(memory);
        return;
    }
    if (!self->mbInitialized) return;  // the heap is gone already
    self->FreeInternalUnvalidated(memory);
}

// A duplicate key is reported, then the insert is still attempted and its result returned. The
// stored value is the separate debug block, or 0 when there is none.
bool GeneralAllocatorDebug::MapInsert(const void* data, void* separateBlock) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(data);
    const bool bResult = mDebugDataMap.Find(key, nullptr);
    if (bResult) AssertionFailure("bAllowDuplicate || !bResult", kGAErrorInternal, data);
    return mDebugDataMap.Insert(key, reinterpret_cast<uintptr_t>(separateBlock));
}

// The value is fetched before the entry goes, as it is the map's link to the separate block. With
// `freeBlock` false that block is left to the caller; false is returned for an unknown pointer.
bool GeneralAllocatorDebug::MapRemove(const void* data, bool freeBlock) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(data);
    uintptr_t value = 0;
    if (!mDebugDataMap.Find(key, &value)) return false;
    mDebugDataMap.Remove(key);
    if (freeBlock && value) MapFree(reinterpret_cast<void*>(value), this);
    return true;
}

// Separate blocks are freed first, since clearing the nodes would lose their addresses. MapFree
// does not change the map, so it can run inside the walk.
void GeneralAllocatorDebug::ClearMap() {
    mDebugDataMap.ForEach([this](uintptr_t, uintptr_t value) {
        if (value) MapFree(reinterpret_cast<void*>(value), this);
    });
    mDebugDataMap.Clear(true);
}

// True also when the map is off or a flush is under way, so it means "not known to be wrong"
// rather than "found".
bool GeneralAllocatorDebug::VerifyFromDebugDataMap(const void* data) const {
    if (!mbDebugDataMapEnabled || mnFlushDepth > 0) return true;
    return mDebugDataMap.Find(reinterpret_cast<uintptr_t>(data), nullptr);
}

void GeneralAllocatorDebug::SetOption(int32_t option, size_t value) {
    if (option == kOptionEnableMetrics) {
        mbMetricsEnabled = value != 0;
        return;
    }
    if (option != kOptionEnableDebugDataMap) {
        GeneralAllocator::SetOption(option, value);
        return;
    }
    ScopedMutexLock lock(mpMutex);
    const bool enable = value != 0;
    if (enable == mbDebugDataMapEnabled) return;
    if (enable) {
        // Turning the map off is ignored while debug data defaults to separate blocks, because the
        // map is what leads to them.
        mbDebugDataMapEnabled = true;
    } else if (mDefaultDebugDataLocation != kDebugDataLocationSeparate) {
        mbDebugDataMapEnabled = false;
        ClearMap();
    }
}

void GeneralAllocatorDebug::SetDelayedFreePolicy(DelayedFreePolicy policy, uint32_t value) {
    ScopedMutexLock lock(mpMutex);
    if (policy == mDelayedFreePolicy) return;
    // Emptied before the switch: blocks parked under the time policy carry a time after their
    // links, those of other policies carry fill bytes there, and one list must not mix them.
    TrimDelayedFreeList(kDelayedFreePolicyNone, 0);
    mDelayedFreePolicy = policy;
    mnDelayedFreePolicyValue = value;
}

void GeneralAllocatorDebug::ClearDelayedFreeList() {
    ScopedMutexLock lock(mpMutex);
    TrimDelayedFreeList(kDelayedFreePolicyNone, 0);
}

void GeneralAllocatorDebug::SetGuardSize(float ratio, uint32_t minimum, uint32_t maximum) {
    ScopedMutexLock lock(mpMutex);
    mfGuardRatio = ratio < 0.0f ? 0.0f : ratio > 8.0f ? 8.0f : ratio;
    // The maximum wins a conflict: minimum 64 with maximum 32 gives 32 for both.
    if (maximum < minimum) minimum = maximum;
    mnGuardMinimum = minimum;
    mnGuardMaximum = maximum;
    // Only clears the flag; a later call with a nonzero ratio does not set it again.
    if (mfGuardRatio == 0.0f || maximum == 0) mnDefaultDebugDataFlags &= ~(1u << kDebugDataIdGuard);
}

void GeneralAllocatorDebug::SetDebugDataLocation(DebugDataLocation location) {
    // "Default" refers to this very setting, so it cannot be its value.
    if (location == kDebugDataLocationDefault) return;
    {
        ScopedMutexLock lock(mpMutex);
        mDefaultDebugDataLocation = location;
    }
    // Separate blocks are reached through the map. Going back to the chunk location leaves the map
    // on.
    if (location == kDebugDataLocationSeparate) SetOption(kOptionEnableDebugDataMap, 1);
}

// Metrics.

GeneralAllocatorDebug::MetricSample GeneralAllocatorDebug::SampleMetrics(const Chunk* chunk) {
    MetricSample sample = {};
    if (!mbMetricsEnabled) return sample;
    const uint64_t lead = GetChunkIsMMapped(chunk) ? chunk->mnPriorSize : 0;
    const uint64_t size = GetChunkSize(chunk);
    const uint64_t debug = GetDebugDataBlock(GetDataPtrFromChunkPtr(chunk), kDebugDataLocationChunk, nullptr);
    sample.mnChunk = size + lead;
    sample.mnSystem = kChunkHeaderSize + lead;
    sample.mnDebug = debug;
    sample.mnUser = size - debug - kChunkHeaderSize;
    return sample;
}

void GeneralAllocatorDebug::ApplyMetrics(const MetricSample& sample, bool allocated) {
    // Counted even with metrics off, as GetAllocationCountHistorical reads this member directly.
    if (allocated) ++mnAllocationCountHistorical;
    if (!mbMetricsEnabled) return;
    // The order must match MetricType from kMetricTypeSystem on, with index 0 standing for type 1.
    const uint64_t parts[kMetricTypeCount - 1] = {sample.mnSystem, sample.mnDebug, sample.mnUser};
    DebugMetrics::Apply(mMetrics, sample.mnChunk, parts, allocated);
}

GeneralAllocatorDebug::Metrics GeneralAllocatorDebug::GetMetrics(MetricType type) {
    ScopedMutexLock lock(mpMutex);
    return DebugMetrics::Get(mMetrics, type);
}

size_t GeneralAllocatorDebug::FormatPlace(char* buffer, size_t bufferSize, const char* file, int line,
                                          const char* text) const {
    CheckLockHeld();
    if (!buffer || bufferSize == 0) return 0;
    size_t length = 0;
    auto put = [&](const char* s) {
        while (*s && length + 1 < bufferSize) buffer[length++] = *s++;
    };
    if (file) {
        const char* name = file;
        for (const char* c = file; *c; ++c)
            if (*c == '\\' || *c == '/') name = c + 1;
        put(name);
        // Needs room for both separator characters and the terminator, so a separator is written
        // whole or not at all.
        if (bufferSize - length > 2) put(", ");
        char number[16];
        snprintf(number, sizeof number, "%d", line);
        put(number);
    }
    if (text) {
        if (file && bufferSize - length > 2) put(", ");
        put(text);
    }
    buffer[length] = 0;
    return length;
}

}  // namespace Vy::Allocator
