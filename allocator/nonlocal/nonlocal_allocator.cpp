// NonLocalAllocator: set-up, cores, options, the bins and the block hash.
#include "allocator/nonlocal/nonlocal_allocator.h"

#include <cstring>

#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

namespace {
bool VerifyFillFunction(const void* start, size_t size, unsigned char byte) { return VerifyFill(start, size, byte); }
}  // namespace

NonLocalAllocator::NonLocalAllocator()
    : mpCopyFunction(&memcpy), mpFillFunction(&memset), mpVerifyFunction(&VerifyFillFunction) {
    mCoreListHead = {};
    mCoreListHead.mpNext = mCoreListHead.mpPrev = &mCoreListHead;
    SetOption(kOptionEnableThreadSafety, 1);
}

NonLocalAllocator::~NonLocalAllocator() {
    Shutdown();
    HashRelease();
}

bool NonLocalAllocator::Init(NodeAllocateFunction nodeAllocate, NodeFreeFunction nodeFree, void* nodeContext,
                             void* core, size_t coreSize, CoreFreeFunction coreFree, void* coreFreeContext) {
    mbInitialized = true;
    SetNodeFunctions(nodeAllocate, nodeFree, nodeContext);
    return AddCore(core, coreSize, coreFree, coreFreeContext);
}

bool NonLocalAllocator::Shutdown() {
    if (mbInitialized) {
        ScopedMutexLock lock(mpMutex);
        mbInitialized = false;
        while (OldestCore() != &mCoreListHead) {
            CoreHeader* core = OldestCore();
            // The node ring runs through the core's header: return the nodes
            // and their debug blocks before the core goes.
            for (Node* node = core->mSentinel.mpHigher; node != &core->mSentinel;) {
                Node* higher = node->mpHigher;
                ReleaseDebugBlock(node);
                ReleaseNode(node);
                node = higher;
            }
            core->mpPrev->mpNext = core->mpNext;
            core->mpNext->mpPrev = core->mpPrev;
            if (core->mpCoreFreeFunction)
                core->mpCoreFreeFunction(this, core, core->mnSize, core->mpCoreFreeContext);
        }
        for (Node& bin : mBins) bin.mpNextInBin = nullptr;
        HashRelease();
    }
    if (mpMutex) {
        GVMMutex* mutex = mpMutex;
        GVMMutexLock(mutex);
        mpMutex = nullptr;
        GVMMutexUnlock(mutex);
        GVMMutexDestroy(mutex);
    }
    return true;
}

void NonLocalAllocator::SetNodeFunctions(NodeAllocateFunction allocate, NodeFreeFunction free, void* context) {
    ScopedMutexLock lock(mpMutex);
    mpNodeAllocate = allocate;
    mpNodeFree = free;
    mpNodeContext = context;
}

void NonLocalAllocator::SetBucketFunctions(NodeAllocateFunction allocate, NodeFreeFunction free, void* context) {
    ScopedMutexLock lock(mpMutex);
    mpBucketAllocate = allocate;
    mpBucketFree = free;
    mpBucketContext = context;
}

bool NonLocalAllocator::AddCore(void* pCore, size_t nSize, CoreFreeFunction coreFree, void* coreFreeContext) {
    ScopedMutexLock lock(mpMutex);
    if (pCore == NULL) {
        Fail("pCore != NULL", GeneralAllocator::kGAErrorInvalidCoreBlock, nullptr, pCore);
        return false;
    }
    if (reinterpret_cast<uintptr_t>(pCore) % kMinAlignment != 0) {
        Fail("GVM_IsAligned(pCore, 16)", GeneralAllocator::kGAErrorInvalidCoreBlock, nullptr, pCore);
        return false;
    }
    if (nSize < kMinCoreSize || nSize > 0xFFFFFFF0) {
        Fail("nSize >= (1024)", GeneralAllocator::kGAErrorInvalidCoreBlock, nullptr, pCore);
        return false;
    }
    Node* node = NewNode();
    if (!node) return false;
    if (mbFillEnabled) FillManaged(pCore, nSize, kFillFree);

    CoreHeader* core = static_cast<CoreHeader*>(pCore);
    core->mnSize = uint32_t(nSize);
    core->mpCoreFreeFunction = coreFree;
    core->mpCoreFreeContext = coreFreeContext;
    core->mSentinel = Node{};
    core->mSentinel.mnBlockSize = 1;
    core->mpNext = mCoreListHead.mpNext;
    core->mpPrev = &mCoreListHead;
    mCoreListHead.mpNext->mpPrev = core;
    mCoreListHead.mpNext = core;

    char* first = static_cast<char*>(pCore) + kCoreDataOffset;
    *node = Node{first, uint32_t(nSize - kCoreDataOffset), nullptr, &core->mSentinel, &core->mSentinel,
                 nullptr, nullptr, nullptr};
    core->mSentinel.mpLower = core->mSentinel.mpHigher = node;
    LinkToBin(node);
    return true;
}

void NonLocalAllocator::SetOption(int32_t option, int32_t value) {
    switch (option) {
        case kOptionEnableThreadSafety:
            if (value) {
                if (!mpMutex) mpMutex = GVMMutexCreate(mMutexStorage);
                if (mpMutex == NULL) Fail("mpMutex != NULL", GeneralAllocator::kGAErrorOS, nullptr, nullptr);
            } else if (mpMutex) {
                GVMMutex* mutex = mpMutex;
                GVMMutexLock(mutex);
                mpMutex = nullptr;
                GVMMutexUnlock(mutex);
                GVMMutexDestroy(mutex);
            }
            break;
        case kOptionCoreExtensionAttempts: mnCoreExtensionAttempts = uint32_t(value); break;
        case kOptionEnableFill: mbFillEnabled = value != 0; break;
        case kOptionEnableMetrics: mbMetricsEnabled = value != 0; break;
        default: break;
    }
}

void NonLocalAllocator::Lock(bool take) {
    if (!mpMutex) return;
    if (take)
        GVMMutexLock(mpMutex);
    else
        GVMMutexUnlock(mpMutex);
}

void NonLocalAllocator::SetCoreExtensionFunction(CoreExtensionFunction function, void* context) {
    mpCoreExtensionFunction = function;
    mpCoreExtensionContext = context;
}

void NonLocalAllocator::SetAssertionFailureFunction(AssertionFailureInfoFunction function, void* context) {
    mpAssertionFailureFunction = function;
    mpAssertionFailureContext = context;
}

void NonLocalAllocator::SetTraceFunction(TraceFunction function, void* context) {
    mpTraceFunction = function;
    mpTraceContext = context;
}

void NonLocalAllocator::SetAutoHeapValidation(int level, uint32_t period) {
    mnAutoValidationLevel = level;
    mnAutoValidationPeriod = period ? period : 1;
}

int32_t NonLocalAllocator::SetCurrentGroupId(int32_t id) {
    const int32_t previous = mnCurrentGroupId;
    mnCurrentGroupId = id;
    return previous;
}

void NonLocalAllocator::AssertionFailure(const char* expression, int32_t errorId, const char* description,
                                         const void* data, const void* extra) const {
    if (!mpAssertionFailureFunction) return;
    const AssertionFailureInfo info{this, expression, errorId, description, data, extra};
    mpAssertionFailureFunction(&info, mpAssertionFailureContext);
}

void NonLocalAllocator::Fail(const char* expression, int32_t errorId, const void* data, const void* extra) const {
    AssertionFailure(expression, errorId, GeneralAllocator::GetErrorDescription(errorId), data, extra);
}

void NonLocalAllocator::FillManaged(void* start, size_t size, unsigned char byte) {
    if (mpFillFunction && size) mpFillFunction(start, byte, size);
}

// Nodes.

NonLocalAllocator::Node* NonLocalAllocator::NewNode() {
    return mpNodeAllocate ? static_cast<Node*>(mpNodeAllocate(this, sizeof(Node), mpNodeContext)) : nullptr;
}

void NonLocalAllocator::ReleaseNode(Node* node) {
    if (mpNodeFree) mpNodeFree(this, node, sizeof(Node), mpNodeContext);
}

// Bins: bin of floor(log2 size) - 6, from the exponent of the size as a float.

unsigned NonLocalAllocator::GetBinIndex(size_t size) {
    const float value = float(size);
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    const int exponent = int((bits >> 23) & 0xFF) - 127;
    const int index = exponent - 6;
    return index < 0 ? 0u : index >= int(kBinCount) ? kBinCount - 1 : unsigned(index);
}

void NonLocalAllocator::LinkToBin(Node* node) {
    Node* previous = &mBins[GetBinIndex(node->Size())];
    while (previous->mpNextInBin && previous->mpNextInBin->Size() < node->Size()) previous = previous->mpNextInBin;
    node->mpNextInBin = previous->mpNextInBin;
    previous->mpNextInBin = node;
}

void NonLocalAllocator::UnlinkFromBin(Node* node) {
    for (Node* previous = &mBins[GetBinIndex(node->Size())]; previous->mpNextInBin; previous = previous->mpNextInBin) {
        if (previous->mpNextInBin == node) {
            previous->mpNextInBin = node->mpNextInBin;
            node->mpNextInBin = nullptr;
            return;
        }
    }
}

// The block hash: data pointer / 16 modulo the bucket count.

bool NonLocalAllocator::HashInsert(Node* node) {
    if (2 * (mnElementCount + 1) >= mnBucketCount) {
        const size_t wanted = 2 * mnBucketCount + 1;
        HashRehash(wanted > kMinBucketCount ? wanted : kMinBucketCount);
    }
    if (!mnBucketCount) return false;
    Node*& bucket = mpBuckets[reinterpret_cast<uintptr_t>(node->mpData) / kMinAlignment % mnBucketCount];
    node->mpNextInHash = bucket;
    bucket = node;
    ++mnElementCount;
    return true;
}

void NonLocalAllocator::HashRemove(Node* node) {
    if (!mnBucketCount) return;
    Node** link = &mpBuckets[reinterpret_cast<uintptr_t>(node->mpData) / kMinAlignment % mnBucketCount];
    for (; *link; link = &(*link)->mpNextInHash) {
        if (*link == node) {
            *link = node->mpNextInHash;
            node->mpNextInHash = nullptr;
            --mnElementCount;
            return;
        }
    }
}

NonLocalAllocator::Node* NonLocalAllocator::HashFind(const void* data) const {
    if (!mnBucketCount || !data) return nullptr;
    for (Node* node = mpBuckets[reinterpret_cast<uintptr_t>(data) / kMinAlignment % mnBucketCount]; node;
         node = node->mpNextInHash)
        if (node->mpData == data) return node;
    return nullptr;
}

void NonLocalAllocator::HashRehash(size_t bucketCount) {
    NodeAllocateFunction allocate = mpBucketAllocate ? mpBucketAllocate : mpNodeAllocate;
    NodeFreeFunction release = mpBucketAllocate ? mpBucketFree : mpNodeFree;
    void* context = mpBucketAllocate ? mpBucketContext : mpNodeContext;
    if (mbRehashing || !allocate) return;
    mbRehashing = true;
    auto** buckets = static_cast<Node**>(allocate(this, bucketCount * sizeof(Node*), context));
    if (buckets) {
        memset(buckets, 0, bucketCount * sizeof(Node*));
        for (size_t i = 0; i < mnBucketCount; ++i) {
            for (Node* node = mpBuckets[i]; node;) {
                Node* next = node->mpNextInHash;
                Node*& bucket = buckets[reinterpret_cast<uintptr_t>(node->mpData) / kMinAlignment % bucketCount];
                node->mpNextInHash = bucket;
                bucket = node;
                node = next;
            }
        }
        if (mpBuckets && release) release(this, mpBuckets, mnBucketCount * sizeof(Node*), context);
        mpBuckets = buckets;
        mnBucketCount = bucketCount;
    }
    mbRehashing = false;
}

void NonLocalAllocator::HashRelease() {
    NodeFreeFunction release = mpBucketAllocate ? mpBucketFree : mpNodeFree;
    void* context = mpBucketAllocate ? mpBucketContext : mpNodeContext;
    if (mpBuckets && release) release(this, mpBuckets, mnBucketCount * sizeof(Node*), context);
    mpBuckets = nullptr;
    mnBucketCount = 0;
    mnElementCount = 0;
}

NonLocalAllocator::CoreHeader* NonLocalAllocator::FindCore(const void* address) const {
    const char* p = static_cast<const char*>(address);
    for (CoreHeader* core = mCoreListHead.mpNext; core != &mCoreListHead; core = core->mpNext) {
        const char* start = reinterpret_cast<const char*>(core);
        if (start <= p && p < start + core->mnSize) return core;
    }
    return nullptr;
}

}  // namespace Vy::Allocator
