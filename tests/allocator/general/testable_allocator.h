// A GeneralAllocator that exposes its heap state to the tests, records the
// errors it reports, and walks its heap to check every structural invariant.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "allocator/general/general_allocator.h"

namespace Vy::Allocator::test {

// Record fills one of these from the failure info, so a test can look at a report after the
// failing call has returned. The expression is copied into a string, but data stays a bare pointer
// and may refer to a block freed since.
struct ReportedError {
    int32_t id;
    std::string expression;
    const void* data;
};

class TestableAllocator : public GeneralAllocator {
public:
    using GeneralAllocator::CoreBlock;
    using GeneralAllocator::CheckState;
    using GeneralAllocator::DescribeChunk;
    using GeneralAllocator::FindChunkInBins;

    // The base starts with no core, and Init runs only after the request paths and the error
    // callback are set. A size alone is enough to reach Init: MixedHeap passes a null core and 1
    // << 20. With both defaults Init is not called here at all.
    TestableAllocator(void* core = nullptr, size_t coreSize = 0, bool shouldFree = true, bool shouldTrim = true,
                      CoreFreeFunction coreFreeFunction = nullptr, void* context = nullptr)
        : GeneralAllocator(nullptr, 0) {
        mnObjectSize = sizeof(TestableAllocator);
        // It overrides none of the unlocked forms: its Malloc and Free take
        // the direct paths of a plain heap, which the cases check.
        ChooseDirectRequests();
        // The object itself is the callback context, which is how the static Record finds the
        // error list. It must come before Init so that errors reported while the first core is set
        // up are recorded too.
        SetAssertionFailureFunction(&Record, this);
        if (core || coreSize) Init(core, coreSize, shouldFree, shouldTrim, coreFreeFunction, context);
    }

    // Grows in the order of the reports. Nothing in this class empties it, so a test that provokes
    // several errors clears it between steps; otherwise HasError still finds the older ones.
    std::vector<ReportedError> errors;
    bool HasError(int32_t id) const {
        for (const ReportedError& e : errors)
            if (e.id == id) return true;
        return false;
    }

    // State.
    Chunk* Top() const { return mpTopChunk; }
    // A missing top is expressed by the GetNoTopChunk() marker, which ReplaceTopChunk stores in
    // the pointer. Ask this before treating Top() as a real chunk, as Walk does.
    bool HasTop() const { return HasTopChunk(); }
    size_t TopSize() const { return GetChunkSize(mpTopChunk); }
    uint32_t MMapCount() const { return mnMMapCount; }
    size_t MMapTotal() const { return mnMMapMallocTotal; }
    size_t MaxFastBinChunkSize() const { return GetMaxFastBinChunkSize(); }
    bool FastChunksExist() const { return GetFastBinChunksExist(); }
    bool ParkedChunksExist() const { return GeneralAllocator::ParkedChunksExist(); }
    // The mask holds one bit per class, set exactly while the list of that class has chunks (Walk
    // checks this), so zero means that every class is empty.
    bool ReuseCacheEmpty() const { return mnReuseClassMask == 0; }
    // Takes a chunk size, not a requested size. The class index is used without a range check, so
    // the size must be one that the reuse cache covers.
    size_t ReuseClassLength(size_t chunkSize) const { return mnReuseClassCount[ReuseClassIndex(chunkSize)]; }
    char* HighFence() const { return mpHighFence; }
    // The cores form a ring through the sentinel mHeadCoreBlock, so a heap without cores gives an
    // empty vector. No lock is taken here; Walk calls it with the mutex held.
    std::vector<CoreBlock*> Cores() const {
        std::vector<CoreBlock*> cores;
        for (CoreBlock* b = mHeadCoreBlock.mpPrevCoreBlock; b != &mHeadCoreBlock; b = b->mpPrevCoreBlock)
            cores.push_back(b);
        return cores;  // oldest first
    }
    static Chunk* FenceOf(const CoreBlock* block) { return GetFenceChunk(block); }
    size_t PageSize() const { return mnPageSize; }
    GVMMutex* Mutex() const { return mpMutex; }
    size_t NewCoreSize() const { return mnNewCoreSize; }
    size_t CoreIncrementSize() const { return mnCoreIncrementSize; }
    size_t TrimThreshold() const { return mnTrimThreshold; }
    size_t TopPad() const { return mnTopPad; }
    size_t MMapThreshold() const { return mnMMapThreshold; }
    uint32_t MMapMaxAllowed() const { return mnMMapMaxAllowed; }
    bool MMapTopDown() const { return mbMMapTopDown; }
    bool SystemAllocEnabled() const { return mbSystemAllocEnabled; }
    bool TraceInternalMemory() const { return mbTraceInternalMemory; }
    uint32_t MaxMallocFailureCount() const { return mnMaxMallocFailureCount; }
    Chunk* FastBinHead(unsigned i) const { return mpFastBinArray[i]; }
    // Bin i has bit i % 32 of word i / 32: bin 37 is bit 5 of word 1. The pointer is writable so
    // that a test can clear a bit.
    uint32_t* BinBitmap() { return mBinBitmap; }
    // The array element is the sentinel of a circular list: the bin is empty when mpNextChunk
    // points back to the address returned here.
    Chunk* Bin(unsigned i) { return &mBinArray[i]; }

    // Files the top chunk in the unsorted bin and picks a new top among the free chunks.
    void ReplaceTopChunk() {
        ScopedMutexLock lock(mpMutex);
        // The old top has to be linked while mpTopChunk still names it. With the marker stored
        // first, the marker would be filed and the chunk lost from every list.
        LinkChunkToUnsortedBin(mpTopChunk);
        mpTopChunk = GetNoTopChunk();
        FindNewTopChunk();
    }

    // Knobs that later options set; the tests reach them directly.
    void EnableHighAllocation(bool on) { SetHighAllocation(on); }
    // Like the setters below, this writes the field without the mutex and without going through
    // SetOption, so a test can choose values directly.
    void SetSystemAlloc(bool on) { mbSystemAllocEnabled = on; }
    void SetMMapThreshold(size_t n) { mnMMapThreshold = n; }
    void SetNewCoreSize(size_t n) { mnNewCoreSize = n; }
    void SetCoreIncrementSize(size_t n) { mnCoreIncrementSize = n; }
    void SetTrimThreshold(size_t n) { mnTrimThreshold = n; }
    void SetMaxMallocFailureCount(uint32_t n) { mnMaxMallocFailureCount = n; }

    struct WalkResult {
        // Map regions add to inUseChunks but not to inUseBytes, which sums chunks inside cores
        // only.
        size_t inUseChunks = 0, inUseBytes = 0;
        size_t freeChunks = 0, freeBytes = 0;  // fast-bin chunks count as free
        size_t fastChunks = 0;  // parked in a fast bin or the reuse cache
        std::set<const void*> inUseData;  // data pointers of in-use chunks, map regions included
    };

    // Walks every core, bin and list; fails the current test on any broken invariant.
    WalkResult Walk() {
        ScopedMutexLock lock(mpMutex);
        WalkResult r;
        // The pass over the cores collects what is physically there; the passes over the lists
        // then check membership in these sets and compare totals. This catches both a listed chunk
        // that is not free and a free chunk that no list holds.
        std::set<const Chunk*> freeInCores, fastChunks;
        for (CoreBlock* block : Cores()) {
            Chunk* fence = GetFenceChunk(block);
            Chunk* c = block->mpFirstChunk;
            EXPECT_TRUE(IsAligned(c, kMinAlignment));
            EXPECT_TRUE(GetPrevChunkIsInUse(c)) << "the first chunk has no predecessor";
            bool prevFree = false;
            while (c < fence) {
                const size_t size = GetChunkSize(c);
                if (size < kMinChunkSize || size % kMinAlignment != 0) {
                    ADD_FAILURE() << "bad chunk size " << size << " at " << c;
                    // The next chunk is found by adding the size, so a bad size leaves nowhere to
                    // go, and a zero would loop forever. The result is partial from here on.
                    return r;
                }
                Chunk* next = GetChunkAtOffset(c, size);
                EXPECT_LE(next, fence);
                EXPECT_EQ(next->mnPriorSize, size) << "footer of " << c;
                EXPECT_FALSE(GetChunkIsMMapped(c));
                // A chunk's in-use state is stored in its successor's flags, which is why the last
                // chunk needs the fence behind it.
                const bool inUseBit = GetPrevChunkIsInUse(next);
                EXPECT_EQ(GetPrevChunkIsInUse(c), !prevFree) << "previous-in-use bit of " << c;
                if (GetChunkIsFastBin(c)) {
                    EXPECT_TRUE(inUseBit) << "fast-bin chunks stay marked in use";
                    fastChunks.insert(c);
                    ++r.fastChunks;
                    ++r.freeChunks;
                    r.freeBytes += size;
                    // A parked chunk looks in use to its neighbours. It is not merged, so it may
                    // lie beside a free chunk or another parked one.
                    prevFree = false;
                } else if (inUseBit) {
                    ++r.inUseChunks;
                    r.inUseBytes += size;
                    r.inUseData.insert(GetDataPtrFromChunkPtr(c));
                    prevFree = false;
                } else {
                    EXPECT_FALSE(prevFree) << "two free chunks side by side at " << c;
                    freeInCores.insert(c);
                    ++r.freeChunks;
                    r.freeBytes += size;
                    prevFree = true;
                }
                c = next;
            }
            EXPECT_EQ(c, fence) << "chunks must end at the fence";
            // Two fence chunks end a core. The first carries the in-use state of the last real
            // chunk; the second marks the first as in use.
            EXPECT_EQ(GetChunkSize(fence), kFenceChunkSize);
            EXPECT_EQ(GetPrevChunkIsInUse(fence), !prevFree);
            Chunk* second = GetChunkAtOffset(fence, kFenceChunkSize);
            EXPECT_EQ(second->mnSize, kFenceChunkSize | kChunkFlagPrevInUse);
        }
        // Every free chunk is in exactly one bin, or is the top.
        std::set<const Chunk*> binned;
        for (unsigned i = 1; i < kBinCount; ++i) {
            const Chunk* bin = &mBinArray[i];
            size_t lastSize = SIZE_MAX;
            for (const Chunk* c = bin->mpNextChunk; c != bin; c = c->mpNextChunk) {
                EXPECT_EQ(c->mpNextChunk->mpPrevChunk, c);
                EXPECT_TRUE(binned.insert(c).second) << "chunk in two bins";
                EXPECT_TRUE(freeInCores.count(c)) << "binned chunk is not free: " << c;
                const size_t size = GetChunkSize(c);
                if (i != kUnsortedBin) {
                    EXPECT_EQ(BinIndex(size), i);
                    EXPECT_TRUE(mBinBitmap[i / 32] & (1u << (i % 32))) << "bitmap bit of bin " << i;
                    if (!SizeIsWithinSmallBinRange(size)) {
                        // Large bins run from the largest chunk to the smallest, equal sizes
                        // allowed. SIZE_MAX lets the first chunk pass. The unsorted bin is exempt
                        // from the index, bitmap and order checks.
                        EXPECT_LE(size, lastSize) << "large bin order";
                    }
                    lastSize = size;
                }
            }
        }
        if (HasTopChunk()) {
            EXPECT_TRUE(freeInCores.count(mpTopChunk)) << "the top chunk is free";
            binned.insert(mpTopChunk);
        }
        EXPECT_EQ(binned.size(), freeInCores.size()) << "free chunks outside any bin";
        size_t fastListed = 0;
        for (unsigned i = 0; i < kFastBinCount; ++i)
            for (const Chunk* c = mpFastBinArray[i]; c; c = c->mpNextChunk) {
                EXPECT_EQ(FastBinIndex(GetChunkSize(c)), i);
                EXPECT_TRUE(fastChunks.count(c));
                ++fastListed;
            }
        for (unsigned i = 0; i < kReuseClassCount; ++i) {
            size_t length = 0;
            for (const Chunk* c = mpReuseClassArray[i]; c; c = c->mpNextChunk) {
                EXPECT_EQ(ReuseClassIndex(GetChunkSize(c)), i);
                EXPECT_TRUE(fastChunks.count(c));
                ++fastListed;
                ++length;
            }
            EXPECT_EQ(length, mnReuseClassCount[i]);
            EXPECT_LE(length, kReuseClassDepth);
            EXPECT_EQ((mnReuseClassMask >> i) & 1, length != 0);
        }
        EXPECT_EQ(fastListed, fastChunks.size());
        // Map regions.
        size_t regions = 0, regionBytes = 0;
        for (const Chunk* t = mHeadMMapChunk.mpNextChunk; t != &mHeadMMapChunk; t = t->mpNextChunk) {
            // The region list links the trailers, not the chunks. A trailer's mnPriorSize is the
            // distance back to its chunk's header.
            const Chunk* c = reinterpret_cast<const Chunk*>(reinterpret_cast<const char*>(t) - t->mnPriorSize);
            EXPECT_TRUE(GetChunkIsMMapped(c));
            ++regions;
            // A region's share of the mapped total is the chunk, its trailer and the mnPriorSize
            // of the chunk, which here does not describe a neighbouring chunk as it does inside a
            // core.
            regionBytes += c->mnPriorSize + GetChunkSize(c) + kMMapTrailerSize;
            ++r.inUseChunks;
            r.inUseData.insert(GetDataPtrFromChunkPtr(c));
        }
        EXPECT_EQ(regions, mnMMapCount);
        EXPECT_EQ(regionBytes, mnMMapMallocTotal);
        return r;
    }

private:
    static void Record(const AssertionFailureInfo* info, void* context) {
        // Set ZQ_PRINT_ERRORS to see every reported error while debugging a test.
        if (getenv("ZQ_PRINT_ERRORS")) fprintf(stderr, "error %d %s\n", info->mnErrorId, info->mpExpression);
        // The context must be the TestableAllocator given to SetAssertionFailureFunction, and
        // mpExpression must not be null, since a string is built from it.
        static_cast<TestableAllocator*>(context)->errors.push_back({info->mnErrorId, info->mpExpression, info->mpData});
    }
};

}  // namespace Vy::Allocator::test
