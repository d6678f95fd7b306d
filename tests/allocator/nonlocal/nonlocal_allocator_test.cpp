// The non-local allocator: cores and their free node, bins in size order,
// splitting and merging with nodes from the caller, alignment, reallocation,
// core extension, fills and validation, reports and shut-down.
#include "allocator/nonlocal/nonlocal_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {
namespace {

using Node = NonLocalAllocator::Node;

// Node memory from the C heap, with every live allocation remembered.
struct NodeSource {
    // Maps the address of each outstanding allocation to its size, so that Free can check both and
    // tear-down can spot what was not returned.
    std::map<void*, size_t> live;
    int nodeFrees = 0;
    // While set, requests for node memory answer null, which lets a test exhaust node memory at a
    // chosen moment.
    bool fail = false;
    static void* Allocate(NonLocalAllocator*, size_t size, void* context) {
        auto* source = static_cast<NodeSource*>(context);
        if (source->fail) return nullptr;
        void* p = std::malloc(size);
        source->live[p] = size;
        return p;
    }
    static void Free(NonLocalAllocator*, void* memory, size_t size, void* context) {
        auto* source = static_cast<NodeSource*>(context);
        // The count has to be checked before the subscript below, because operator[] would insert
        // an entry for an unknown address and hide the mistake.
        EXPECT_EQ(source->live.count(memory), 1u);
        EXPECT_EQ(source->live[memory], size);
        // Only blocks of a node's size are counted, which keeps the bucket array out of the
        // number.
        if (size == sizeof(Node)) ++source->nodeFrees;
        source->live.erase(memory);
        std::free(memory);
    }
};

// Hands out core memory and counts what comes back. The fixture compares the two numbers at
// tear-down, so a core obtained here must also be added to the heap.
struct CoreSource {
    std::vector<void*> cores;
    int freed = 0;
    void* New(size_t size) {
        // Page-aligned, so that where aligned requests fall in a core (with
        // or without leading space) does not depend on the process's heap.
        void* core = std::aligned_alloc(4096, (size + 4095) & ~size_t(4095));
        // The size passed to aligned_alloc is rounded up to whole pages: a core of 1038 bytes
        // takes 4096. The heap is still told the size the test asked for.
        cores.push_back(core);
        return core;
    }
    static void Free(NonLocalAllocator*, void* core, size_t, void* context) {
        ++static_cast<CoreSource*>(context)->freed;
        std::free(core);
    }
};

struct Blocks {
    std::vector<NonLocalAllocator::BlockInfo> all;
    // Copies the description into the list, so the result can be examined after the walk, and
    // returns true to let the walk go on to the next block.
    static bool Collect(const NonLocalAllocator::BlockInfo* info, void* context) {
        static_cast<Blocks*>(context)->all.push_back(*info);
        return true;
    }
};

// The two sources are declared before the heap and so outlive it, because the heap calls back into
// them when it gives up nodes and cores.
class NonLocalTest : public ::testing::Test {
protected:
    NodeSource nodes;
    CoreSource cores;
    NonLocalAllocator heap;
    std::vector<int32_t> errors;
    char* core = nullptr;

    void SetUp() override {
        // Installed before Init, so that errors raised while the first core is added are recorded
        // as well.
        heap.SetAssertionFailureFunction(
            [](const NonLocalAllocator::AssertionFailureInfo* info, void* context) {
                static_cast<NonLocalTest*>(context)->errors.push_back(info->mnErrorId);
            },
            this);
    }
    void TearDown() override {
        // The shut-down comes before the checks because it returns the nodes of blocks still
        // allocated and the cores. Tests may therefore leave blocks unfreed. For a test that has
        // already shut down, this second call must not free anything again.
        heap.Shutdown();
        EXPECT_TRUE(nodes.live.empty()) << nodes.live.size() << " node allocations left";
        EXPECT_EQ(cores.freed, int(cores.cores.size()));
    }
    // With fills on, since validation checks the free fill of every free block.
    void Start(size_t coreSize) {
        // The option has to be on before Init adds the core, otherwise the core's free memory
        // would lack the fill that ValidateHeap looks for.
        heap.SetOption(NonLocalAllocator::kOptionEnableFill, 1);
        core = static_cast<char*>(cores.New(coreSize));
        ASSERT_TRUE(heap.Init(&NodeSource::Allocate, &NodeSource::Free, &nodes, core, coreSize, &CoreSource::Free,
                              &cores));
    }
    // Address of the first block in the first core, just behind the space the allocator keeps for
    // itself at the front.
    char* First() const { return core + NonLocalAllocator::kCoreDataOffset; }
    // Collects the blocks selected by the flags into a vector, in the order in which ReportHeap
    // visits them.
    std::vector<NonLocalAllocator::BlockInfo> Report(uint32_t flags = NonLocalAllocator::kReportFlagAll) {
        Blocks blocks;
        heap.ReportHeap(&Blocks::Collect, &blocks, flags);
        return blocks.all;
    }
};

// For sizes from 128 up the bin is the exponent of the highest set bit minus 6, limited to 7;
// smaller sizes share bin 0. So 4032, with highest bit 2048 = 2^11, gives 5, and 8191, with 4096 =
// 2^12, gives 6.
TEST(NonLocalBins, IndexFollowsThePowerOfTwo) {
    const std::pair<size_t, unsigned> cases[] = {{0, 0},    {16, 0},   {127, 0},   {128, 1},      {255, 1},
                                                 {256, 2},  {4032, 5}, {8191, 6},  {8192, 7},     {16384, 7},
                                                 {1u << 30, 7}};
    for (auto [size, bin] : cases) EXPECT_EQ(NonLocalAllocator::GetBinIndex(size), bin) << size;
}

TEST_F(NonLocalTest, CoreBecomesOneFreeNodeAndServesFromItsStart) {
    Start(4096);
    const size_t whole = 4096 - NonLocalAllocator::kCoreDataOffset;
    auto blocks = Report();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].mBlockType, NonLocalAllocator::kBlockTypeFree);
    EXPECT_EQ(blocks[0].mnBlockSize, whole);
    EXPECT_EQ(heap.GetLargestFreeBlockSize(), whole);

    char* p = static_cast<char*>(heap.Malloc(1));
    EXPECT_EQ(p, First());
    // Sizes are rounded up to 16, so one byte costs 16, and the next block, for 20 bytes, starts
    // 16 bytes further on.
    EXPECT_EQ(heap.GetUsableSize(p), 16u);
    EXPECT_EQ(heap.GetLargestFreeBlockSize(), whole - 16);
    EXPECT_EQ(heap.Malloc(20), First() + 16);
    EXPECT_TRUE(heap.ValidateHeap(2));
    EXPECT_TRUE(errors.empty());
}

TEST_F(NonLocalTest, BinsAreKeptInSizeOrderForBestFit) {
    Start(8192);
    // Free blocks of 208, 144 and 176 bytes (bin 1), each fenced by a live one.
    char* a = static_cast<char*>(heap.Malloc(208));
    // The fences keep the freed neighbours from merging, which would leave one large free block
    // and nothing to order.
    heap.Malloc(16);
    char* b = static_cast<char*>(heap.Malloc(144));
    heap.Malloc(16);
    char* c = static_cast<char*>(heap.Malloc(176));
    heap.Malloc(16);
    heap.Free(a);
    heap.Free(b);
    heap.Free(c);
    EXPECT_TRUE(heap.ValidateHeap(2));

    // Both 176 and 208 are large enough for 160 and 144 is not, so c wins, although a was freed
    // first and lies lower. The split leaves 176 - 160 = 16 bytes.
    EXPECT_EQ(heap.Malloc(160), c);  // the smallest node that fits
    EXPECT_EQ(heap.Malloc(144), b);
    // The 16-byte rest is preferred to cutting a piece from the large free block at the end of the
    // core.
    EXPECT_EQ(heap.Malloc(16), c + 160);  // the 16-byte rest of the split, in bin 0
    EXPECT_TRUE(heap.ValidateHeap(2));
    EXPECT_TRUE(errors.empty());
}

TEST_F(NonLocalTest, AdjacentFreesMergeAndReturnTheirNodes) {
    Start(4096);
    char* a = static_cast<char*>(heap.Malloc(64));
    char* b = static_cast<char*>(heap.Malloc(64));
    char* c = static_cast<char*>(heap.Malloc(64));
    // Counted from here, since only the nodes given back by the merges below are of interest.
    const int before = nodes.nodeFrees;
    heap.Free(a);
    heap.Free(b);  // absorbs nothing below, is absorbed by a
    EXPECT_EQ(nodes.nodeFrees, before + 1);
    auto freeBlocks = Report(NonLocalAllocator::kReportFlagFree);
    // The merged 64 + 64 bytes and the untouched rest of the core; c still lies between them.
    ASSERT_EQ(freeBlocks.size(), 2u);
    EXPECT_EQ(freeBlocks[0].mnBlockSize, 128u);
    heap.Free(c);  // merges with both sides: one free node again
    freeBlocks = Report(NonLocalAllocator::kReportFlagFree);
    ASSERT_EQ(freeBlocks.size(), 1u);
    EXPECT_EQ(freeBlocks[0].mnBlockSize, 4096 - NonLocalAllocator::kCoreDataOffset);
    // Freeing c gave back two more nodes, because three neighbouring free blocks became one.
    EXPECT_EQ(nodes.nodeFrees, before + 3);
    EXPECT_TRUE(heap.ValidateHeap(2));
}

TEST_F(NonLocalTest, SmallRestsAndMissingNodesLeaveTheWholeBlock) {
    Start(1024 + 14);  // a free node whose size is 14 beyond a multiple of 16
    const size_t whole = 1024 + 14 - NonLocalAllocator::kCoreDataOffset;
    // The request leaves 14 bytes over, less than the smallest block of 16. They cannot become a
    // node and stay with the allocation, which is why the usable size is the whole node.
    char* p = static_cast<char*>(heap.Malloc(whole - 14));
    ASSERT_EQ(p, First());
    EXPECT_EQ(heap.GetUsableSize(p), whole);
    heap.Free(p);

    nodes.fail = true;  // no node for the split
    p = static_cast<char*>(heap.Malloc(16));
    ASSERT_NE(p, nullptr);
    // Failing to get a node for the rest does not fail the request: the caller receives the entire
    // free block, far more than 16 bytes.
    EXPECT_EQ(heap.GetUsableSize(p), whole);
    nodes.fail = false;
    heap.Free(p);
    EXPECT_TRUE(heap.ValidateHeap(2));
}

// Aligned requests may start inside a free block. The earlier Malloc(16) pushes the first free
// address off the page boundary, so the alignment has to be worked for.
TEST_F(NonLocalTest, AlignedRequests) {
    Start(8192);
    heap.Malloc(16);
    char* p = static_cast<char*>(heap.MallocAligned(100, 256, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uintptr_t(p) % 256, 0u);
    EXPECT_GE(heap.GetUsableSize(p), 100u);
    char* q = static_cast<char*>(heap.MallocAligned(64, 64, 8));
    ASSERT_NE(q, nullptr);
    // The offset names the byte to be aligned: q + 8 divides by 64, and q itself need not.
    EXPECT_EQ((uintptr_t(q) + 8) % 64, 0u);
    EXPECT_EQ(heap.ValidateAddress(q, NonLocalAllocator::kAddressTypeExact), q);
    // An address inside an allocated block is answered with the start of that block, while the
    // exact form above accepts the start itself.
    EXPECT_EQ(heap.ValidateAddress(q + 3, NonLocalAllocator::kAddressTypeContained), q);
    heap.Free(p);
    heap.Free(q);

    const size_t sizes[] = {32, 48, 1u << 20};
    const size_t alignments[] = {32, 128, 64};
    const size_t offsets[] = {0, 0, 0};
    void* results[3] = {};
    // The third size, one megabyte, cannot fit into a core of 8192 bytes. The batch is all or
    // nothing, so the two requests already served must be given back.
    EXPECT_EQ(heap.MallocAlignedMultiple(3, sizes, alignments, offsets, results), nullptr);
    EXPECT_EQ(Report(NonLocalAllocator::kReportFlagAllocated).size(), 1u);  // only the first Malloc(16)
    // On success the caller's own array is returned, filled with one pointer per request.
    EXPECT_EQ(heap.MallocAlignedMultiple(2, sizes, alignments, offsets, results), results);
    EXPECT_EQ(uintptr_t(results[1]) % 128, 0u);
    EXPECT_TRUE(heap.ValidateHeap(2));
}

// Covers both ways through Realloc: 100 to 40 bytes stays at its address, while 40 to 500 finds a
// fence behind it and has to copy to another place.
TEST_F(NonLocalTest, ReallocShrinksInPlaceAndGrowsByCopy) {
    Start(4096);
    char* p = static_cast<char*>(heap.Malloc(100));
    memset(p, 'x', 100);
    EXPECT_EQ(heap.Realloc(p, 40), p);
    heap.Malloc(16);  // fence: growing must move
    char* q = static_cast<char*>(heap.Realloc(p, 500));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    // Only the first 40 bytes were still asked for after the shrink, but the copy takes all 100
    // original ones along here.
    EXPECT_EQ(std::string(q, 100), std::string(100, 'x'));
    EXPECT_EQ(heap.GetUsableSize(p), NonLocalAllocator::kUnknownSize);
    // A failed reallocation returns null and leaves the old block allocated. Its size is still 500
    // rounded up to 512.
    EXPECT_EQ(heap.Realloc(q, 1u << 20), nullptr);  // no room: q stays
    EXPECT_EQ(heap.GetUsableSize(q), 512u);

    int local;
    EXPECT_EQ(heap.Realloc(&local, 8), nullptr);
    heap.Free(&local);
    // An address the heap does not know is refused and reported once by each of the two calls.
    EXPECT_EQ(errors, (std::vector<int32_t>{GeneralAllocator::kGAErrorBadUserPointer,
                                            GeneralAllocator::kGAErrorBadUserPointer}));
}

TEST_F(NonLocalTest, HighRequestsComeFromTheNewestCore) {
    Start(4096);
    char* second = static_cast<char*>(cores.New(4096));
    ASSERT_TRUE(heap.AddCore(second, 4096, &CoreSource::Free, &cores));
    // The flag turns the search round: the second core serves the request, although the first one
    // still has room.
    EXPECT_EQ(heap.Malloc(32, NonLocalAllocator::kAllocationFlagHigh), second + NonLocalAllocator::kCoreDataOffset);
    // The loosest address type accepts a place in a core even when it is free memory; the
    // containing form on the next line needs an allocated block.
    EXPECT_EQ(heap.ValidateAddress(second + 3000, NonLocalAllocator::kAddressTypeAny), second + 3000);
    EXPECT_EQ(heap.ValidateAddress(second + 3000, NonLocalAllocator::kAddressTypeContained), nullptr);  // free
    EXPECT_TRUE(heap.ValidateHeap(2));
}

TEST_F(NonLocalTest, CoreExtensionAddsCoresOrGivesUp) {
    Start(1024);
    // Stands in for a program that supplies more memory on demand. The static function matches the
    // callback's signature, and the object is passed through the context.
    struct Extender {
        CoreSource* cores;
        int calls = 0;
        bool add = true;
        static bool Extend(NonLocalAllocator* heap, size_t requested, size_t rounded, void* context) {
            auto* self = static_cast<Extender*>(context);
            ++self->calls;
            // The second size is the request rounded up to 16: for 5000 bytes, 5015 with its low
            // four bits cleared gives 5008.
            EXPECT_EQ(rounded, (requested + 15) & ~size_t(15));
            if (!self->add) return true;  // claims success, adds nothing
            void* core = self->cores->New(rounded + 1024);
            // This call enters the heap again while its Malloc is still waiting for the callback,
            // so the heap has to allow that. The extra 1024 bytes leave room for what the core
            // itself uses up.
            return heap->AddCore(core, rounded + 1024, &CoreSource::Free, self->cores);
        }
    } extender{&cores};
    heap.SetCoreExtensionFunction(&Extender::Extend, &extender);
    void* big = heap.Malloc(5000);
    EXPECT_NE(big, nullptr);
    // One extension is enough, because the retry finds the new core.
    EXPECT_EQ(extender.calls, 1);

    extender.add = false;
    extender.calls = 0;
    EXPECT_EQ(heap.Malloc(50000), nullptr);
    // A callback that claims success without adding a core must not keep Malloc looping, so the
    // number of attempts is bounded.
    EXPECT_EQ(extender.calls, 3);  // attempts - 1
}

TEST_F(NonLocalTest, FillsAreWrittenAndVerified) {
    heap.SetOption(NonLocalAllocator::kOptionEnableFill, 1);
    Start(2048);
    EXPECT_TRUE(heap.ValidateHeap(2));
    char* p = static_cast<char*>(heap.Malloc(32));
    EXPECT_EQ(static_cast<unsigned char>(p[0]), NonLocalAllocator::kFillNew);
    // The byte right behind the 32-byte block belongs to the free rest, and the split must not
    // have disturbed its fill.
    EXPECT_EQ(static_cast<unsigned char>(p[32]), NonLocalAllocator::kFillFree);
    heap.Free(p);
    EXPECT_EQ(static_cast<unsigned char>(p[0]), NonLocalAllocator::kFillFree);
    EXPECT_TRUE(heap.ValidateHeap(1));
    EXPECT_TRUE(errors.empty());

    // p was freed above, so offset 100 lies inside the single free block that spans the core
    // again.
    p[100] = 0;  // a write into free memory
    EXPECT_FALSE(heap.ValidateHeap(1));
    EXPECT_EQ(errors, std::vector<int32_t>{GeneralAllocator::kGAErrorCorruptedFill});
    // Puts the fill back, leaving the core as it was before the deliberate write.
    p[100] = char(NonLocalAllocator::kFillFree);
}

TEST_F(NonLocalTest, UnfilledCoreFailsTheFreeFillCheck) {
    // Skips Start on purpose, so the fill option stays off. The core keeps the zeros written
    // below, and validation finds bytes that differ from the free fill.
    core = static_cast<char*>(cores.New(2048));
    memset(core, 0, 2048);
    ASSERT_TRUE(heap.Init(&NodeSource::Allocate, &NodeSource::Free, &nodes, core, 2048, &CoreSource::Free, &cores));
    EXPECT_FALSE(heap.ValidateHeap(1));
    EXPECT_EQ(errors, std::vector<int32_t>{GeneralAllocator::kGAErrorCorruptedFill});
}

TEST_F(NonLocalTest, BadCoresAreRefused) {
    Start(1024);
    alignas(16) static char spare[2048];
    EXPECT_FALSE(heap.AddCore(nullptr, 4096, nullptr, nullptr));
    // Eight bytes off a 16-byte boundary is refused for its address; the next line is refused for
    // its size, one byte below the 1024 that Start was granted.
    EXPECT_FALSE(heap.AddCore(spare + 8, 1024, nullptr, nullptr));
    EXPECT_FALSE(heap.AddCore(spare, 1023, nullptr, nullptr));
    // One report for each refused core, three in all.
    EXPECT_EQ(errors, std::vector<int32_t>(3, GeneralAllocator::kGAErrorInvalidCoreBlock));
    // The limit is exclusive: the constant itself is already too large.
    EXPECT_EQ(heap.Malloc(NonLocalAllocator::kMaxAllocSize), nullptr);
    EXPECT_EQ(errors.back(), GeneralAllocator::kGAErrorRequestedSizeTooLarge);
}

TEST_F(NonLocalTest, ShutdownReturnsNodesBucketsAndCores) {
    Start(4096);
    char* second = static_cast<char*>(cores.New(4096));
    ASSERT_TRUE(heap.AddCore(second, 4096, &CoreSource::Free, &cores));
    // Sizes from 16 to 320 bytes, 3360 in all, left allocated so that the shut-down has live nodes
    // to return as well as free ones.
    for (int i = 0; i < 20; ++i) heap.Malloc(16 * (i + 1));
    EXPECT_GT(heap.GetBucketCount(), 0u);
    EXPECT_GT(nodes.live.size(), 20u);
    heap.Shutdown();
    EXPECT_TRUE(nodes.live.empty());  // nodes and the bucket array
    EXPECT_EQ(cores.freed, 2);
    // A heap that was shut down still answers questions, as if it held no blocks.
    EXPECT_EQ(heap.GetUsableSize(First()), NonLocalAllocator::kUnknownSize);
    EXPECT_EQ(heap.GetLargestFreeBlockSize(), 0u);
}

TEST_F(NonLocalTest, NextAllocationInfoLivesForOneDebugRequest) {
    Start(4096);
    void* p = heap.MallocDebug(32, 0, 0, "thing", "file.cpp", 12);
    EXPECT_NE(p, nullptr);
    // Both strings start out non-null, so the checks below show that the call overwrites them with
    // null and does not merely leave them alone.
    const char* name = "x";
    const char* file = "y";
    int line = 0;
    EXPECT_FALSE(heap.GetNextAllocationInfo(&name, &file, &line));
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(file, nullptr);
}

TEST_F(NonLocalTest, BlocksAreDescribedOneLineEach) {
    Start(4096);
    char* p = static_cast<char*>(heap.Malloc(40));
    memcpy(p, "ABCD", 4);
    char text[600];
    const size_t length = heap.DescribeAllocation(p, text, sizeof text);
    const std::string line(text, length);
    EXPECT_NE(line.find("addr: 0x"), std::string::npos);
    // The size is the rounded one, 48, followed by the same number in hexadecimal, 30.
    EXPECT_NE(line.find("size:         48 (      30)"), std::string::npos) << line;
    // The dump shows the block's first bytes in hexadecimal: A to D are 41 to 44.
    EXPECT_NE(line.find("data: 41 42 43 44"), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\n');
    int local;
    EXPECT_EQ(heap.DescribeAllocation(&local, text, sizeof text), 0u);

    std::vector<std::string> lines;
    heap.TraceAllocatedMemory([](const char* text, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(text);
    }, &lines, NonLocalAllocator::kReportFlagAll);
    // One line for the allocated block and one for the free rest, which is marked as space.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].find("<space>"), std::string::npos);
    EXPECT_NE(lines[1].find("<space>"), std::string::npos);
}

// NodeSource has no lock of its own, so this test also depends on the heap calling the node
// functions while it holds its lock. The sizes run from 16 to 112 bytes, and each thread frees its
// latest block at every third step, so that splits and merges mix.
TEST_F(NonLocalTest, ThreadsShareTheHeap) {
    Start(1 << 20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, since the loop changes t while the threads are
        // running.
        threads.emplace_back([this, t] {
            std::vector<void*> mine;
            for (int i = 0; i < 300; ++i) {
                void* p = heap.Malloc(16 + 16 * ((i + t) % 7));
                if (p) mine.push_back(p);
                if (i % 3 == 0 && !mine.empty()) {
                    heap.Free(mine.back());
                    mine.pop_back();
                }
            }
            for (void* p : mine) heap.Free(p);
        });
    }
    // All threads must have finished before the heap is walked, and each has freed what it still
    // held, so no allocated block may remain.
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(heap.ValidateHeap(2));
    EXPECT_EQ(Report(NonLocalAllocator::kReportFlagAllocated).size(), 0u);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace Vy::Allocator

namespace Vy::Allocator {
namespace {

using Debug = GeneralAllocatorDebug;

// Reads one debug field as a T and checks that the stored size is that of T. It uses EXPECT
// because ASSERT cannot be used in a function that returns a value. A missing field yields a
// zeroed value along with a failure.
template <typename T>
T Field(NonLocalAllocator& heap, const void* p, uint32_t id) {
    T value{};
    size_t size = 0;
    EXPECT_NE(heap.GetDebugData(p, id, &value, sizeof value, &size), nullptr) << id;
    EXPECT_EQ(size, sizeof value) << id;
    return value;
}

TEST_F(NonLocalTest, DebugFieldsLiveInASeparateBlockFromTheNodeFunctions) {
    Start(4096);
    for (uint32_t id : {Debug::kDebugDataIdAllocator, Debug::kDebugDataIdSize, Debug::kDebugDataIdAlignment,
                        Debug::kDebugDataIdGroupId, Debug::kDebugDataIdOverhead})
        heap.SetDefaultDebugDataFlag(id);
    // The group number is a property of the heap, copied into the debug data of allocations made
    // from now on.
    heap.SetCurrentGroupId(7);
    const size_t nodesBefore = nodes.live.size();
    // Name and place have no default flag set above; they are recorded because the request itself
    // supplies them.
    char* p = static_cast<char*>(heap.MallocDebug(40, 0, 0, "ball", "pitch.cpp", 12));
    ASSERT_NE(p, nullptr);

    // Records: allocator 8, size 8, alignment 8, name 5, place 16, overhead 8, group 4 (+4 each), both words.
    const size_t length = 4 + (8 + 8 + 8 + 5 + 16 + 8 + 4) + 7 * 4;
    const void* start = nullptr;
    EXPECT_EQ(heap.GetDebugDataBlock(p, &start), length);
    ASSERT_NE(start, nullptr);
    // Exactly one allocation of the block's length joined the node memory.
    bool found = false;
    // The data must start strictly inside the allocation, because a length word comes before the
    // records. The total is 4 + 57 + 28 = 89 bytes.
    for (auto& [memory, size] : nodes.live)
        if (size == length && start > memory && start < static_cast<char*>(memory) + size) found = true;
    EXPECT_TRUE(found);
    EXPECT_GE(nodes.live.size(), nodesBefore + 1);

    EXPECT_EQ(Field<NonLocalAllocator*>(heap, p, Debug::kDebugDataIdAllocator), &heap);
    EXPECT_EQ(Field<size_t>(heap, p, Debug::kDebugDataIdSize), 40u);
    EXPECT_EQ(Field<size_t>(heap, p, Debug::kDebugDataIdAlignment), 16u);
    EXPECT_EQ(Field<int32_t>(heap, p, Debug::kDebugDataIdGroupId), 7);
    // The overhead of an allocation is its debug block plus the node that describes it, as both
    // lie outside the managed memory.
    EXPECT_EQ(Field<size_t>(heap, p, Debug::kDebugDataIdOverhead), length + sizeof(NonLocalAllocator::Node));
    char name[16] = {};
    size_t nameSize = 0;
    EXPECT_NE(heap.GetDebugData(p, Debug::kDebugDataIdName, name, sizeof name, &nameSize), nullptr);
    // The stored size counts the terminating zero: four letters and one more.
    EXPECT_EQ(nameSize, 5u);
    EXPECT_STREQ(name, "ball");
    const auto place = Field<NonLocalAllocator::FileLineInfo>(heap, p, Debug::kDebugDataIdPlace);
    EXPECT_STREQ(place.mpFile, "pitch.cpp");
    EXPECT_EQ(place.mnLine, 12);
    // A field that was not asked for answers null, even though the block has other fields.
    EXPECT_EQ(heap.GetDebugData(p, Debug::kDebugDataIdTime, nullptr, 0, nullptr), nullptr);

    // The managed memory holds none of it: the whole block keeps the new fill.
    for (size_t i = 0; i < heap.GetUsableSize(p); ++i) ASSERT_EQ(uint8_t(p[i]), NonLocalAllocator::kFillNew) << i;

    // A plain request without default flags gets no block at all.
    heap.SetDefaultDebugDataFlags(0);
    void* plain = heap.Malloc(16);
    EXPECT_EQ(heap.GetDebugDataBlock(plain, &start), 0u);
    EXPECT_EQ(start, nullptr);
    heap.Free(plain);

    heap.Free(p);  // the debug block goes back through the node free function (checked at tear-down)
    EXPECT_EQ(heap.GetDebugDataBlock(p, &start), 0u);
    EXPECT_TRUE(heap.ValidateHeap(2));
    EXPECT_TRUE(errors.empty());
}

// The debug block is sized once, when the allocation is made. Values can be replaced within their
// field, but neither a longer value nor a new field can be added later.
TEST_F(NonLocalTest, SetDebugDataOverwritesButNeverGrowsTheBlock) {
    Start(4096);
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdSize);
    void* p = heap.Malloc(32);
    const size_t six = 6;
    EXPECT_NE(heap.SetDebugData(p, Debug::kDebugDataIdSize, &six, sizeof six), nullptr);
    EXPECT_EQ(Field<size_t>(heap, p, Debug::kDebugDataIdSize), 6u);
    // A shorter value is padded with zeros; a longer one is refused.
    const uint8_t one = 1;
    // One byte is written into a field of eight and the other seven become zero, so the field
    // reads 1 and nothing of the earlier 6 is left.
    EXPECT_NE(heap.SetDebugData(p, Debug::kDebugDataIdSize, &one, 1), nullptr);
    EXPECT_EQ(Field<size_t>(heap, p, Debug::kDebugDataIdSize), 1u);
    const char wide[16] = {};
    EXPECT_EQ(heap.SetDebugData(p, Debug::kDebugDataIdSize, wide, sizeof wide), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], GeneralAllocator::kGAErrorInternal);
    // The block is exactly as long as its records: a new field has no room.
    const int32_t group = 3;
    EXPECT_EQ(heap.SetDebugData(p, Debug::kDebugDataIdGroupId, &group, sizeof group), nullptr);
    // Unknown pointers have no debug data.
    int local = 0;
    EXPECT_EQ(heap.GetDebugData(&local, Debug::kDebugDataIdSize, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(heap.SetDebugData(&local, Debug::kDebugDataIdSize, &six, sizeof six), nullptr);
    // Null is accepted both for the block and for the place to store the start, and the length is
    // then 0.
    EXPECT_EQ(heap.GetDebugDataBlock(nullptr, nullptr), 0u);
    heap.Free(p);
}

TEST_F(NonLocalTest, CorruptLengthWordIsReportedAndReallocCarriesTheBlock) {
    Start(8192);
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdSize);
    void* p = heap.Malloc(32);
    const void* start = nullptr;
    const size_t length = heap.GetDebugDataBlock(p, &start);
    // One 4-byte word pair plus a single record: 4 bytes of record header and 8 of size.
    ASSERT_EQ(length, 4u + 12u);

    // Growing moves the data and the same debug block with it.
    void* q = heap.Realloc(p, 3000);
    ASSERT_NE(q, p);
    const void* moved = nullptr;
    EXPECT_EQ(heap.GetDebugDataBlock(q, &moved), length);
    EXPECT_EQ(moved, start);
    // The field still says 32 after growing to 3000, because the block is carried over as it is
    // and not written anew.
    EXPECT_EQ(Field<size_t>(heap, q, Debug::kDebugDataIdSize), 32u);

    // A records length beyond the block is corruption.
    char* lengthWord = static_cast<char*>(const_cast<void*>(moved)) + 12;
    // The closing length word lies 12 bytes from the start, right after the only record. Its value
    // is kept so that it can be restored before the Free, which needs an intact block.
    const uint16_t saved = *reinterpret_cast<uint16_t*>(lengthWord);
    *reinterpret_cast<uint16_t*>(lengthWord) = 200;
    EXPECT_EQ(heap.GetDebugDataBlock(q, nullptr), 0u);
    EXPECT_EQ(heap.GetDebugData(q, Debug::kDebugDataIdSize, nullptr, 0, nullptr), nullptr);
    // Each of the two reads detects the damage for itself and answers as if there were no data.
    EXPECT_EQ(errors, (std::vector<int32_t>{GeneralAllocator::kGAErrorCorruptedChunk,
                                            GeneralAllocator::kGAErrorCorruptedChunk}));
    *reinterpret_cast<uint16_t*>(lengthWord) = saved;
    heap.Free(q);
}

TEST_F(NonLocalTest, MissingDebugBlockLeavesTheAllocationWithoutDebugData) {
    Start(4096);
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdSize);
    void* keep = heap.Malloc(16);  // leaves a free rest, so the next request needs no split node
    heap.Free(keep);
    nodes.fail = true;
    // The request takes the whole free node, so no split is needed and the only thing that can
    // fail is the memory for the debug block.
    void* p = heap.Malloc(4096 - NonLocalAllocator::kCoreDataOffset);
    nodes.fail = false;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.GetDebugDataBlock(p, nullptr), 0u);
    ASSERT_EQ(errors.size(), 1u);
    // Losing the debug data is reported, but the allocation itself succeeds.
    EXPECT_EQ(errors[0], GeneralAllocator::kGAErrorTraceMemoryExhaustion);
    heap.Free(p);
}

TEST_F(NonLocalTest, GuardSizeFollowsRatioMinimumAndMaximum) {
    Start(8192);
    struct Case {
        float ratio;
        uint32_t minimum, maximum;
        size_t request, guard;
    };
    // The guard is request times ratio, raised to the minimum and then cut to the maximum. 100 x
    // 0.25 is 25; 8 x 0.25 is 2 and becomes 8; 10 x 0.5 is 5, is raised to 40 and cut to 30, so
    // the maximum wins. A ratio of 0 gives no guard, whatever the minimum.
    const Case cases[] = {{0.25f, 8, 10000, 100, 25}, {0.25f, 8, 10000, 8, 8}, {1.0f, 8, 16, 100, 16},
                          {0.5f, 40, 30, 10, 30}, {0.0f, 8, 10000, 100, 0}};
    for (const Case& c : cases) {
        heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdGuard);
        heap.SetGuardSize(c.ratio, c.minimum, c.maximum);
        char* p = static_cast<char*>(heap.Malloc(c.request));
        ASSERT_NE(p, nullptr);
        uint32_t guard = 0;
        size_t size = 0;
        const bool hasField = heap.GetDebugData(p, Debug::kDebugDataIdGuard, &guard, sizeof guard, &size) != nullptr;
        EXPECT_EQ(hasField, c.guard != 0) << c.request;
        EXPECT_EQ(guard, c.guard) << c.request;
        // Request and guard are rounded up together: 100 + 25 = 125 becomes 128. The guard fills
        // the end, so the caller can use 128 - 25 = 103 bytes, and the 3 spare ones are his.
        const size_t block = (c.request + c.guard + 15) & ~size_t(15);
        EXPECT_EQ(heap.GetUsableSize(p), block - c.guard) << c.request;
        for (size_t i = block - c.guard; i < block; ++i)
            ASSERT_EQ(uint8_t(p[i]), NonLocalAllocator::kFillGuard) << c.request << " " << i;
        EXPECT_TRUE(heap.ValidateHeap(2));
        heap.Free(p);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(NonLocalTest, GuardAndLeadingSpaceOverwritesAreCaught) {
    Start(8192);
    std::vector<std::string> texts;
    // Replaces the fixture's callback for this test, because the text of the report is checked
    // here and not just its number.
    heap.SetAssertionFailureFunction(
        [](const NonLocalAllocator::AssertionFailureInfo* info, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(info->mpExpression);
        },
        &texts);
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdGuard);
    heap.SetGuardSize(0.5f, 8, 64);
    char* p = static_cast<char*>(heap.Malloc(40));  // guard 20, block 64
    char* a = static_cast<char*>(heap.MallocAligned(32, 256, 0));
    ASSERT_TRUE(p && a);
    // The node's address is the start of the whole block, whereas a is the aligned address handed
    // to the caller; the bytes between them are the leading space.
    char* aBlock = Report()[1].mpNode->mpAddress;
    ASSERT_LT(aBlock, a);  // it has leading space, whose first bytes are checked
    EXPECT_TRUE(heap.ValidateHeap(1));
    ASSERT_TRUE(texts.empty());

    // Damages the last byte of the guard of p and then the first byte of the leading space of a,
    // one at a time, and puts each back so that the second check sees only its own damage.
    for (char* wrong : {p + 63, aBlock}) {
        const char saved = *wrong;
        *wrong = 0;
        EXPECT_FALSE(heap.ValidateHeap(1)) << (wrong == p + 63 ? "guard" : "leading space");
        ASSERT_EQ(texts.size(), 1u);
        // rfind with position 0 can match only at the start of the text, so a result of 0 means
        // that the report begins with this prefix.
        EXPECT_EQ(texts[0].rfind("NonLocalAllocator::VerifyGuardFill failure.\naddr: 0x", 0), 0u) << texts[0];
        texts.clear();
        *wrong = saved;
    }

    // Shrinking in place hands the freed tail to the guard.
    EXPECT_EQ(heap.Realloc(p, 24), p);
    uint32_t guard = 0;
    heap.GetDebugData(p, Debug::kDebugDataIdGuard, &guard, sizeof guard, nullptr);
    // The block keeps its 64 bytes. The caller had 64 - 20 = 44 of them and now has 24, so the 20
    // he gave up join the guard.
    EXPECT_EQ(guard, 20u + 20u);
    EXPECT_EQ(heap.GetUsableSize(p), 24u);
    EXPECT_EQ(uint8_t(p[24]), NonLocalAllocator::kFillGuard);
    EXPECT_TRUE(heap.ValidateHeap(2));
    // Growing keeps the guard behind the copied bytes.
    char* q = static_cast<char*>(heap.Realloc(p, 200));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(heap.GetUsableSize(q) >= 200u, true);
    EXPECT_TRUE(heap.ValidateHeap(2));
    EXPECT_TRUE(texts.empty());
    heap.Free(q);
    heap.Free(a);
}

// The bytes of an allocation are divided among separate counters: here 64 in the heap are 20 of
// guard and 44 for the caller, while the debug block and the node are counted on their own.
TEST_F(NonLocalTest, MetricsSplitEachBlockByPurpose) {
    Start(8192);
    heap.SetOption(NonLocalAllocator::kOptionEnableMetrics, 1);
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdGuard);
    heap.SetGuardSize(0.5f, 8, 64);
    void* p = heap.Malloc(40);  // block 64 with a 20-byte guard; debug block 12 bytes
    void* a = heap.MallocAligned(16, 64, 0);
    // Frees the second allocation so that the current count, 1, differs from the historical count
    // and the maximum, both 2.
    heap.Free(a);
    ASSERT_EQ(heap.GetDebugDataBlock(p, nullptr), 12u);

    const auto all = heap.GetMetrics(Debug::kMetricTypeAll);
    EXPECT_EQ(all.mnAllocationCount, 1u);
    EXPECT_EQ(all.mnAllocationCountHistorical, 2u);
    EXPECT_EQ(all.mnAllocationCountMax, 2u);
    EXPECT_EQ(all.mnFreeCountHistorical, 1u);
    EXPECT_EQ(all.mnAllocationVolume, 64u);
    // Indexed by metric type. The loop starts at 1, since the totals of type 0 were checked above.
    const uint64_t expected[] = {64, 12 + sizeof(NonLocalAllocator::Node), 20, 44};
    for (int type = 1; type < Debug::kMetricTypeCount; ++type) {
        const auto m = heap.GetMetrics(type);
        EXPECT_EQ(m.mnAllocationVolume, expected[type]) << type;
        EXPECT_EQ(m.mnAllocationCount, 1u) << type;
    }
    // Shrinking in place moves bytes from the caller's to the guard.
    heap.Realloc(p, 8);
    // The caller keeps 8 of the 64 bytes and the guard takes the other 56; their sum does not
    // change.
    EXPECT_EQ(heap.GetMetrics(Debug::kMetricTypeDebug).mnAllocationVolume, 56u);
    EXPECT_EQ(heap.GetMetrics(Debug::kMetricTypeUser).mnAllocationVolume, 8u);
    heap.Free(p);
    for (int type = 0; type < Debug::kMetricTypeCount; ++type)
        EXPECT_EQ(heap.GetMetrics(type).mnAllocationVolume, 0u) << type;
    // A type beyond the last one is answered with zeros.
    EXPECT_EQ(heap.GetMetrics(9).mnAllocationCountHistorical, 0u);
    EXPECT_TRUE(errors.empty());
}

// One recorded hook call. The defaulted comparison goes through all the fields, so a whole
// sequence can be checked against a list of expected calls.
struct HookCall {
    bool entry;
    int32_t type, kind;
    size_t size;
    void* input;
    void* output;
    bool operator==(const HookCall&) const = default;
};

TEST_F(NonLocalTest, HooksSeeEveryRequestBeforeAndAfter) {
    Start(8192);
    std::vector<HookCall> calls;
    heap.SetHookFunction(
        [](const NonLocalAllocator::HookInfo* info, void* context) {
            static_cast<std::vector<HookCall>*>(context)->push_back({info->mbEntry, info->mHookType,
                                                                     info->mAllocationKind, info->mnRequestedSize,
                                                                     info->mpDataInput, info->mpDataOutput});
        },
        &calls);
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdGuard);
    heap.SetGuardSize(0.5f, 8, 64);
    void* p = heap.Malloc(40);
    void* a = heap.MallocAligned(32, 64, 0);
    void* q = heap.Realloc(p, 100);
    heap.Free(q);
    void* huge = heap.Malloc(1 << 20);
    EXPECT_EQ(huge, nullptr);
    heap.Free(a);
    using G = GeneralAllocator;
    // The requested size includes the guard: 40 + 20 = 60 and 32 + 16 = 48. Realloc carries over
    // the 20-byte guard that p already has, hence 120 and not 150. The failed request adds the
    // maximum of 64, and its exit call has a null output.
    const std::vector<HookCall> expected = {
        {true, G::kHookTypeMalloc, G::kAllocationKindMalloc, 60, nullptr, nullptr},
        {false, G::kHookTypeMalloc, G::kAllocationKindMalloc, 60, nullptr, p},
        {true, G::kHookTypeMalloc, G::kAllocationKindMallocAligned, 48, nullptr, nullptr},
        {false, G::kHookTypeMalloc, G::kAllocationKindMallocAligned, 48, nullptr, a},
        {true, G::kHookTypeMalloc, G::kAllocationKindRealloc, 120, p, nullptr},
        {false, G::kHookTypeMalloc, G::kAllocationKindRealloc, 120, p, q},
        {true, G::kHookTypeFree, G::kAllocationKindNone, 0, q, nullptr},
        {false, G::kHookTypeFree, G::kAllocationKindNone, 0, q, nullptr},
        {true, G::kHookTypeMalloc, G::kAllocationKindMalloc, (1u << 20) + 64, nullptr, nullptr},
        {false, G::kHookTypeMalloc, G::kAllocationKindMalloc, (1u << 20) + 64, nullptr, nullptr},
        {true, G::kHookTypeFree, G::kAllocationKindNone, 0, a, nullptr},
        {false, G::kHookTypeFree, G::kAllocationKindNone, 0, a, nullptr},
    };
    // The lengths must agree before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], expected[i]) << i;
}

TEST_F(NonLocalTest, DescriptionsCarryTheDebugFields) {
    Start(8192);
    // Extra fields are chosen by one bit per field number. Name and place come with the request's
    // own arguments and need no bit.
    const uint32_t wanted = (1u << Debug::kDebugDataIdFlags) | (1u << Debug::kDebugDataIdCallStack);
    char* p = static_cast<char*>(heap.MallocDebug(40, NonLocalAllocator::kAllocationFlagHigh, wanted, "keeper",
                                                  "goal.cpp", 77));
    ASSERT_NE(p, nullptr);
    char text[4000];
    // The call fills the buffer and returns the length before the string is constructed, so text
    // already holds the line when it is copied.
    const std::string line(text, heap.DescribeAllocation(p, text, sizeof text));
    EXPECT_NE(line.find("\tflags: high\t"), std::string::npos) << line;
    EXPECT_NE(line.find("\tname: keeper\t"), std::string::npos) << line;
    EXPECT_NE(line.find("\tloc: goal.cpp, 77\t"), std::string::npos) << line;
    EXPECT_NE(line.find("\tstack: "), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\n');

    // A short buffer drops the fields that do not fit and stays terminated.
    char shortText[120];
    const size_t shortLength = heap.DescribeAllocation(p, shortText, sizeof shortText);
    // The returned length leaves out the terminating zero, so it must stay below the size of the
    // buffer and agree with strlen.
    EXPECT_LT(shortLength, sizeof shortText);
    EXPECT_EQ(strlen(shortText), shortLength);

    // A plain block says nothing of debug data.
    char* q = static_cast<char*>(heap.Malloc(16));
    const std::string plain(text, heap.DescribeAllocation(q, text, sizeof text));
    EXPECT_EQ(plain.find("name:"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("flags:"), std::string::npos) << plain;
    heap.Free(q);
    heap.Free(p);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace Vy::Allocator
