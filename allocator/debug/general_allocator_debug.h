// GeneralAllocatorDebug: the general heap with the checks that catch misuse
// while the program runs. Every block carries a debug-data block at its chunk's
// end (records stacked downward from a 16-bit length word in the chunk's last
// two bytes), optionally a guard field right after the caller's bytes, and fill
// patterns for new and delayed memory. Freed blocks can be kept out of
// circulation on a delayed-free list and checked when they are finally
// released; a pointer map can hold every live block (and debug data kept
// outside the chunk); metrics count blocks and bytes by category.
//
// The debug layer only enlarges requests, fills, records and checks: every
// operation keeps the base allocator's contract.
#pragma once

#include <cstddef>
#include <cstdint>

#include "allocator/general/address_map.h"
#include "allocator/general/default_allocator.h"
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

class GeneralAllocatorDebug : public GeneralAllocator {
public:
    using DebugDataLengthType = uint16_t;

    enum DebugDataId : uint32_t {
        kDebugDataIdNone = 0,
        kDebugDataIdAllocator = 1,
        kDebugDataIdSize = 2,
        kDebugDataIdFlags = 3,
        kDebugDataIdAlignment = 4,
        kDebugDataIdName = 5,
        kDebugDataIdPlace = 6,
        kDebugDataIdCallStack = 7,
        kDebugDataIdZero = 8,
        kDebugDataIdAllocationCount = 9,
        kDebugDataIdTime = 10,
        kDebugDataIdGuard = 11,
        kDebugDataIdOverhead = 12,
        kDebugDataIdGroupId = 13,
        kDebugDataIdCount = 14,
    };
    enum DebugDataLocation : uint32_t {
        kDebugDataLocationChunk = 0,
        kDebugDataLocationSeparate = 1,
        kDebugDataLocationDefault = 2,
    };
    enum DelayedFreePolicy : uint32_t {
        kDelayedFreePolicyNone = 0,
        kDelayedFreePolicyCount = 1,
        kDelayedFreePolicyVolume = 2,
        kDelayedFreePolicyTime = 3,
    };
    enum MetricType : int32_t {
        kMetricTypeAll = 0,
        kMetricTypeSystem = 1,
        kMetricTypeDebug = 2,
        kMetricTypeUser = 3,
        kMetricTypeCount = 4,
    };
    enum DebugOption : int32_t {
        kOptionEnableMetrics = 1000,
        kOptionEnableDebugDataMap = 1001,
    };

    struct Metrics {
        uint64_t mnAllocationCount;
        uint64_t mnAllocationCountHistorical;
        uint64_t mnAllocationCountMax;
        uint64_t mnAllocationVolume;
        uint64_t mnAllocationVolumeHistorical;
        uint64_t mnAllocationVolumeMax;
        uint64_t mnFreeCountHistorical;
        uint64_t mnFreeVolumeHistorical;
    };

    // File and line of an allocation, as field 6 stores them.
    struct FileLineInfo {
        const char* mpFile;
        int32_t mnLine;
    };

    static constexpr size_t kCallStackCapacity = 24;
    static constexpr size_t kLinkBytes = 2 * sizeof(void*);  // a delayed block's list links
    static constexpr size_t kStackDebugBlockSize = 992;      // carried through Realloc on the stack

    GeneralAllocatorDebug(void* core = nullptr, size_t coreSize = 0, bool shouldFree = true, bool shouldTrim = true,
                          CoreFreeFunction coreFreeFunction = nullptr, void* coreFreeFunctionContext = nullptr);
    ~GeneralAllocatorDebug() override;

    bool Init(void* core = nullptr, size_t coreSize = 0, bool shouldFree = true, bool shouldTrim = true,
              CoreFreeFunction coreFreeFunction = nullptr, void* coreFreeFunctionContext = nullptr) override;
    bool Shutdown() override;
    void* AsInterface(uint32_t typeId) override;

    void* Malloc(size_t size, uint32_t flags = 0) override;
    void* Calloc(size_t count, size_t size, uint32_t flags = 0) override;
    void* Realloc(void* data, size_t size, uint32_t flags = 0) override;
    void Free(void* data) override;
    void* MallocAligned(size_t size, size_t alignment, size_t alignmentOffset = 0, uint32_t flags = 0) override;
    void SetOption(int32_t option, size_t value) override;
    size_t GetUsableSize(const void* data) override;
    bool ValidateHeap(int level) override;
    void TraceAllocatedMemory(TraceFunction function, void* context, void* storage, size_t storageSize,
                              uint32_t reportFlags) override;
    const void* ValidateAddress(const void* address, int addressType) override;
    Snapshot* TakeSnapshot(uint32_t reportFlags, bool copy, void* storage, size_t storageSize) override;
    void FreeSnapshot(Snapshot* snapshot) override;

    // The debug operations.
    virtual void* MallocDebug(size_t size, uint32_t flags, uint32_t debugFlags, const char* name, const char* file,
                              int line);
    virtual void* MallocAlignedDebug(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags,
                                     uint32_t debugFlags, const char* name, const char* file, int line);
    virtual void* CallocDebug(size_t count, size_t size, uint32_t flags, uint32_t debugFlags, const char* name,
                              const char* file, int line);
    virtual void SetDelayedFreePolicy(DelayedFreePolicy policy, uint32_t value);
    virtual void ClearDelayedFreeList();
    virtual void SetFillValues(unsigned char freeFill, unsigned char delayedFreeFill, unsigned char newFill,
                               unsigned char guardFill, unsigned char unusedFill);
    virtual void SetGuardSize(float ratio, uint32_t minimum, uint32_t maximum);
    virtual void SetDebugDataLocation(DebugDataLocation location);
    // Length (records + length word) of a block's debug data, 0 when it has none;
    // `start` gets the lowest record.
    virtual size_t GetDebugDataBlock(const void* data, DebugDataLocation location, const void** start);
    // Address of a field's data or null; copies up to `destinationSize` bytes and
    // stores the field's size in `dataSize` (0 when absent).
    virtual void* GetDebugData(const void* data, uint32_t id, void* destination, size_t destinationSize,
                               size_t* dataSize, DebugDataLocation location = kDebugDataLocationDefault);
    // Overwrites (chunk) or adds (separate) a field; null data leaves its bytes as they are.
    virtual void* SetDebugData(void* data, uint32_t id, const void* source, size_t size,
                               DebugDataLocation location = kDebugDataLocationDefault);
    virtual Metrics GetMetrics(MetricType type);
    virtual uint64_t GetAllocationCountHistorical() const { return mnAllocationCountHistorical; }

    // Not virtual.
    void SetDebugDataMapAllocator(GeneralAllocator* allocator);
    void SetDefaultDebugDataFlag(uint32_t id) { mnDefaultDebugDataFlags |= 1u << (id % 32); }
    uint32_t GetDefaultDebugDataFlags() const { return mnDefaultDebugDataFlags; }
    // "file, line, text" with directories cut off the file; the lock must be held.
    size_t FormatPlace(char* buffer, size_t bufferSize, const char* file, int line, const char* text) const;

    // Guard bytes a request of `size` gets under the current settings.
    size_t GetGuardSize(size_t size) const;

protected:
    void* MallocInternal(size_t size, uint32_t flags) override;
    size_t DescribeChunk(const Chunk* chunk, char* buffer, size_t bufferSize, bool appendLineEnd) override;

    // The lock must be held for all of these.
    bool VerifyFromDebugDataMap(const void* data) const;
    bool VerifyGuardFill(const Chunk* chunk, bool skipLinkWords, bool force);
    bool VerifyDelayedFreeFill(const Chunk* chunk);

    struct DebugDataInfo {
        struct Entry {
            size_t mnRecordSize;  // data + 4, 0 when absent
            size_t mnRecordDataSize;
            DebugDataLocation mLocation;
        };
        Entry mEntries[kDebugDataIdCount];
        size_t mnChunkTotal;
        size_t mnSeparateTotal;
        size_t mnUserSize;
        uint32_t mnAllocationFlags;
        size_t mnAlignment;
        size_t mnAlignmentOffset;
        FileLineInfo mFileLineInfo;
        size_t mnCallStackCount;
        void* mCallStack[kCallStackCapacity];
    };
    // False when the chunk request would wrap.
    bool PlanAllocation(DebugDataInfo& info, size_t size, uint32_t flags, size_t alignment, size_t alignmentOffset,
                        size_t* request);
    bool WriteDebugData(void* data, const DebugDataInfo& info, bool newFill);

    bool IsDelayed(const Chunk* chunk) const;
    uint32_t DelayedFreeListSize() const { return mDelayedFreeListSize; }
    uint32_t DelayedFreeVolume() const { return mDelayedFreeVolume; }

private:
    struct Block {  // one debug-data block: [mpBegin, mpLengthWord + 2)
        char* mpBegin;
        char* mpLengthWord;
    };
    bool ChunkBlock(const void* data, Block* block) const;
    bool SeparateBlock(const void* data, Block* block, bool report);
    bool ResolveBlock(const void* data, DebugDataLocation location, Block* block, bool report);
    char* FindRecord(const Block& block, uint32_t id, size_t* size) const;
    char* WriteRecord(Block& block, uint32_t id, const void* source, size_t size, bool allowAdd);
    char* AddSeparateRecord(const void* data, uint32_t id, size_t size);
    DebugDataLocation ResolveLocation(uint32_t id, DebugDataLocation location) const;
    void* GetDebugDataLocked(const void* data, uint32_t id, void* destination, size_t destinationSize,
                             size_t* dataSize, DebugDataLocation location);
    void* SetDebugDataLocked(void* data, uint32_t id, const void* source, size_t size, DebugDataLocation location,
                             bool allowAdd);

    // The pointer map and its memory.
    static void* MapAllocate(size_t size, void* context);
    static void MapFree(void* memory, void* context);
    // A chunk of this heap marked internal; releases the delayed blocks and retries when memory runs out.
    void* AllocateInternalChunk(size_t size);
    bool MapInsert(const void* data, void* separateBlock);
    bool MapRemove(const void* data, bool freeBlock);
    void ClearMap();

    // Delayed freeing.
    void TrimDelayedFreeList(DelayedFreePolicy policy, uint32_t value);
    void ReleaseDelayedEntry(Chunk* chunk);
    void ReportFillFailure(const Chunk* chunk, const char* message);
    Snapshot* BeginAllocatedReport(void* storage, size_t storageSize);

    struct MetricSample {  // bytes of one chunk by metric type
        uint64_t mnChunk, mnSystem, mnDebug, mnUser;
    };
    MetricSample SampleMetrics(const Chunk* chunk);
    void ApplyMetrics(const MetricSample& sample, bool allocated);
    void UpdateMetrics(const Chunk* chunk, bool allocated) { ApplyMetrics(SampleMetrics(chunk), allocated); }
    // Bytes from the data pointer to the lowest debug record (the base's answer when that fails).
    size_t UsableSizeOf(const void* data);
    void CheckLockHeld() const;
    void* AllocateCommon(int kind, size_t size, size_t count, size_t alignment, size_t alignmentOffset,
                         uint32_t flags);

    bool mbDebugInitialized = false;
    uint32_t mnDefaultDebugDataFlags = 0;
    uint32_t mnNextDebugDataFlags = 0;
    const char* mpNextAllocationName = nullptr;
    FileLineInfo mNextFileLine = {nullptr, 0};
    uint32_t mnCurrentGroupId = 0;
    int32_t mnFlushDepth = 0;
    float mfGuardRatio = 0.25f;
    uint32_t mnGuardMinimum = 8;
    uint32_t mnGuardMaximum = 10000;
    DelayedFreePolicy mDelayedFreePolicy = kDelayedFreePolicyNone;
    uint32_t mnDelayedFreePolicyValue = 0;
    Chunk mDelayedFreeList = {};
    uint32_t mDelayedFreeListSize = 0;
    uint32_t mDelayedFreeVolume = 0;
    bool mbMetricsEnabled = false;
    uint64_t mnAllocationCountHistorical = 0;
    Metrics mMetrics[kMetricTypeCount] = {};
    GeneralAllocator* mpDebugDataMapAllocator = nullptr;  // null: this object
    DebugDataLocation mDefaultDebugDataLocation = kDebugDataLocationChunk;
    bool mbDebugDataMapEnabled = false;
    AddressMap mDebugDataMap;
};

}  // namespace Vy::Allocator
