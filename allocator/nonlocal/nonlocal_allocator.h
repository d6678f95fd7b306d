// NonLocalAllocator: manages memory whose contents it must not use for its own
// bookkeeping (memory of another device, or memory that is slow or unsafe to
// touch). Every block is described by a Node kept outside the managed memory,
// in memory from caller-supplied node functions. Allocated blocks are found by
// their data pointer through an intrusive hash; free blocks wait in eight
// size-ordered bins. Fills and fill checks of the managed memory go through
// replaceable copy, fill and verify functions. The only bytes written into the
// managed memory by the allocator itself are the header at each core's start.
//
// One recursive mutex guards everything when thread safety is on; it is let
// go entirely around the core extension function, which may add a core from
// another thread or call back into the allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "allocator/debug/general_allocator_debug.h"
#include "allocator/platform/gvm_mutex.h"
#include "allocator/platform/gvm_text.h"

namespace Vy::Allocator {

class NonLocalAllocator {
public:
    static constexpr size_t kMinAlignment = 16;
    static constexpr size_t kMinCoreSize = 1024;
    static constexpr size_t kMaxAllocSize = 0xFFFFFFEF;  // requests must stay below it
    static constexpr size_t kUnknownSize = 0xFFFFFFFF;
    static constexpr unsigned kBinCount = 8;
    static constexpr size_t kMinBucketCount = 4096;

    enum Option : int32_t {
        kOptionEnableThreadSafety = 1,
        kOptionCoreExtensionAttempts = 3,
        kOptionEnableFill = 4,
        kOptionEnableMetrics = 5,
    };
    enum AllocationFlags : uint32_t {
        kAllocationFlagHigh = 1,      // from the top of the newest core down
        kAllocationFlagEndFit = 2,
        kAllocationFlagExactFit = 4,  // aligned: a node that is aligned already, no slack
    };
    enum AddressType : int32_t { kAddressTypeAny = -1, kAddressTypeContained = 0, kAddressTypeExact = 1 };
    // The same values as the general allocator's report flags and block types.
    enum ReportFlags : uint32_t { kReportFlagAllocated = 2, kReportFlagFree = 4, kReportFlagAll = 31 };
    enum BlockType : uint8_t { kBlockTypeAllocated = 2, kBlockTypeFree = 4 };

    // Debug records keep the debug allocator's ids and formats; each block's
    // records live in a separate debug block from the node functions: a word
    // holding the block's length, the records, then their length word.
    using DebugDataId = GeneralAllocatorDebug::DebugDataId;
    using FileLineInfo = GeneralAllocatorDebug::FileLineInfo;
    using Metrics = GeneralAllocatorDebug::Metrics;
    using MetricType = GeneralAllocatorDebug::MetricType;
    static constexpr size_t kDebugDataIdCount = GeneralAllocatorDebug::kDebugDataIdCount;
    static constexpr size_t kCallStackCapacity = GeneralAllocatorDebug::kCallStackCapacity;

    struct Node {
        char* mpAddress;          // first byte of the block
        uint32_t mnBlockSize;     // size; bit 0 set while allocated
        void* mpData;             // what the caller got; null while free
        Node* mpLower;            // neighbours in address order within the core,
        Node* mpHigher;           // closed into a ring by the core's sentinel
        Node* mpNextInBin;        // free blocks
        Node* mpNextInHash;       // allocated blocks
        void* mpDebugData;
        size_t Size() const { return mnBlockSize & ~uint32_t(1); }
        bool IsAllocated() const { return (mnBlockSize & 1) != 0; }
    };

    using NodeAllocateFunction = void* (*)(NonLocalAllocator* allocator, size_t size, void* context);
    using NodeFreeFunction = void (*)(NonLocalAllocator* allocator, void* memory, size_t size, void* context);
    using CoreFreeFunction = void (*)(NonLocalAllocator* allocator, void* core, size_t size, void* context);
    using CoreExtensionFunction = bool (*)(NonLocalAllocator* allocator, size_t requestedSize, size_t roundedSize,
                                           void* context);
    using CopyFunction = void* (*)(void* destination, const void* source, size_t size);
    using FillFunction = void* (*)(void* destination, int byte, size_t size);
    using VerifyFunction = bool (*)(const void* start, size_t size, unsigned char byte);

    struct AssertionFailureInfo {
        const NonLocalAllocator* mpAllocator;
        const char* mpExpression;
        int32_t mnErrorId;  // the general allocator's error numbers
        const char* mpDescription;
        const void* mpData;
        const void* mpExtra;
    };
    using AssertionFailureInfoFunction = void (*)(const AssertionFailureInfo* info, void* context);

    // What a hook sees: before a request (mbEntry) and after it, with the result.
    // The kinds and types are the general allocator's.
    struct HookInfo {
        NonLocalAllocator* mpAllocator;
        bool mbEntry;
        int32_t mHookType;        // GeneralAllocator::HookType
        int32_t mAllocationKind;  // GeneralAllocator::AllocationKind
        size_t mnRequestedSize;   // with the guard
        void* mpDataInput;
        size_t mnAlignment;
        size_t mnAlignmentOffset;
        uint32_t mnAllocationFlags;
        void* mpDataOutput;
    };
    using HookFunction = void (*)(const HookInfo* info, void* context);

    // Written at the start of every core, in the managed memory.
    struct CoreHeader {
        uint32_t mnSize;
        CoreFreeFunction mpCoreFreeFunction;
        void* mpCoreFreeContext;
        CoreHeader* mpNext;  // towards older cores
        CoreHeader* mpPrev;  // towards newer cores
        Node mSentinel;      // allocated, size 0: closes the ring of the core's nodes
    };
    // A core's first usable byte lies this far from its start.
    static constexpr size_t kCoreDataOffset = (sizeof(CoreHeader) + kMinAlignment - 1) & ~(kMinAlignment - 1);

    struct BlockInfo {
        void* mpCore;  // the core's first usable byte
        const Node* mpNode;
        size_t mnBlockSize;
        void* mpData;
        size_t mnDataSize;  // block size less the leading space
        uint8_t mBlockType;
    };
    // A report in progress; caller storage. The mutex is held until ReportEnd.
    struct ReportContext {
        uint32_t mnReportFlags;
        CoreHeader* mpCore;
        Node* mpNode;  // last node reported, null before the first of mpCore
        BlockInfo mBlockInfo;
    };
    using ReportFunction = bool (*)(const BlockInfo* info, void* context);

    NonLocalAllocator();
    NonLocalAllocator(const NonLocalAllocator&) = delete;
    NonLocalAllocator& operator=(const NonLocalAllocator&) = delete;
    virtual ~NonLocalAllocator();

    virtual bool Init(NodeAllocateFunction nodeAllocate, NodeFreeFunction nodeFree, void* nodeContext, void* core,
                      size_t coreSize, CoreFreeFunction coreFree, void* coreFreeContext);
    // Hands every core back and returns every node and debug block, and the
    // bucket array, through the node free function.
    virtual bool Shutdown();
    virtual void SetNodeFunctions(NodeAllocateFunction allocate, NodeFreeFunction free, void* context);
    virtual bool AddCore(void* core, size_t size, CoreFreeFunction coreFree, void* coreFreeContext);

    virtual void* Malloc(size_t size, uint32_t flags = 0);
    virtual void* MallocDebug(size_t size, uint32_t flags, uint32_t debugFlags, const char* name, const char* file,
                              int line);
    virtual void* MallocAligned(size_t size, size_t alignment, size_t alignmentOffset = 0, uint32_t flags = 0);
    virtual void* MallocAlignedDebug(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags,
                                     uint32_t debugFlags, const char* name, const char* file, int line);
    // One aligned block per index; on the first failure the earlier ones are freed and null returned.
    virtual void** MallocAlignedMultiple(size_t count, const size_t* sizes, const size_t* alignments,
                                         const size_t* offsets, void** results, uint32_t flags = 0);
    virtual void** MallocAlignedMultipleDebug(size_t count, const size_t* sizes, const size_t* alignments,
                                              const size_t* offsets, void** results, uint32_t flags,
                                              uint32_t debugFlags, const char* name, const char* file, int line);
    virtual void* Realloc(void* data, size_t size, uint32_t flags = 0);
    virtual void* ReallocDebug(void* data, size_t size, uint32_t flags, uint32_t debugFlags, const char* name,
                               const char* file, int line);
    virtual void* AllocateUnsupported(size_t, size_t, size_t, size_t, uint32_t) { return nullptr; }
    virtual void* AllocateUnsupportedDebug(size_t a, size_t b, size_t c, size_t d, uint32_t flags, uint32_t debugFlags,
                                           const char* name, const char* file, int line);
    virtual void Free(void* data);

    virtual void SetCoreExtensionFunction(CoreExtensionFunction function, void* context);
    virtual void SetCopyFunction(CopyFunction function) { mpCopyFunction = function; }
    virtual void SetFillFunction(FillFunction function) { mpFillFunction = function; }
    virtual void SetVerifyFunction(VerifyFunction function) { mpVerifyFunction = function; }
    virtual void SetAssertionFailureFunction(AssertionFailureInfoFunction function, void* context);
    virtual void AssertionFailure(const char* expression, int32_t errorId, const char* description,
                                  const void* data, const void* extra) const;
    virtual void Lock(bool take);
    virtual void SetOption(int32_t option, int32_t value);

    // The caller's bytes of a block, or kUnknownSize.
    virtual size_t GetUsableSize(const void* data);
    virtual size_t GetLargestFreeBlockSize();
    virtual bool ValidateHeap(int level);
    virtual void SetAutoHeapValidation(int level, uint32_t period);
    virtual void SetTraceFunction(TraceFunction function, void* context);
    // One line per block of the report flags; null function or context: the trace function's.
    virtual void TraceAllocatedMemory(TraceFunction function, void* context, uint32_t reportFlags);
    // One line about the block of `data`; 0 for a pointer the heap does not know.
    virtual size_t DescribeAllocation(const void* data, char* buffer, size_t bufferSize);
    virtual const void* ValidateAddress(const void* address, int addressType);
    virtual bool ReportHeap(ReportFunction function, void* context, uint32_t reportFlags);
    virtual ReportContext* ReportBegin(ReportContext* storage, uint32_t reportFlags);
    virtual const BlockInfo* ReportNext(ReportContext* context, uint32_t reportFlags);
    virtual void ReportEnd(ReportContext* context);

    virtual uint32_t GetDefaultDebugDataFlags() const { return mnDefaultDebugDataFlags; }
    virtual void SetDefaultDebugDataFlags(uint32_t flags) { mnDefaultDebugDataFlags = flags; }
    virtual void SetDefaultDebugDataFlag(uint32_t id) { mnDefaultDebugDataFlags |= 1u << (id % 32); }
    virtual int32_t GetCurrentGroupId() const { return mnCurrentGroupId; }
    virtual int32_t SetCurrentGroupId(int32_t id);
    virtual bool GetNextAllocationInfo(const char** name, const char** file, int* line);
    // Guard bytes per request: size x ratio within [minimum, maximum], when
    // the guard field is among the default debug flags.
    virtual void SetGuardSize(float ratio, uint32_t minimum, uint32_t maximum);
    // Length of a block's debug block (records + both words), 0 when it has
    // none or the pointer is unknown; `start` gets the lowest record.
    virtual size_t GetDebugDataBlock(const void* data, const void** start);
    // The field's data address (copied into `destination` up to its size), or null.
    virtual void* GetDebugData(const void* data, uint32_t id, void* destination, size_t destinationSize,
                               size_t* dataSize);
    // Overwrites a field, or adds it below the lowest record when it fits; the block does not grow.
    virtual void* SetDebugData(void* data, uint32_t id, const void* source, size_t size);
    virtual void SetHookFunction(HookFunction function, void* context);
    // Counts and bytes by type: 0 whole blocks, 1 bookkeeping outside the
    // managed memory, 2 guards and leading space, 3 the caller's bytes.
    virtual Metrics GetMetrics(int32_t type);

    // The hash's bucket array; without functions of its own it uses the node functions.
    void SetBucketFunctions(NodeAllocateFunction allocate, NodeFreeFunction free, void* context);
    static unsigned GetBinIndex(size_t size);
    size_t GetBucketCount() const { return mnBucketCount; }

protected:
    void* MallocPlain(size_t size, uint32_t flags, size_t alignment, size_t alignmentOffset);
    Node* MallocInternal(size_t size, uint32_t flags);
    Node* MallocAlignedInternal(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags);
    // Splits `node` at `size` when the rest is worth a node; marks it allocated.
    Node* TakeNode(Node* node, size_t size);
    bool CallCoreExtension(size_t requestedSize, size_t roundedSize, uint32_t* attempts);
    void FreeInternal(Node* node);
    // Metrics, hash, debug block, then the node itself; the lock is held.
    void FreeNode(Node* node);
    void* ReallocNode(Node* node, void* data, size_t size, size_t usable, size_t guard, uint32_t flags);
    void AutoValidate();

    Node* NewNode();
    void ReleaseNode(Node* node);
    void LinkToBin(Node* node);
    void UnlinkFromBin(Node* node);
    bool HashInsert(Node* node);
    void HashRemove(Node* node);
    Node* HashFind(const void* data) const;
    void HashRehash(size_t bucketCount);
    void HashRelease();
    void FillManaged(void* start, size_t size, unsigned char byte);
    CoreHeader* FindCore(const void* address) const;
    CoreHeader* OldestCore() { return mCoreListHead.mpPrev; }
    int CheckCore(CoreHeader* core, int level);
    int CheckBins();
    bool VerifyFreeFill(const Node* node);
    bool VerifyGuardFill(const Node* node);
    // The message, a line feed and the node's description go to AssertionFailure as one text.
    void ReportFillFailure(const Node* node, const char* message);
    size_t DescribeNode(const Node* node, char* buffer, size_t bufferSize, bool appendLineEnd);
    // Flags, name, place and call stack from the node's debug block.
    void AppendDebugFields(const Node* node, char* buffer, size_t bufferSize, size_t* used);
    void Fail(const char* expression, int32_t errorId, const void* data, const void* extra) const;

    // The debug data planned for the allocation in progress.
    struct DebugDataPlan {
        size_t mnRecordDataSize[kDebugDataIdCount];  // 0: field absent
        size_t mnTotal;                              // the debug block's length
        size_t mnGuardSize;
        size_t mnUserSize;
        uint32_t mnAllocationFlags;
        size_t mnAlignment;
        size_t mnAlignmentOffset;
        size_t mnCallStackCount;
        void* mCallStack[kCallStackCapacity];
    };
    size_t GetGuardSize(size_t size) const;
    void PlanDebugData(size_t size, uint32_t flags, size_t alignment, size_t alignmentOffset);
    void MakeDebugBlock(Node* node);
    void ReleaseDebugBlock(Node* node);
    // The records' bounds in a node's debug block; false without one or when its length word is too large.
    bool DebugBlockBounds(const Node* node, char** begin, char** lengthWord, bool report) const;
    size_t GuardSizeOf(const Node* node) const;
    void UpdateMetrics(const Node* node, bool allocated);
    void CallHook(HookInfo& info, bool entry, void* output = nullptr);

    bool mbInitialized = false;
    bool mbFillEnabled = false;
    CoreHeader mCoreListHead;
    Node** mpBuckets = nullptr;
    size_t mnBucketCount = 0;
    size_t mnElementCount = 0;
    NodeAllocateFunction mpBucketAllocate = nullptr;
    NodeFreeFunction mpBucketFree = nullptr;
    void* mpBucketContext = nullptr;
    bool mbRehashing = false;
    Node mBins[kBinCount] = {};
    CopyFunction mpCopyFunction;
    FillFunction mpFillFunction;
    VerifyFunction mpVerifyFunction;
    NodeAllocateFunction mpNodeAllocate = nullptr;
    NodeFreeFunction mpNodeFree = nullptr;
    void* mpNodeContext = nullptr;
    CoreExtensionFunction mpCoreExtensionFunction = nullptr;
    void* mpCoreExtensionContext = nullptr;
    uint32_t mnCoreExtensionAttempts = 4;
    AssertionFailureInfoFunction mpAssertionFailureFunction = nullptr;
    void* mpAssertionFailureContext = nullptr;
    TraceFunction mpTraceFunction = nullptr;
    void* mpTraceContext = nullptr;
    char mcFieldDelimiter = '\t';
    char mcLineEnd = '\n';
    bool mbValidating = false;
    int mnAutoValidationLevel = 0;
    uint32_t mnAutoValidationPeriod = 0;
    uint32_t mnAutoValidationCounter = 0;
    GVMMutex* mpMutex = nullptr;
    alignas(kGVMMutexStorageAlignment) unsigned char mMutexStorage[kGVMMutexStorageSize];
    uint32_t mnNextDebugDataFlags = 0;
    const char* mpNextAllocationName = nullptr;
    const char* mpNextAllocationFile = nullptr;
    int mnNextAllocationLine = 0;
    uint32_t mnDefaultDebugDataFlags = 0;
    int32_t mnCurrentGroupId = 0;
    bool mbMetricsEnabled = false;
    DebugDataPlan mDebugDataInfo = {};
    float mfGuardRatio = 0.25f;
    uint32_t mnGuardMinimum = 8;
    uint32_t mnGuardMaximum = 10000;
    uint64_t mnAllocationCountHistorical = 0;
    Metrics mMetrics[GeneralAllocatorDebug::kMetricTypeCount] = {};
    HookFunction mpHookFunction = nullptr;
    void* mpHookContext = nullptr;

public:
    static constexpr unsigned char kFillFree = 0xDD;
    static constexpr unsigned char kFillNew = 0xCD;
    static constexpr unsigned char kFillGuard = 0xAB;
};

}  // namespace Vy::Allocator
