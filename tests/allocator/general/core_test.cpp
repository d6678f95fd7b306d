// Core blocks and map regions: fresh cores, caller-supplied cores and their
// checks, growth, trimming, map-region accounting, and release at shutdown.
#include <gtest/gtest.h>

#include <cstring>

#include "allocator/platform/gvm_system.h"
#include "tests/allocator/general/testable_allocator.h"

namespace Vy::Allocator::test {
namespace {

// Offset of the first chunk in a core: the block's size rounded up to the chunk alignment. The
// expected top sizes below subtract it.
constexpr size_t kCoreHeader = AlignUp(sizeof(GeneralAllocator::CoreBlock), kMinAlignment);

// A page-aligned committed mapping that a test hands to the allocator as a core.
struct MappedCore {
    explicit MappedCore(size_t n) : size(n), memory(GVMMapMemory(n)) {}
    ~MappedCore() {
        // After the heap has released the mapping through ReleaseMappedCore, released is set and a
        // second release is skipped; if the heap never took the core, it is released here.
        if (memory && !released) GVMReleaseMemory(memory, size);
    }
    size_t size;
    void* memory;
    bool released = false;
};

// Free function given to the heap for a MappedCore. It checks that the heap passes back the
// address and full size it was given, even if the core was trimmed in between.
void ReleaseMappedCore(GeneralAllocator*, void* core, size_t reserved, void* context) {
    auto* mapped = static_cast<MappedCore*>(context);
    EXPECT_EQ(core, mapped->memory);
    EXPECT_EQ(reserved, mapped->size);
    mapped->released = true;
    GVMReleaseMemory(core, mapped->size);
}

TEST(GeneralAllocatorCore, FreshCoreIsOneTopChunkBetweenHeaderAndFences) {
    // Declared outside the inner block: the heap's destructor writes to it through
    // ReleaseMappedCore, and the released flag is read after that.
    MappedCore core(4 * 1024 * 1024);
    {
        TestableAllocator heap(core.memory, core.size, true, false, &ReleaseMappedCore, &core);
        ASSERT_EQ(heap.Cores().size(), 1u);
        // Header, top chunk and two fence chunks fill the core exactly, so whatever the header and
        // fences leave is the top.
        EXPECT_EQ(heap.TopSize(), core.size - kCoreHeader - 2 * kFenceChunkSize);
        EXPECT_EQ(static_cast<void*>(heap.Top()), static_cast<char*>(core.memory) + kCoreHeader);
        const auto walk = heap.Walk();
        EXPECT_EQ(walk.freeChunks, 1u);
        EXPECT_EQ(walk.inUseChunks, 0u);
        EXPECT_TRUE(heap.errors.empty());
    }
    EXPECT_TRUE(core.released) << "shutdown hands the core to its free function";
}

TEST(GeneralAllocatorCore, FirstRequestReservesASystemCoreAndShutdownReleasesIt) {
    TestableAllocator heap;
    EXPECT_FALSE(heap.HasTop());
    void* p = heap.Malloc(100);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(heap.Cores().size(), 1u);
    auto* block = heap.Cores()[0];
    EXPECT_GE(block->mnMaxSize, kDefaultNewCoreSize);
    EXPECT_EQ(block->mnMaxSize % kCoreGranularity, 0u);
    EXPECT_FALSE(block->mbShouldFree) << "the first system core stays for the heap's life";
    // mnSize is the committed part and mnMaxSize the reservation, so just the former may be
    // expected to be accessible.
    EXPECT_EQ(QueryMemoryState(block, block->mnSize), MemoryState::kCommitted);
    heap.Walk();
    // block points into the core itself, so after Shutdown its address may be queried but not read
    // through.
    void* reserved = block;
    heap.Shutdown();
    EXPECT_EQ(QueryMemoryState(reserved, heap.PageSize()), MemoryState::kFree);
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorCore, CallerCoresThatCannotBeUsedAreRefused) {
    struct Case {
        const char* name;
        size_t offset;  // from a page-aligned committed mapping
        size_t size;
        bool unmapped;
    };
    const size_t page = GetPageSize();
    // Four pages at offset 4 still lie inside the eight mapped, so alignment is the reason for
    // that refusal, not the mapping's end.
    const Case cases[] = {
        {"smaller than four minimum chunks", 0, 4 * kMinChunkSize - 1, false},
        {"smaller than a page after rounding", 0, page - kMinAlignment, false},
        {"not aligned for its header", 4, 4 * page, false},
        {"not mapped at all", 0, 4 * page, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* memory = GVMMapMemory(8 * page);
        ASSERT_NE(memory, nullptr);
        if (c.unmapped) GVMReleaseMemory(memory, 8 * page);
        // A new heap per case, so an error or core from an earlier case cannot be mistaken for
        // this one's.
        TestableAllocator heap;
        EXPECT_FALSE(heap.AddCore(static_cast<char*>(memory) + c.offset, c.size, false, false));
        EXPECT_TRUE(heap.HasError(GeneralAllocator::kGAErrorInvalidCoreBlock));
        EXPECT_TRUE(heap.Cores().empty());
        EXPECT_FALSE(heap.HasTop());
        if (!c.unmapped) GVMReleaseMemory(memory, 8 * page);
    }
}

// A core that is reserved but not committed: the first step is committed at
// once, the rest as requests need it, up to the whole reservation.
TEST(GeneralAllocatorCore, AReservedCoreIsCommittedStepByStep) {
    // Four increments leave room for the request of two below, which is more than the first
    // committed step can hold.
    const size_t coreSize = 4 * kDefaultCoreIncrementSize;
    void* memory = GVMReserveMemory(coreSize);
    ASSERT_NE(memory, nullptr);
    {
        TestableAllocator heap;
        heap.SetMMapThreshold(SIZE_MAX);
        ASSERT_TRUE(heap.AddCore(memory, coreSize, false, false));
        ASSERT_EQ(heap.Cores().size(), 1u);
        auto* block = heap.Cores()[0];
        const size_t first = AlignUp(kDefaultCoreIncrementSize, heap.PageSize());
        EXPECT_EQ(block->mnSize, first);
        EXPECT_EQ(block->mnMaxSize, coreSize);
        EXPECT_EQ(QueryMemoryState(memory, first), MemoryState::kCommitted);
        EXPECT_EQ(QueryMemoryState(static_cast<char*>(memory) + first, coreSize - first), MemoryState::kReserved);
        // The fences sit at the end of the committed part, not of the reservation, so the top is
        // measured from first.
        EXPECT_EQ(heap.TopSize(), first - kCoreHeader - 2 * kFenceChunkSize);

        void* small = heap.Malloc(100);
        void* big = heap.Malloc(2 * kDefaultCoreIncrementSize);
        ASSERT_TRUE(small && big);
        // Writes to the whole block, which would fault if the growth had left part of it
        // uncommitted.
        std::memset(big, 7, 2 * kDefaultCoreIncrementSize);
        EXPECT_EQ(heap.Cores().size(), 1u) << "grown in place, no second core";
        EXPECT_GT(block->mnSize, first);
        EXPECT_LE(block->mnSize, coreSize);
        EXPECT_EQ(QueryMemoryState(memory, block->mnSize), MemoryState::kCommitted);
        heap.Free(big);
        heap.Free(small);
        heap.Walk();
        EXPECT_TRUE(heap.errors.empty());
    }
    // The heap does not take over this core, so the reservation is released here, once the heap is
    // gone.
    GVMReleaseMemory(memory, coreSize);
}

TEST(GeneralAllocatorCore, MapRegionCountersReturnToTheirValues) {
    TestableAllocator heap;
    // Makes the first core exist before the counters are read, so that the baseline is that of a
    // working heap.
    void* small = heap.Malloc(64);
    const uint32_t count = heap.MMapCount();
    const size_t total = heap.MMapTotal();
    // Map regions serve what the top chunk cannot.
    const size_t big = kDefaultNewCoreSize + kDefaultMMapThreshold;
    void* a = heap.Malloc(big);
    void* b = heap.Calloc(1, big + 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(heap.MMapCount(), count + 2);
    EXPECT_GE(heap.MMapTotal(), total + 2 * big);
    EXPECT_GE(heap.GetUsableSize(a), big);
    EXPECT_TRUE(IsAligned(a, kMinAlignment));
    static_cast<char*>(a)[big - 1] = 1;
    heap.Walk();
    heap.Free(a);
    heap.Free(b);
    EXPECT_EQ(heap.MMapCount(), count);
    EXPECT_EQ(heap.MMapTotal(), total);
    heap.Free(small);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorCore, MapRegionsLeftAtShutdownAreReleased) {
    TestableAllocator heap;
    // Deliberately never freed: Shutdown has to find the region, release it and bring the count
    // back to 0.
    void* a = heap.Malloc(kDefaultMMapThreshold, kAllocationFlagMMap);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap.MMapCount(), 1u);
    heap.Shutdown();
    EXPECT_EQ(heap.MMapCount(), 0u);
    EXPECT_EQ(QueryMemoryState(GetChunkPtrFromDataPtr(a), 1), MemoryState::kFree);
}

TEST(GeneralAllocatorCore, RequestBeyondTheCoreAddsASecondCoreAndEndsHighLow) {
    TestableAllocator heap;
    heap.SetMMapThreshold(SIZE_MAX);  // keep large requests in the cores
    void* first = heap.Malloc(1000);
    ASSERT_EQ(heap.Cores().size(), 1u);
    auto* block = heap.Cores()[0];
    // As large as the whole first core, header and fences included, so it cannot fit there even
    // with everything else free.
    void* huge = heap.Malloc(block->mnMaxSize);
    ASSERT_NE(huge, nullptr);
    ASSERT_EQ(heap.Cores().size(), 2u);
    EXPECT_TRUE(heap.Cores()[1]->mbShouldFree) << "later system cores may be released";
    std::memset(huge, 1, block->mnMaxSize);
    heap.EnableHighAllocation(true);
    EXPECT_EQ(heap.HighFence(), nullptr) << "a second core ends high/low allocation";
    heap.Free(first);
    heap.Free(huge);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

// A free last chunk of b bytes, trimmed with a pad: the step d is half the
// core increment (4 MiB) rounded up to 64 KiB, 2 MiB; c is the pad and four
// smallest chunks; the largest multiple of d strictly below b - c goes.
TEST(GeneralAllocatorCore, TrimDecommitsTheFreeTailInWholeSteps) {
    constexpr size_t kMiB = 1024 * 1024;
    constexpr size_t kPad = 65536;
    constexpr size_t c = kPad + 4 * kMinChunkSize;
    struct Case {
        size_t lastChunk;  // b
        size_t released;
    } cases[] = {
        {3 * kMiB, 2 * kMiB},                   // the 3 MiB chunk shrinks to 1 MiB
        {6 * kMiB, 4 * kMiB},                   // two steps
        {2 * kMiB + c, 0},                      // b - c is one step: strictly below it, nothing
        {2 * kMiB + c + kMinAlignment, 2 * kMiB},
        {c, 0},                                 // nothing beyond the pad
    };
    // Holds the largest case, a 6 MiB last chunk, plus the block in front of it.
    const size_t coreSize = 8 * kMiB;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lastChunk);
        MappedCore core(coreSize);
        TestableAllocator heap(core.memory, coreSize, true, true, &ReleaseMappedCore, &core);
        heap.SetCoreIncrementSize(4 * kMiB);
        heap.SetMMapThreshold(SIZE_MAX);
        // One block in front leaves the top, the last chunk, at b bytes.
        const size_t front = heap.TopSize() - k.lastChunk;
        ASSERT_EQ(front % kMinAlignment, 0u);
        // Takes the header and padding off the request so that the chunk comes out at exactly
        // front bytes; the step arithmetic depends on the top being b to the byte.
        void* block = heap.Malloc(front - kChunkHeaderSize - kMallocPadding);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(GetChunkSize(GetChunkPtrFromDataPtr(block)), front);
        ASSERT_EQ(heap.TopSize(), k.lastChunk);

        EXPECT_EQ(heap.TrimCore(kPad), k.released);
        EXPECT_EQ(heap.TopSize(), k.lastChunk - k.released);
        auto* coreBlock = heap.Cores()[0];
        EXPECT_EQ(coreBlock->mnSize, coreSize - k.released);
        // With nothing released mnSize is the core's end, and there is no range to query.
        if (k.released != 0) {
            // Reserved rather than free: the core keeps the addresses so it can commit them again
            // in place.
            EXPECT_EQ(QueryMemoryState(static_cast<char*>(core.memory) + coreBlock->mnSize, k.released),
                      MemoryState::kReserved);
        }
        heap.Walk();
        // The request lies between the trimmed top and the size before trimming: a 3 MiB chunk
        // trimmed to 1 MiB is asked for (1 + 2) / 2 = 1.5 MiB, which needs growth but no second
        // core.
        if (k.released != 0) {
            // The trimmed space is committed again when a request outgrows the top.
            void* p = heap.Malloc((heap.TopSize() + k.released) / 2);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(heap.Cores().size(), 1u);
            EXPECT_GT(coreBlock->mnSize, coreSize - k.released);
            heap.Free(p);
        }
        heap.Free(block);
        heap.Walk();
        EXPECT_TRUE(heap.errors.empty());
    }
}

TEST(GeneralAllocatorCore, FreeingALargeBlockIntoTheTopTrimsTheCore) {
    const size_t coreSize = 8 * 1024 * 1024;
    MappedCore core(coreSize);
    TestableAllocator heap(core.memory, coreSize, true, true, &ReleaseMappedCore, &core);
    heap.SetMMapThreshold(SIZE_MAX);
    // Trims first, so that the 4 MiB request has to commit space again and the later shrink is
    // measured against a grown core.
    heap.TrimCore(0);
    auto* block = heap.Cores()[0];
    const size_t trimmed = block->mnSize;
    void* p = heap.Malloc(coreSize / 2);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(heap.Cores().size(), 1u);
    const size_t grown = block->mnSize;
    EXPECT_GT(grown, trimmed);
    heap.Free(p);
    EXPECT_LT(block->mnSize, grown) << "the merged top crossed the trim threshold";
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorCore, NewTopIsTheFirstLargeFreeChunkInAddressOrder) {
    TestableAllocator heap;
    void* small = heap.Malloc(3000);
    // The guards stay in use so that the freed chunks cannot merge with each other or with the
    // top, which would leave one chunk to choose instead of two.
    void* guard1 = heap.Malloc(16);
    void* large = heap.Malloc(2 * kFindTopChunkPreferredSize);
    void* guard2 = heap.Malloc(16);
    heap.Free(small);
    heap.Free(large);
    Chunk* oldTop = heap.Top();
    heap.ReplaceTopChunk();
    EXPECT_EQ(heap.Top(), GetChunkPtrFromDataPtr(large)) << "the small chunk before it is passed over";
    heap.Walk();
    EXPECT_NE(oldTop, heap.Top());
    void* p = heap.Malloc(100);
    ASSERT_NE(p, nullptr);
    heap.Free(p);
    // With the guards gone the free chunks can merge, and the last walk checks the result.
    heap.Free(guard1);
    heap.Free(guard2);
    heap.Walk();
    EXPECT_TRUE(heap.errors.empty());
}

}  // namespace
}  // namespace Vy::Allocator::test
