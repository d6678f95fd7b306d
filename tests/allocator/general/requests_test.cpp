// Request paths of the general allocator: sizes and bins, reuse-cache and
// fast-bin reuse and cache clearing, reallocation in place and by moving, aligned and aggregate
// allocation, zeroed allocation, out-of-range requests, the malloc-failure
// function, high/low allocation, and the checks on pointers handed back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "allocator/general/default_allocator.h"
#include "allocator/platform/gvm_system.h"
#include "tests/allocator/general/testable_allocator.h"

namespace Vy::Allocator::test {
namespace {

size_t ChunkOf(const void* p) { return GetChunkSize(GetChunkPtrFromDataPtr(p)); }
size_t MallocChunkSize(size_t n) { return ChunkSizeForRequest(n + kMallocPadding); }

TEST(GeneralAllocatorSizes, RequestsGetTheChunkSizeOfTheirPaddedSize) {
    TestableAllocator heap;
    const size_t sizes[] = {0, 1, kMinChunkSize - kChunkHeaderSize - kMallocPadding,
                            kMinChunkSize - kChunkHeaderSize - kMallocPadding + 1, 60, 1000, kSmallBinLimit, 100000};
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        void* p = heap.Malloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, kMinAlignment));
        EXPECT_EQ(ChunkOf(p), MallocChunkSize(n));
        EXPECT_EQ(heap.GetUsableSize(p), ChunkOf(p) - kChunkHeaderSize);
        EXPECT_GE(heap.GetUsableSize(p), n);
        EXPECT_EQ(heap.GetBlockSize(p, false), ChunkOf(p));
        EXPECT_EQ(heap.GetBlockSize(p, true), heap.GetUsableSize(p));
    }
    EXPECT_EQ(MallocChunkSize(0), kMinChunkSize);
    heap.Walk();
}

TEST(GeneralAllocatorSizes, BinIndicesCoverEveryChunkSizeInOrder) {
    unsigned last = 0;
    for (size_t size = kMinChunkSize; size < (size_t(4) << 20); size += kMinAlignment) {
        const unsigned index = BinIndex(size);
        ASSERT_GE(index, last) << size;
        ASSERT_GE(index, 2u);
        ASSERT_LE(index, kBinCount - 2) << "the last bin is never indexed";
        if (SizeIsWithinSmallBinRange(size)) {
            ASSERT_EQ(index, size / kMinAlignment) << "small bins hold one size";
        }
        last = index;
    }
    EXPECT_EQ(BinIndex(kSmallBinLimit - kMinAlignment), kSmallBinCount - 1);
    EXPECT_EQ(BinIndex(kSmallBinLimit), kSmallBinCount);
    EXPECT_EQ(BinIndex(SIZE_MAX >> 2), kBinCount - 2);
}

TEST(GeneralAllocatorSizes, RequestsOutOfRangeFailWithError11) {
    TestableAllocator heap;
    void* block = heap.Malloc(100);
    std::memset(block, 7, 100);
    struct Case {
        const char* name;
        std::function<void*()> request;
    };
    const Case cases[] = {
        {"malloc wrapping when padded", [&] { return heap.Malloc(SIZE_MAX - 1); }},
        {"malloc at the limit", [&] { return heap.Malloc(kRequestLimit - kMallocPadding); }},
        {"calloc product overflow", [&] { return heap.Calloc(SIZE_MAX / 2, 3); }},
        {"aligned", [&] { return heap.MallocAligned(SIZE_MAX - 2, 64); }},
        {"realloc", [&] { return heap.Realloc(block, SIZE_MAX - 2); }},
        {"multiple", [&] { return static_cast<void*>(heap.MallocMultiple(2, SIZE_MAX / 2, nullptr)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heap.errors.clear();
        EXPECT_EQ(c.request(), nullptr);
        EXPECT_TRUE(heap.HasError(GeneralAllocator::kGAErrorRequestedSizeTooLarge));
    }
    for (int i = 0; i < 100; ++i) ASSERT_EQ(static_cast<unsigned char*>(block)[i], 7) << "failed realloc kept the block";
    heap.Walk();
}

TEST(GeneralAllocatorFastBins, FreedSmallBlockIsReusedWithoutMergingUntilClearCache) {
    TestableAllocator heap;
    const size_t n = 60;
    ASSERT_LE(MallocChunkSize(n), heap.MaxFastBinChunkSize());
    void* a = heap.Malloc(n);
    void* b = heap.Malloc(n);
    void* guard = heap.Malloc(200);
    heap.Free(a);
    heap.Free(b);
    EXPECT_TRUE(heap.ParkedChunksExist());
    auto walk = heap.Walk();
    EXPECT_EQ(walk.fastChunks, 2u) << "neighbouring parked chunks are not merged";
    EXPECT_EQ(heap.GetUsableSize(b), 0u) << "a parked chunk is not in use";
    EXPECT_EQ(heap.Malloc(n), b) << "last freed, first reused";
    heap.Free(b);

    heap.ClearCache();
    EXPECT_FALSE(heap.ParkedChunksExist());
    walk = heap.Walk();
    EXPECT_EQ(walk.fastChunks, 0u);
    EXPECT_EQ(walk.freeChunks, 2u) << "a and b merged into one chunk, beside the top";
    EXPECT_GE(heap.GetLargestFreeBlock(false), heap.TopSize());
    heap.Free(guard);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorFastBins, LargeRequestMergesTheFastBinsButKeepsTheReuseCache) {
    TestableAllocator heap;
    std::vector<void*> small;
    for (int i = 0; i < 64; ++i) small.push_back(heap.Malloc(40));
    void* fence = heap.Malloc(40);
    for (void* p : small) heap.Free(p);
    // The first frees fill the size's reuse cache, the rest go to a fast bin.
    EXPECT_EQ(heap.ReuseClassLength(MallocChunkSize(40)), kReuseClassDepth);
    EXPECT_TRUE(heap.FastChunksExist());
    // The merged run of the fast-bin chunks serves a large request from its start.
    const size_t large = 64 * MallocChunkSize(40) - 2 * kSmallBinLimit;
    void* p = heap.Malloc(large);
    EXPECT_EQ(p, small[kReuseClassDepth]);
    EXPECT_FALSE(heap.FastChunksExist());
    EXPECT_EQ(heap.ReuseClassLength(MallocChunkSize(40)), kReuseClassDepth) << "the reuse cache is kept";
    EXPECT_EQ(heap.Malloc(40), small[kReuseClassDepth - 1]) << "and serves its size, last freed first";
    heap.Walk();
    heap.Free(p);
    heap.Free(fence);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorReuseCache, KeepsAFewBlocksPerSizeBelowTheSmallBinLimit) {
    TestableAllocator heap;
    const size_t n = 600;  // beyond the fast bins, within the reuse cache
    const size_t chunkSize = MallocChunkSize(n);
    ASSERT_GT(chunkSize, heap.MaxFastBinChunkSize());
    ASSERT_LT(chunkSize, kSmallBinLimit);
    void* roomy = heap.Malloc(8000);  // freed below: a large free chunk in the bins
    heap.Malloc(16);
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < 2 * kReuseClassDepth; ++i) {
        blocks.push_back(heap.Malloc(n));
        heap.Malloc(16);  // keeps the blocks apart
    }
    heap.Free(roomy);
    for (void* p : blocks) heap.Free(p);
    EXPECT_EQ(heap.ReuseClassLength(chunkSize), kReuseClassDepth) << "the rest went to the bins";
    auto walk = heap.Walk();
    EXPECT_EQ(walk.fastChunks, kReuseClassDepth);
    EXPECT_EQ(heap.FindChunkInBins(GetChunkPtrFromDataPtr(blocks[0])), 1) << "parked";
    EXPECT_EQ(heap.FindChunkInBins(GetChunkPtrFromDataPtr(blocks.back())), 2) << "merged and binned";
    EXPECT_EQ(heap.GetUsableSize(blocks[0]), 0u) << "a parked block is not in use";

    // A large request served by a bin and a request of another size leave the parked blocks alone.
    void* large = heap.Malloc(5000);
    EXPECT_EQ(large, roomy);
    void* other = heap.Malloc(300);
    EXPECT_EQ(heap.ReuseClassLength(chunkSize), kReuseClassDepth);
    // The size's next requests take them back, last freed first.
    for (uint32_t i = kReuseClassDepth; i-- > 0;) EXPECT_EQ(heap.Malloc(n), blocks[i]);
    EXPECT_FALSE(heap.ParkedChunksExist());
    EXPECT_EQ(heap.CheckState(3), 0);

    // A large request that the top serves leaves them parked too: they are
    // merged only before the heap would grow (see the test below).
    for (uint32_t i = 0; i < kReuseClassDepth; ++i) heap.Free(blocks[i]);
    ASSERT_FALSE(heap.ReuseCacheEmpty());
    const size_t topBefore = heap.TopSize();
    void* huge = heap.Malloc(20000);
    EXPECT_EQ(huge, static_cast<void*>(reinterpret_cast<char*>(heap.Top()) - MallocChunkSize(20000) + kChunkHeaderSize));
    EXPECT_EQ(heap.TopSize(), topBefore - MallocChunkSize(20000));
    EXPECT_EQ(heap.ReuseClassLength(chunkSize), kReuseClassDepth);
    heap.Free(huge);
    heap.Free(large);
    heap.Free(other);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorReuseCache, AParkedChunkWithABrokenSizeIsReportedWhenHandedOut) {
    TestableAllocator heap;
    void* p = heap.Malloc(300);
    void* guard = heap.Malloc(16);
    heap.Free(p);
    Chunk* chunk = GetChunkPtrFromDataPtr(p);
    const size_t saved = chunk->mnSize;
    chunk->mnSize += kMinAlignment;
    EXPECT_EQ(heap.Malloc(300), p);
    ASSERT_EQ(heap.errors.size(), 1u);
    EXPECT_EQ(heap.errors[0].id, GeneralAllocator::kGAErrorCorruptedChunk);
    EXPECT_EQ(heap.errors[0].data, chunk);
    chunk->mnSize = saved & ~(kChunkFlagFastBin | kChunkFlagInternal);
    heap.errors.clear();
    heap.Free(p);
    heap.Free(guard);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

// Requests that the reuse cache serves still count towards automatic
// validation, which runs on the period's last call.
TEST(GeneralAllocatorReuseCache, CachedRequestsCountTowardsAutomaticValidation) {
    TestableAllocator heap;
    void* live = heap.Malloc(200);
    void* p = heap.Malloc(40);
    heap.Free(p);  // parked in the reuse cache
    ASSERT_FALSE(heap.ReuseCacheEmpty());
    Chunk* next = GetNextChunk(GetChunkPtrFromDataPtr(live));
    const size_t saved = next->mnPriorSize;
    next->mnPriorSize += kMinAlignment;  // a live chunk's successor that disagrees with it
    heap.SetAutoHeapValidation(3, 2);
    EXPECT_EQ(heap.Malloc(40), p) << "served from the cache";
    EXPECT_TRUE(heap.errors.empty()) << "first call of a period of two";
    heap.Free(p);
    EXPECT_TRUE(heap.HasError(GeneralAllocator::kGAErrorCorruptedChunk)) << "the free ends the period";
    next->mnPriorSize = saved;
    heap.SetAutoHeapValidation(0, 0);
    heap.errors.clear();
    heap.Free(live);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

// Parking switched off and on again while validation is on: requests still take the validating path.
TEST(GeneralAllocatorReuseCache, ParkingSwitchedBackOnKeepsRequestsValidated) {
    TestableAllocator heap;
    void* live = heap.Malloc(200);
    heap.SetAutoHeapValidation(3, 1);
    heap.SetOption(GeneralAllocator::kOptionMaxFastBinRequestSize, 0);
    heap.SetOption(GeneralAllocator::kOptionMaxFastBinRequestSize, kDefaultMaxFastBinRequestSize);
    ASSERT_TRUE(heap.errors.empty());
    Chunk* next = GetNextChunk(GetChunkPtrFromDataPtr(live));
    const size_t saved = next->mnPriorSize;
    next->mnPriorSize += kMinAlignment;
    void* p = heap.Malloc(40);
    EXPECT_TRUE(heap.HasError(GeneralAllocator::kGAErrorCorruptedChunk)) << "validated on the way in";
    next->mnPriorSize = saved;
    heap.SetAutoHeapValidation(0, 0);
    heap.errors.clear();
    heap.Free(p);
    heap.Free(live);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorReuseCache, SplitOffTailsMergeAtOnce) {
    TestableAllocator heap;
    char* p = static_cast<char*>(heap.Malloc(900));
    void* guard = heap.Malloc(16);
    // The freed tail of a shrink is not a caller's block: it joins its free neighbour.
    ASSERT_EQ(heap.Realloc(p, 100), p);
    EXPECT_TRUE(heap.ReuseCacheEmpty());
    // So are the leading gap and the trailing rest of an aligned request.
    void* aligned = heap.MallocAligned(200, 512);
    EXPECT_TRUE(IsAligned(aligned, 512));
    EXPECT_TRUE(heap.ReuseCacheEmpty());
    heap.Walk();
    heap.Free(aligned);
    heap.Free(p);
    heap.Free(guard);
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorReuseCache, ARequestThatFitsOnlyAfterMergingFlushesTheCache) {
    // One core, no system memory: the space exists only as parked chunks.
    TestableAllocator heap(nullptr, kCoreGranularity);
    heap.SetSystemAlloc(false);
    std::vector<void*> blocks;
    while (void* p = heap.Malloc(400)) blocks.push_back(p);
    ASSERT_GT(blocks.size(), 2 * size_t(kReuseClassDepth));
    heap.errors.clear();
    for (size_t i = 0; i < 2 * size_t(kReuseClassDepth); ++i) heap.Free(blocks[i]);
    ASSERT_TRUE(heap.ParkedChunksExist());
    // Only the merged run of all the freed blocks is large enough.
    const size_t large = (2 * kReuseClassDepth - 1) * MallocChunkSize(400);
    void* p = heap.Malloc(large);
    EXPECT_EQ(p, blocks[0]);
    EXPECT_FALSE(heap.ParkedChunksExist());
    heap.Walk();
    heap.Free(p);
    for (size_t i = 2 * size_t(kReuseClassDepth); i < blocks.size(); ++i) heap.Free(blocks[i]);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

// A derived heap whose unlocked forms count the requests they see.
class CountingHeap : public GeneralAllocator {
public:
    CountingHeap() : GeneralAllocator(nullptr, 0) { mnObjectSize = sizeof(CountingHeap); }
    using GeneralAllocator::ChooseDirectRequests;
    int mallocs = 0;
    int frees = 0;

protected:
    void* MallocInternal(size_t size, uint32_t flags) override {
        ++mallocs;
        return GeneralAllocator::MallocInternal(size, flags);
    }
    void FreeInternal(void* data) override {
        ++frees;
        GeneralAllocator::FreeInternal(data);
    }
};

// The reuse cache never skips a derived heap's overrides unasked: its every
// Malloc and Free reaches them, cached blocks included, until the heap
// chooses the direct paths of a plain heap.
TEST(GeneralAllocatorReuseCache, ADerivedHeapsUnlockedFormsSeeEveryRequestUnlessItChoosesTheDirectPaths) {
    CountingHeap heap;
    constexpr int kRounds = 3 * kReuseClassDepth;
    for (int i = 0; i < kRounds; ++i) heap.Free(heap.Malloc(40));
    EXPECT_EQ(heap.mallocs, kRounds);
    EXPECT_EQ(heap.frees, kRounds);
    heap.ChooseDirectRequests();
    for (int i = 0; i < kRounds; ++i) heap.Free(heap.Malloc(40));
    EXPECT_LT(heap.mallocs, 2 * kRounds) << "cached blocks are handed out directly";
    EXPECT_LT(heap.frees, 2 * kRounds) << "freed blocks are parked directly";
}

TEST(GeneralAllocatorRealloc, ShrinksInPlaceGrowsIntoTopAndMovesWhenBlocked) {
    TestableAllocator heap;
    unsigned char* p = static_cast<unsigned char*>(heap.Malloc(1000));
    for (int i = 0; i < 1000; ++i) p[i] = static_cast<unsigned char>(i);

    // Shrink: same block, the tail goes back to the heap.
    const size_t freeBefore = heap.Walk().freeBytes;
    EXPECT_EQ(heap.Realloc(p, 500), p);
    EXPECT_EQ(ChunkOf(p), ChunkSizeForRequest(500));
    EXPECT_GT(heap.Walk().freeBytes, freeBefore);

    // Grow: the block is followed by the top chunk, so it grows in place.
    EXPECT_EQ(heap.Realloc(p, 5000), p);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(p[i], static_cast<unsigned char>(i));

    // Blocked by a neighbour in use: the block moves and keeps its bytes.
    void* neighbour = heap.Malloc(16);
    unsigned char* q = static_cast<unsigned char*>(heap.Realloc(p, 20000));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(q[i], static_cast<unsigned char>(i));
    heap.Walk();

    // Null block: plain allocation.
    void* r = heap.Realloc(nullptr, 32);
    EXPECT_EQ(ChunkOf(r), MallocChunkSize(32));
    heap.Free(r);
    heap.Free(q);
    heap.Free(neighbour);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorRealloc, GrowsIntoAFreeNeighbour) {
    TestableAllocator heap;
    void* a = heap.Malloc(2000);
    void* b = heap.Malloc(2000);
    void* c = heap.Malloc(100);
    heap.Free(b);
    EXPECT_EQ(heap.Realloc(a, 3000), a);
    heap.Walk();
    heap.Free(a);
    heap.Free(c);
    heap.Walk();
}

TEST(GeneralAllocatorAligned, AlignedBlockGivesItsGapBack) {
    struct Case {
        size_t size, alignment, offset;
        size_t expectAlignment, expectOffset;
        bool error12;
    };
    const Case cases[] = {
        {100, 64, 0, 64, 0, false},
        {100, 4096, 0, 4096, 0, false},
        {100, 48, 0, 64, 0, true},                                      // not a power of two: rounded up
        {100, kMinAlignment, 4, kMinChunkSize, kMinAlignment, true},    // offset rounded to the alignment unit
        {100, 256, kMinAlignment * 3, 256, kMinAlignment * 3, false},
        {1, 8, 0, 8, 0, false},                                         // small alignments are plain requests
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.alignment << " " << c.offset);
        TestableAllocator heap;
        void* before = heap.Malloc(24);  // leaves the top unaligned
        char* p = static_cast<char*>(heap.MallocAligned(c.size, c.alignment, c.offset));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p + c.expectOffset, c.expectAlignment));
        EXPECT_EQ(heap.HasError(GeneralAllocator::kGAErrorRequestedAlignmentInvalid), c.error12);
        EXPECT_EQ(heap.GetUsableSize(p) >= c.size, true);
        const auto walk = heap.Walk();
        // Only the two requests stay in use: the gap and the tail went back.
        EXPECT_EQ(walk.inUseChunks, 2u);
        EXPECT_LE(walk.inUseBytes, MallocChunkSize(24) + ChunkSizeForRequest(c.size) + kMinChunkSize);
        heap.Free(p);
        heap.Free(before);
        heap.ClearCache();
        EXPECT_EQ(heap.Walk().freeChunks, 1u) << "everything merged back into the top";
    }
}

TEST(GeneralAllocatorAligned, ExactFitTakesAnAlignedFreeChunkOfTheRightSize) {
    TestableAllocator heap;
    // Chunks of this size step through every 16-byte phase of a 256-byte line.
    const size_t chunk = 2032;
    const size_t needed = ChunkSizeForRequest(RequestSizeForChunk(chunk) + kMallocPadding);
    ASSERT_EQ(needed, chunk);
    std::vector<void*> blocks;
    void* aligned = nullptr;
    for (int i = 0; i < 40 && !aligned; ++i) {
        blocks.push_back(heap.Malloc(RequestSizeForChunk(chunk)));
        if (i > 0 && IsAligned(blocks[size_t(i) - 1], 256)) aligned = blocks[size_t(i) - 1];
    }
    ASSERT_NE(aligned, nullptr);
    heap.Free(aligned);
    void* b = heap.MallocAligned(chunk - kChunkHeaderSize, 256, 0, kAllocationFlagExactFit);
    EXPECT_EQ(b, aligned);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorAligned, MappedRegionBlocksAreAlignedInsideTheirRegion) {
    TestableAllocator heap;
    const uint32_t count = heap.MMapCount();
    void* p = heap.MallocAligned(kDefaultMMapThreshold, 65536, 0, kAllocationFlagMMap);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p, 65536));
    EXPECT_EQ(heap.MMapCount(), count + 1);
    std::memset(p, 3, kDefaultMMapThreshold);
    heap.Walk();
    heap.Free(p);
    EXPECT_EQ(heap.MMapCount(), count);
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorCalloc, ZeroesReusedMemory) {
    TestableAllocator heap;
    void* dirty = heap.Malloc(300);
    std::memset(dirty, 0xFF, 300);
    void* guard = heap.Malloc(16);
    heap.Free(dirty);
    unsigned char* p = static_cast<unsigned char*>(heap.Calloc(30, 10));
    EXPECT_EQ(p, dirty);
    for (size_t i = 0; i < heap.GetUsableSize(p); ++i) ASSERT_EQ(p[i], 0) << i;
    heap.Free(p);
    heap.Free(guard);
}

TEST(GeneralAllocatorMultiple, AggregateIsCutIntoBlocksFollowedByTheArray) {
    TestableAllocator heap;
    void** blocks = heap.MallocMultiple(3, size_t(24), nullptr);
    ASSERT_NE(blocks, nullptr);
    const size_t step = ChunkSizeForRequest(24);
    EXPECT_EQ(static_cast<char*>(blocks[1]) - static_cast<char*>(blocks[0]), ptrdiff_t(step));
    EXPECT_EQ(static_cast<char*>(blocks[2]) - static_cast<char*>(blocks[1]), ptrdiff_t(step));
    EXPECT_EQ(reinterpret_cast<char*>(blocks) - static_cast<char*>(blocks[2]), ptrdiff_t(step)) << "array chunk follows";
    EXPECT_EQ(heap.Walk().inUseChunks, 4u);

    const size_t sizes[] = {10, 500, 3000};
    void* array[3];
    EXPECT_EQ(heap.MallocMultiple(3, sizes, array), array);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(heap.GetUsableSize(array[i]), sizes[i]);
        std::memset(array[i], i, sizes[i]);
    }
    EXPECT_EQ(heap.MallocMultiple(0, sizes, array), array);
    heap.Walk();
    for (void* p : array) heap.Free(p);
    for (int i = 0; i < 3; ++i) heap.Free(blocks[i]);
    heap.Free(blocks);
    heap.ClearCache();
    EXPECT_EQ(heap.Walk().inUseChunks, 0u);
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorFree, PointersThatAreNotLiveBlocksAreRefusedWithoutDamage) {
    TestableAllocator heap;
    void* small = heap.Malloc(40);
    void* medium = heap.Malloc(600);   // small-bin size
    void* large = heap.Malloc(5000);
    void* guard = heap.Malloc(16);
    std::vector<void*> more;
    for (uint32_t i = 0; i < kReuseClassDepth; ++i) more.push_back(heap.Malloc(40));
    void* fast = more.back();
    std::memset(large, 0, 5000);
    heap.SetOption(GeneralAllocator::kOptionMaxFastBinRequestSize, 0);  // parks nothing for now
    heap.Free(medium);                                                   // merged at once
    heap.SetOption(GeneralAllocator::kOptionMaxFastBinRequestSize, kDefaultMaxFastBinRequestSize);
    heap.Free(small);  // parked in the reuse cache
    for (void* p : more) heap.Free(p);  // fill the cache; the last goes to a fast bin
    ASSERT_TRUE(heap.FastChunksExist());
    ASSERT_EQ(heap.FindChunkInBins(GetChunkPtrFromDataPtr(medium)), 2);
    alignas(16) char onStack[64] = {};
    struct Case {
        const char* name;
        void* pointer;
        int32_t error;
    };
    const Case cases[] = {
        {"double free of a block in the reuse cache", small, GeneralAllocator::kGAErrorBadUserPointer},
        {"double free of a parked fast-bin block", fast, GeneralAllocator::kGAErrorBadUserPointer},
        {"double free of a merged block", medium, GeneralAllocator::kGAErrorBadUserPointer},
        {"pointer into the middle of a block", static_cast<char*>(large) + 1024, GeneralAllocator::kGAErrorBadUserPointer},
        {"misaligned pointer", static_cast<char*>(large) + 8, GeneralAllocator::kGAErrorBadUserPointer},
        {"stack memory", onStack + kChunkHeaderSize, GeneralAllocator::kGAErrorBadUserPointer},
        {"pointer inside the allocator object", reinterpret_cast<char*>(&heap) + sizeof(GeneralAllocator) - 8,
         GeneralAllocator::kGAErrorChunkOutsideHeap},
        {"pointer inside a derived object's own members", &heap.errors, GeneralAllocator::kGAErrorChunkOutsideHeap},
    };
    const auto before = heap.Walk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heap.errors.clear();
        heap.Free(c.pointer);
        ASSERT_EQ(heap.errors.size(), 1u);
        EXPECT_EQ(heap.errors[0].id, c.error);
        const auto after = heap.Walk();
        EXPECT_EQ(after.inUseBytes, before.inUseBytes);
        EXPECT_EQ(after.freeBytes, before.freeBytes);
    }
    heap.errors.clear();
    EXPECT_EQ(heap.Realloc(static_cast<char*>(large) + 1024, 10), nullptr);
    EXPECT_TRUE(heap.HasError(GeneralAllocator::kGAErrorBadUserPointer));
    heap.errors.clear();
    heap.Free(nullptr);
    heap.Free(large);
    heap.Free(guard);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

// Free decides ownership by the core whose chunk range holds the block: the
// newest core is looked at first, so a block of an older core must still be
// found, and a block of another heap, a core's own header or a size word that
// reaches past the core's fences must be refused without touching anything.
TEST(GeneralAllocatorFree, OwnershipIsDecidedByTheCoreWhoseChunksHoldTheBlock) {
    constexpr size_t kOlderSize = 64 * 1024;
    constexpr size_t kNewerSize = 256 * 1024;
    alignas(65536) static unsigned char olderCore[kOlderSize];
    alignas(65536) static unsigned char newerCore[kNewerSize];
    TestableAllocator heap(olderCore, kOlderSize, false, false);
    void* older = heap.Malloc(100);
    ASSERT_TRUE(heap.AddCore(newerCore, kNewerSize));
    // Too large for what is left of the older core.
    void* newer = heap.Malloc(80 * 1024);
    void* victim = heap.Malloc(90 * 1024);
    auto inside = [](const void* p, const unsigned char* core) {
        return p >= core && p < core + (core == olderCore ? kOlderSize : kNewerSize);
    };
    ASSERT_TRUE(inside(older, olderCore));
    ASSERT_TRUE(inside(newer, newerCore) && inside(victim, newerCore));

    TestableAllocator other;
    void* foreign = other.Malloc(100);
    Chunk* victimChunk = GetChunkPtrFromDataPtr(victim);
    const size_t victimSizeWord = victimChunk->mnSize;
    struct Case {
        const char* name;
        void* pointer;
        size_t victimSizeWord;  // written into the victim's size word before the free
    };
    const Case refused[] = {
        {"a live block of another heap", foreign, victimSizeWord},
        {"the header of a core", newerCore + kChunkHeaderSize, victimSizeWord},
        {"a size word reaching past the core", victim, (size_t(1) << 40) | kChunkFlagPrevInUse},
        {"a size word reaching one chunk past the fences", victim,
         size_t(reinterpret_cast<char*>(TestableAllocator::FenceOf(heap.Cores()[1])) -
                reinterpret_cast<char*>(victimChunk) + 2 * kFenceChunkSize) |
             kChunkFlagPrevInUse},
    };
    const auto before = heap.Walk();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        heap.errors.clear();
        victimChunk->mnSize = c.victimSizeWord;
        heap.Free(c.pointer);
        victimChunk->mnSize = victimSizeWord;
        ASSERT_EQ(heap.errors.size(), 1u);
        EXPECT_EQ(heap.errors[0].id, GeneralAllocator::kGAErrorBadUserPointer);
        const auto after = heap.Walk();
        EXPECT_EQ(after.inUseBytes, before.inUseBytes);
        EXPECT_EQ(after.freeBytes, before.freeBytes);
    }
    EXPECT_TRUE(other.errors.empty());
    heap.errors.clear();
    heap.Free(older);  // past the newer core in the walk
    heap.Free(newer);
    heap.Free(victim);
    other.Free(foreign);
    heap.ClearCache();
    EXPECT_EQ(heap.Walk().inUseChunks, 0u);
    EXPECT_TRUE(heap.errors.empty());
    EXPECT_TRUE(other.errors.empty());
}

struct FailureState {
    int calls = 0;
    bool addCore = false;
    size_t lastSize = 0, lastSuggested = 0;
    void* core = nullptr;
};

bool OnMallocFailure(GeneralAllocator* allocator, size_t size, size_t suggested, void* context) {
    auto* state = static_cast<FailureState*>(context);
    ++state->calls;
    state->lastSize = size;
    state->lastSuggested = suggested;
    if (state->addCore) {
        // The heap lock is fully released here: another thread can take it.
        bool otherThreadGotIn = false;
        std::thread other([&] { otherThreadGotIn = allocator->GetLargestFreeBlock(false) == 0; });
        other.join();
        EXPECT_TRUE(otherThreadGotIn);
        state->core = GVMMapMemory(1 << 20);
        allocator->AddCore(state->core, 1 << 20, false, false);
        state->addCore = false;
    }
    return true;
}

TEST(GeneralAllocatorFailure, FailureFunctionRunsUnlockedMayAddACoreAndHasARetryLimit) {
    TestableAllocator heap;
    heap.SetSystemAlloc(false);
    FailureState state;
    heap.SetMallocFailureFunction(&OnMallocFailure, &state);

    state.addCore = true;
    void* p = nullptr;
    {
        ScopedMutexLock outer(heap.Mutex());  // held by the caller as well
        p = heap.Malloc(1000);
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(state.calls, 1);
    EXPECT_EQ(state.lastSize, 1000 + kMallocPadding);
    EXPECT_EQ(state.lastSuggested, state.lastSize + 64);

    state.calls = 0;
    heap.SetMaxMallocFailureCount(5);
    EXPECT_EQ(heap.Malloc(4 << 20), nullptr);
    EXPECT_EQ(state.calls, 4);
    heap.Free(p);
    heap.Shutdown();
    GVMReleaseMemory(state.core, 1 << 20);
}

TEST(GeneralAllocatorHighLow, HighRequestsComeFromAboveTheMiddleOfTheTop) {
    TestableAllocator heap;
    heap.Free(heap.Malloc(16));  // a core exists
    heap.EnableHighAllocation(true);
    char* fence = heap.HighFence();
    ASSERT_NE(fence, nullptr);
    EXPECT_EQ(fence, reinterpret_cast<char*>(heap.Top()) + heap.TopSize() / 2);
    char* high = static_cast<char*>(heap.Malloc(1000, kAllocationFlagHigh));
    char* low = static_cast<char*>(heap.Malloc(1000));
    ASSERT_TRUE(high && low);
    EXPECT_GE(high, fence);
    EXPECT_LT(low, fence);
    heap.Walk();
    // A free chunk in the low half is left for normal requests.
    void* guard = heap.Malloc(16);
    heap.Free(low);
    char* high2 = static_cast<char*>(heap.Malloc(1000, kAllocationFlagHigh));
    EXPECT_NE(high2, low);
    EXPECT_GE(high2, heap.HighFence());
    EXPECT_EQ(heap.Malloc(1000), low);
    heap.Walk();
    heap.Free(high2);
    heap.Free(guard);
    heap.Free(high);
    heap.Free(low);
    heap.EnableHighAllocation(false);
    EXPECT_EQ(heap.HighFence(), nullptr);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorLifecycle, DefaultAllocatorAndTypeIds) {
    TestableAllocator heap;
    EXPECT_EQ(heap.AsInterface(GeneralAllocator::kTypeIdGeneralAllocator), &heap);
    EXPECT_EQ(heap.AsInterface(0), nullptr);
    SetDefaultGeneralAllocator(&heap);
    EXPECT_EQ(gpDefaultGeneralAllocator, &heap);
    EXPECT_EQ(gpDefaultGeneralAllocatorDebug, nullptr);
    SetDefaultGeneralAllocator(nullptr);
    EXPECT_EQ(gpDefaultGeneralAllocator, nullptr);
}

TEST(GeneralAllocatorLifecycle, ShutdownThenInitGivesAWorkingHeap) {
    TestableAllocator heap;
    for (int i = 0; i < 100; ++i) heap.Malloc(size_t(i) * 37);
    heap.Shutdown();
    EXPECT_TRUE(heap.Cores().empty());
    EXPECT_FALSE(heap.HasTop());
    ASSERT_TRUE(heap.Init());
    void* p = heap.Malloc(100);
    ASSERT_NE(p, nullptr);
    heap.Free(p);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

// One thread's share of the concurrent tests: allocations of many sizes, a
// third of them freed on the way, the rest at the end.
void RunThreadRequests(TestableAllocator& heap, int t) {
    std::vector<unsigned char*> mine;
    for (int i = 0; i < 4000; ++i) {
        const size_t n = size_t((i * 7919 + t * 131) % 3000) + 1;
        auto* p = static_cast<unsigned char*>(heap.Malloc(n));
        ASSERT_NE(p, nullptr);
        p[0] = static_cast<unsigned char>(t);
        p[n - 1] = static_cast<unsigned char>(t);
        mine.push_back(p);
        if (i % 3 == 0) {
            unsigned char* q = mine[size_t(i) / 2];
            if (q) {
                ASSERT_EQ(q[0], static_cast<unsigned char>(t));
                heap.Free(q);
                mine[size_t(i) / 2] = nullptr;
            }
        }
    }
    for (unsigned char* p : mine) heap.Free(p);
}

TEST(GeneralAllocatorThreads, ConcurrentRequestsKeepTheHeapConsistent) {
    TestableAllocator heap;
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&heap, t] { RunThreadRequests(heap, t); });
    for (auto& thread : threads) thread.join();
    heap.ClearCache();
    EXPECT_EQ(heap.Walk().inUseChunks, 0u);
    EXPECT_TRUE(heap.errors.empty());
}

// The heap's lock favours the thread that used it first; that thread keeps
// working while others arrive, and a bad free from a late thread is still
// reported (and changes nothing).
// Malloc and Free leave their common path at many points, each finishing the
// request elsewhere: every way out must release the lock exactly once, with
// the heap locked or unlocked. Each case gets a fresh heap, so that this
// thread still holds its bias when the request runs.
struct RequestPathHeap {
    explicit RequestPathHeap(bool threadSafe) {
        if (!threadSafe) heap.SetOption(GeneralAllocator::kOptionEnableThreadSafety, 0);
        guard = heap.Malloc(16);
        cached = heap.Malloc(300);
        misfit = heap.Malloc(200);
        big = heap.Malloc(5000);
        heap.Free(misfit);  // parked
        heap.Free(heap.Malloc(16));
    }
    TestableAllocator heap;
    void* guard;
    void* cached;
    void* misfit;
    void* big;
    std::vector<void*> blocks;
};

TEST(GeneralAllocatorThreads, EveryRequestPathReleasesTheLock) {
    struct Case {
        const char* name;
        void (*request)(RequestPathHeap& h);
        bool reports;
    };
    const Case cases[] = {
        {"a block into the reuse cache", [](RequestPathHeap& h) { h.heap.Free(h.cached); }, false},
        {"a block from the reuse cache", [](RequestPathHeap& h) { h.blocks.push_back(h.heap.Malloc(200)); }, false},
        {"a size the cache has none of", [](RequestPathHeap& h) { h.blocks.push_back(h.heap.Malloc(40)); }, false},
        {"a size above the cache", [](RequestPathHeap& h) { h.blocks.push_back(h.heap.Malloc(3000)); }, false},
        {"a request with flags", [](RequestPathHeap& h) { h.blocks.push_back(h.heap.Malloc(40, kAllocationFlagHigh)); },
         false},
        {"a request out of range", [](RequestPathHeap& h) { EXPECT_EQ(h.heap.Malloc(kRequestLimit), nullptr); }, true},
        {"a parked block with a broken size",
         [](RequestPathHeap& h) {
             Chunk* chunk = GetChunkPtrFromDataPtr(h.misfit);
             const size_t sizeWord = chunk->mnSize;
             chunk->mnSize += kMinAlignment;
             h.blocks.push_back(h.heap.Malloc(200));
             chunk->mnSize = sizeWord & ~(kChunkFlagFastBin | kChunkFlagInternal);
         },
         true},
        {"a block into the bins", [](RequestPathHeap& h) { h.heap.Free(h.big); }, false},
        {"a null pointer", [](RequestPathHeap& h) { h.heap.Free(nullptr); }, false},
        {"a pointer into the middle of a block",
         [](RequestPathHeap& h) { h.heap.Free(static_cast<char*>(h.guard) + 16); }, true},
    };
    for (const bool threadSafe : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (threadSafe ? "" : ", heap without a lock"));
            RequestPathHeap h(threadSafe);
            ASSERT_TRUE(h.heap.errors.empty());
            c.request(h);
            EXPECT_EQ(!h.heap.errors.empty(), c.reports);
            GVMMutex* mutex = h.heap.Mutex();
            ASSERT_EQ(mutex ? GVMMutexGetLockCount(mutex) : 0, 0);
            std::thread other([&h] { h.heap.Free(h.heap.Malloc(16)); });
            other.join();
            h.heap.errors.clear();
            for (void* p : h.blocks) h.heap.Free(p);
            if (c.request != cases[0].request) h.heap.Free(h.cached);
            if (c.request != cases[7].request) h.heap.Free(h.big);
            h.heap.Free(h.guard);
            h.heap.ClearCache();
            EXPECT_EQ(h.heap.Walk().inUseChunks, 0u);
            EXPECT_TRUE(h.heap.errors.empty());
        }
    }
}

TEST(GeneralAllocatorThreads, FirstUserKeepsWorkingWhileOtherThreadsArrive) {
    TestableAllocator heap;
    heap.Free(heap.Malloc(64));  // this thread is the heap's first user
    char* held = static_cast<char*>(heap.Malloc(4096));  // live throughout
    ASSERT_NE(held, nullptr);
    std::memset(held, 0x5A, 4096);
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 1; t <= 3; ++t) {
        threads.emplace_back([&heap, &started, held, t] {
            started.fetch_add(1);
            if (t == 2) heap.Free(held + 1024);  // the middle of a live block
            RunThreadRequests(heap, t);
        });
        RunThreadRequests(heap, 10 + t);
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(started.load(), 3);
    for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(held[i], 0x5A) << i;
    heap.Free(held);
    heap.ClearCache();
    EXPECT_EQ(heap.Walk().inUseChunks, 0u);
    ASSERT_EQ(heap.errors.size(), 1u);
    EXPECT_TRUE(heap.HasError(GeneralAllocator::kGAErrorBadUserPointer));
    EXPECT_TRUE(heap.ValidateHeap(3));
}

}  // namespace
}  // namespace Vy::Allocator::test
