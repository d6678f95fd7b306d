// The debug allocator: guard sizing and guard checks, the record layout at a
// chunk's end, delayed freeing and its fill checks, the pointer map (double
// frees, reallocation, separate debug data), metrics, descriptions and the
// profile the host's debug heap runs with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocator/debug/general_allocator_debug.h"

namespace Vy::Allocator::test {
namespace {

using Debug = GeneralAllocatorDebug;

// The expression is copied into a string, so the test can read it long after the failure callback
// has returned.
struct Reported {
    int32_t id;
    std::string expression;
};

// Turns the heap's assertion failures into a list the tests can inspect, and opens the
// delayed-free helpers to them. Without a core the heap starts from nothing; with one it gets a
// fixed block to work in.
class TestableDebugAllocator : public GeneralAllocatorDebug {
public:
    using GeneralAllocatorDebug::DescribeChunk;
    using GeneralAllocatorDebug::IsDelayed;
    using GeneralAllocatorDebug::DelayedFreeListSize;
    using GeneralAllocatorDebug::DelayedFreeVolume;

    TestableDebugAllocator(void* core = nullptr, size_t coreSize = 0) : GeneralAllocatorDebug(core, coreSize, false) {
        // Passes itself as the context, because the callback is a static function and has no other
        // way to find its object.
        SetAssertionFailureFunction(&Record, this);
    }
    GVMMutex* Mutex() const { return mpMutex; }
    // Takes the heap's mutex for the look-up and turns the caller's pointer into its chunk, which
    // is what IsDelayed works on.
    bool Delayed(const void* p) {
        ScopedMutexLock lock(mpMutex);
        return IsDelayed(GetChunkPtrFromDataPtr(p));
    }
    bool HasError(int32_t id) const {
        for (const Reported& r : errors)
            if (r.id == id) return true;
        return false;
    }
    // Grows until a test clears it, so a count of one holds only if nothing was reported before.
    std::vector<Reported> errors;

private:
    static void Record(const AssertionFailureInfo* info, void* context) {
        static_cast<TestableDebugAllocator*>(context)->errors.push_back({info->mnErrorId, info->mpExpression});
    }
};

// Makes the mask for one debug field from its id: field 3 gives 8, and fields are combined with a
// bitwise or.
constexpr uint32_t Bit(uint32_t id) { return 1u << id; }

TEST(GeneralAllocatorDebugGuard, GuardSizeFollowsRatioMinimumAndMaximum) {
    TestableDebugAllocator heap;
    EXPECT_EQ(heap.GetGuardSize(100), 0u) << "no guard until field 11 is a default";
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdGuard);
    // The guard is a quarter of the request, held between 8 and 10000 bytes. 100 gives 25, 16
    // would give 4 and is raised to 8, and 100000 would give 25000 and is cut to 10000. The last
    // two rows sit at and just below the upper limit.
    const struct {
        size_t request, guard;
    } table[] = {{100, 25}, {16, 8}, {0, 8}, {100000, 10000}, {40000, 10000}, {39996, 9999}};
    for (const auto& row : table) EXPECT_EQ(heap.GetGuardSize(row.request), row.guard) << row.request;
    // A ratio of zero turns guards off altogether: the minimum of 8 no longer applies, and the
    // default flag is cleared as well.
    heap.SetGuardSize(0.0f, 8, 10000);
    EXPECT_EQ(heap.GetGuardSize(100), 0u);
    EXPECT_EQ(heap.GetDefaultDebugDataFlags() & Bit(Debug::kDebugDataIdGuard), 0u);
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorDebugGuard, WritingPastTheBlockIsReportedByTheNextFree) {
    TestableDebugAllocator heap;
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdGuard);
    // The three sizes reach the guard in different ways: 100 gives 25 bytes, 10 falls under the
    // minimum and gets 8, and 5000 gives 1250.
    for (size_t n : {size_t(100), size_t(10), size_t(5000)}) {
        SCOPED_TRACE(n);
        heap.errors.clear();
        char* p = static_cast<char*>(heap.Malloc(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.GetUsableSize(p), n) << "the guard starts right after the caller's bytes";
        EXPECT_TRUE(heap.ValidateHeap(3));
        // Overwrites the first guard byte, the smallest overrun there is.
        p[n] = 0;
        EXPECT_FALSE(heap.ValidateHeap(3));
        // Cleared so that the single report expected below belongs to Free and not to the
        // validation before it.
        heap.errors.clear();
        heap.Free(p);
        ASSERT_EQ(heap.errors.size(), 1u);
        EXPECT_EQ(heap.errors[0].id, GeneralAllocator::kGAErrorCorruptedFill);
        // rfind with position 0 tests for a prefix; the address that follows changes from run to
        // run and is left out.
        EXPECT_EQ(heap.errors[0].expression.rfind("GeneralAllocatorDebug::VerifyGuardFill failure.\naddr: ", 0), 0u)
            << heap.errors[0].expression;
    }
}

// Reads the record byte by byte from the chunk's end, so it fails when the layout changes even if
// the accessors still agree with each other.
TEST(GeneralAllocatorDebugRecords, OneFieldSitsAtTheChunkEndBelowTheLengthWord) {
    TestableDebugAllocator heap;
    char* p = static_cast<char*>(heap.MallocDebug(100, 0, Bit(Debug::kDebugDataIdSize), nullptr, nullptr, 0));
    ASSERT_NE(p, nullptr);
    const Chunk* chunk = GetChunkPtrFromDataPtr(p);
    // Going down from the end come the length word, the field's size and its id, two bytes each,
    // and then the field's data. With an 8-byte size_t the data takes 8 bytes, the length word
    // holds 12, and the whole record takes 14.
    const char* end = reinterpret_cast<const char*>(chunk) + GetChunkSize(chunk);
    uint16_t length, size, id;
    memcpy(&length, end - 2, 2);
    memcpy(&size, end - 4, 2);
    memcpy(&id, end - 6, 2);
    size_t stored;
    // Copied with memcpy, since the data lies 6 bytes below the chunk's end and need not be
    // aligned for its type.
    memcpy(&stored, end - 6 - sizeof(size_t), sizeof stored);
    EXPECT_EQ(length, sizeof(size_t) + 4);
    EXPECT_EQ(size, sizeof(size_t));
    EXPECT_EQ(id, Debug::kDebugDataIdSize);
    EXPECT_EQ(stored, 100u);
    // The caller's usable bytes run up to the start of the record, so they may be more than the
    // 100 requested.
    EXPECT_EQ(heap.GetUsableSize(p), size_t(end - 6 - sizeof(size_t) - p));
    EXPECT_GE(heap.GetUsableSize(p), 100u);
    const void* start = nullptr;
    // The block size includes the length word itself, which the stored length leaves out: 12
    // becomes 14.
    EXPECT_EQ(heap.GetDebugDataBlock(p, Debug::kDebugDataLocationChunk, &start), length + 2u);
    EXPECT_EQ(start, end - 2 - length);
    // New fill covers the caller's bytes.
    EXPECT_EQ(static_cast<unsigned char>(p[0]), 0xCD);
    EXPECT_EQ(static_cast<unsigned char>(p[99]), 0xCD);
    heap.Free(p);
    EXPECT_TRUE(heap.errors.empty());
}

// Checks that fields asked for by mask and those given as arguments, the name and the place, end
// up in the same record.
TEST(GeneralAllocatorDebugRecords, DebugCallsRecordNamePlaceAndFields) {
    TestableDebugAllocator heap;
    const uint32_t fields = Bit(Debug::kDebugDataIdAllocator) | Bit(Debug::kDebugDataIdFlags) |
                            Bit(Debug::kDebugDataIdAlignment) | Bit(Debug::kDebugDataIdCallStack) |
                            Bit(Debug::kDebugDataIdAllocationCount) | Bit(Debug::kDebugDataIdOverhead);
    void* p = heap.MallocAlignedDebug(200, 64, 0, kAllocationFlagEndFit, fields, "texture", "src/gfx/tex.cpp", 42);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p, 64));
    char name[32] = {};
    size_t n = 0;
    ASSERT_NE(heap.GetDebugData(p, Debug::kDebugDataIdName, name, sizeof name, &n), nullptr);
    EXPECT_STREQ(name, "texture");
    // The stored size counts the terminator: 7 letters and one zero byte.
    EXPECT_EQ(n, 8u);
    Debug* owner = nullptr;
    heap.GetDebugData(p, Debug::kDebugDataIdAllocator, &owner, sizeof owner, nullptr);
    EXPECT_EQ(owner, &heap);
    size_t alignment = 0;
    heap.GetDebugData(p, Debug::kDebugDataIdAlignment, &alignment, sizeof alignment, nullptr);
    EXPECT_EQ(alignment, 64u);
    // The time was not asked for, so the answer is null and the size is set to 0, which replaces
    // the 8 left from the name.
    EXPECT_EQ(heap.GetDebugData(p, Debug::kDebugDataIdTime, nullptr, 0, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_GE(heap.GetUsableSize(p), 200u);

    char text[767];
    heap.DescribeData(p, text, sizeof text);
    // The description is one line of fields, each ended by a tab, with a line break at the end;
    // the checks look for single fields and do not depend on their order.
    const std::string line = text;
    EXPECT_NE(line.find("flags: end-fit\t"), std::string::npos) << line;
    EXPECT_NE(line.find("name: texture\t"), std::string::npos) << line;
    EXPECT_NE(line.find("loc: src/gfx/tex.cpp, 42\t"), std::string::npos) << line;
    EXPECT_NE(line.find("stack: "), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\n');

    // Existing fields can be overwritten, missing ones are not added afterwards.
    const size_t newCount = 7;
    EXPECT_NE(heap.SetDebugData(p, Debug::kDebugDataIdAllocationCount, &newCount, sizeof newCount), nullptr);
    // The record in a chunk has no room to grow, so a field that was not there at allocation
    // cannot be added.
    EXPECT_EQ(heap.SetDebugData(p, Debug::kDebugDataIdGroupId, &newCount, 4), nullptr);
    // Sizes and lengths are 16-bit words and a field adds 4 bytes of its own, so 65535 bytes of
    // data would need a length of 65539.
    std::vector<char> big(65535);
    EXPECT_EQ(heap.SetDebugData(p, Debug::kDebugDataIdName, big.data(), big.size()), nullptr);
    EXPECT_TRUE(heap.HasError(GeneralAllocator::kGAErrorRequestedSizeTooLarge));
    heap.Free(p);
}

TEST(GeneralAllocatorDebugRecords, FormatPlaceCutsDirectoriesAndTruncates) {
    TestableDebugAllocator heap;
    // FormatPlace is called with the heap's mutex held, and it is released by hand because no
    // scope object is used here.
    GVMMutexLock(heap.Mutex());
    char buffer[64];
    // Both kinds of slash end a directory. What remains is 8 characters of file name, 2 of line
    // number, 4 of note and two separators of 2, which makes 18.
    EXPECT_EQ(heap.FormatPlace(buffer, sizeof buffer, "a/b\\c/file.cpp", 12, "note"), 18u);
    EXPECT_STREQ(buffer, "file.cpp, 12, note");
    // Six bytes hold five characters and the terminator, and the answer is the length written, not
    // the length the full text would have had.
    EXPECT_EQ(heap.FormatPlace(buffer, 6, "file.cpp", 12, nullptr), 5u);
    EXPECT_STREQ(buffer, "file.");
    EXPECT_EQ(heap.FormatPlace(buffer, sizeof buffer, nullptr, 0, "only"), 4u);
    GVMMutexUnlock(heap.Mutex());
}

// With a count of 2 the list ends up holding three blocks, because the newest one is kept on top
// of the count. Of four freed blocks, 0 and 1 stay, 3 stays as the newest, and 2 is released.
TEST(GeneralAllocatorDebugDelayedFree, CountPolicyReleasesNewestBeyondTheCount) {
    TestableDebugAllocator heap;
    heap.SetDelayedFreePolicy(Debug::kDelayedFreePolicyCount, 2);
    void* blocks[4];
    for (void*& b : blocks) b = heap.Malloc(64);
    for (void* b : blocks) heap.Free(b);
    EXPECT_TRUE(heap.Delayed(blocks[0]));
    EXPECT_TRUE(heap.Delayed(blocks[1]));
    EXPECT_FALSE(heap.Delayed(blocks[2]));
    EXPECT_TRUE(heap.Delayed(blocks[3]));
    EXPECT_EQ(heap.DelayedFreeListSize(), 3u);
    // The first bytes of a delayed block hold the list links, so the fill can be seen only after
    // them.
    EXPECT_EQ(static_cast<unsigned char*>(blocks[0])[Debug::kLinkBytes], 0xDE);
    EXPECT_TRUE(heap.ValidateHeap(3));
    EXPECT_EQ(heap.DelayedFreeListSize(), 3u) << "validation leaves delayed blocks delayed";

    // Too small to hold the list links: released at once.
    void* tiny = heap.Malloc(8);
    heap.Free(tiny);
    EXPECT_FALSE(heap.Delayed(tiny));
    // Releasing the blocks checks their fill as well, so the empty error list below also shows
    // that nothing wrote to them.
    heap.ClearDelayedFreeList();
    EXPECT_EQ(heap.DelayedFreeListSize(), 0u);
    EXPECT_EQ(heap.DelayedFreeVolume(), 0u);
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorDebugDelayedFree, WriteAfterFreeIsReportedOnRelease) {
    TestableDebugAllocator heap;
    // A volume of 1 MiB is far more than the 300-byte block, so it stays delayed until the list is
    // cleared.
    heap.SetDelayedFreePolicy(Debug::kDelayedFreePolicyVolume, 1 << 20);
    char* p = static_cast<char*>(heap.Malloc(300));
    heap.Free(p);
    // Lands in the delayed block's fill; the write goes unnoticed until the release compares the
    // fill.
    p[40] = 1;
    heap.ClearDelayedFreeList();
    ASSERT_EQ(heap.errors.size(), 1u);
    EXPECT_EQ(heap.errors[0].id, GeneralAllocator::kGAErrorCorruptedFill);
    EXPECT_EQ(heap.errors[0].expression.rfind("GeneralAllocatorDebug::VerifyDelayedFreeFill failure.\n", 0), 0u);
}

TEST(GeneralAllocatorDebugDelayedFree, AllocationReleasesDelayedBlocksWhenMemoryRunsOut) {
    // A fixed core with system allocation turned off makes the heap run out at a known point. At
    // 20000 bytes each, at most 13 blocks fit in 256 KiB.
    alignas(16) static char core[256 * 1024];
    TestableDebugAllocator heap(core, sizeof core);
    heap.SetOption(GeneralAllocator::kOptionEnableSystemAlloc, 0);
    // The count is far above the number of blocks that fit, so the policy itself releases none of
    // them.
    heap.SetDelayedFreePolicy(Debug::kDelayedFreePolicyCount, 1000);
    std::vector<void*> blocks;
    while (void* p = heap.Malloc(20000)) blocks.push_back(p);
    ASSERT_GE(blocks.size(), 8u);
    for (void* p : blocks) heap.Free(p);
    EXPECT_EQ(heap.DelayedFreeListSize(), blocks.size());
    // The heap is full of delayed blocks, so this request can succeed only by releasing them; it
    // empties the whole list and not just enough for itself.
    void* again = heap.Malloc(20000);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(heap.DelayedFreeListSize(), 0u);
    heap.Free(again);
    EXPECT_TRUE(heap.ValidateHeap(3));
}

TEST(GeneralAllocatorDebugDelayedFree, TimePolicyKeepsBlocksForTheirAge) {
    TestableDebugAllocator heap;
    // The age is long enough that neither block can reach it while the test runs.
    heap.SetDelayedFreePolicy(Debug::kDelayedFreePolicyTime, 1000);
    void* a = heap.Malloc(100);
    void* b = heap.Malloc(100);
    heap.Free(a);
    heap.Free(b);
    EXPECT_TRUE(heap.Delayed(a));
    EXPECT_TRUE(heap.Delayed(b));
    heap.SetDelayedFreePolicy(Debug::kDelayedFreePolicyCount, 0);  // a policy change releases them
    EXPECT_EQ(heap.DelayedFreeListSize(), 0u);
    // With an age of 0 a block is old enough at once, yet the newest stays: d remains delayed
    // until another free or a clear.
    heap.SetDelayedFreePolicy(Debug::kDelayedFreePolicyTime, 0);
    void* c = heap.Malloc(100);
    void* d = heap.Malloc(100);
    heap.Free(c);
    heap.Free(d);  // c has been delayed for 0 seconds or more: released
    EXPECT_FALSE(heap.Delayed(c));
    EXPECT_TRUE(heap.Delayed(d));
    heap.ClearDelayedFreeList();
    EXPECT_TRUE(heap.errors.empty());
}

// Changing the fill bytes has to rewrite the blocks that already carry the old ones, or later
// checks would report them as damaged.
TEST(GeneralAllocatorDebugDelayedFree, NewFillValuesAreAppliedToExistingBlocks) {
    TestableDebugAllocator heap;
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdGuard);
    unsigned char* live = static_cast<unsigned char*>(heap.Malloc(100));
    unsigned char* freed = static_cast<unsigned char*>(heap.Malloc(100));
    unsigned char* released = static_cast<unsigned char*>(heap.Malloc(400));
    void* keep = heap.Malloc(100);
    // Freed before the policy is set, so it becomes a free chunk, while the block freed after it
    // is delayed.
    heap.Free(released);
    heap.SetDelayedFreePolicy(Debug::kDelayedFreePolicyCount, 10);
    heap.Free(freed);
    // In the order checked below: 0x11 for free chunks, 0x22 for delayed blocks, 0x33 for new
    // blocks and 0x44 for guards.
    heap.SetFillValues(0x11, 0x22, 0x33, 0x44, 0xFE);
    // The request was 100 bytes, so index 100 is the first byte of the guard.
    EXPECT_EQ(live[100], 0x44) << "guard refilled";
    EXPECT_EQ(freed[Debug::kLinkBytes], 0x22) << "delayed block refilled";
    EXPECT_EQ(freed[100], 0x44) << "the delayed block's guard too";
    // The offset skips the start of the free chunk, where the heap keeps its own links.
    EXPECT_EQ(released[sizeof(Chunk)], 0x11) << "free chunk refilled";
    unsigned char* fresh = static_cast<unsigned char*>(heap.Malloc(50));
    EXPECT_EQ(fresh[0], 0x33);
    EXPECT_TRUE(heap.ValidateHeap(3));
    heap.Free(fresh);
    heap.Free(live);
    heap.Free(keep);
    // Releases the delayed blocks while their fill can still be compared, so a block that was not
    // refilled would show up in the errors.
    heap.ClearDelayedFreeList();
    for (const Reported& r : heap.errors) ADD_FAILURE() << r.id << " " << r.expression;
}

// The pointer map knows which addresses are live, so a second free is caught although the block's
// memory is still held in the delayed list.
TEST(GeneralAllocatorDebugMap, DoubleFreeIsRefusedAndChangesNothing) {
    TestableDebugAllocator heap;
    heap.SetOption(Debug::kOptionEnableDebugDataMap, 1);
    heap.SetOption(Debug::kOptionEnableMetrics, 1);
    heap.SetDelayedFreePolicy(Debug::kDelayedFreePolicyCount, 10);
    void* p = heap.Malloc(64);
    EXPECT_EQ(heap.ValidateAddress(p, GeneralAllocator::kAddressTypeExact), p);
    heap.Free(p);
    // The address leaves the map when it is freed, not later when the delayed block is released.
    EXPECT_EQ(heap.ValidateAddress(p, GeneralAllocator::kAddressTypeExact), nullptr);
    // Taken after the first free, so that the second one must leave the historical count where it
    // is.
    const Debug::Metrics before = heap.GetMetrics(Debug::kMetricTypeAll);
    heap.Free(p);
    ASSERT_EQ(heap.errors.size(), 1u);
    EXPECT_EQ(heap.errors[0].id, GeneralAllocator::kGAErrorBadUserPointer);
    EXPECT_EQ(heap.errors[0].expression, "bPointerIsValid");
    // A block linked in twice would damage the list; the length of 1 shows that the second free
    // stopped before that.
    EXPECT_EQ(heap.DelayedFreeListSize(), 1u);
    EXPECT_EQ(heap.GetMetrics(Debug::kMetricTypeAll).mnFreeCountHistorical, before.mnFreeCountHistorical);
    // A freed block cannot be resized either.
    EXPECT_EQ(heap.Realloc(p, 500), nullptr);
    EXPECT_EQ(heap.errors.back().expression, "VerifyFromDebugDataMap(pData)");
    // The refused resize must not take the block off the delayed list either.
    EXPECT_TRUE(heap.Delayed(p));
    heap.errors.clear();
    EXPECT_TRUE(heap.ValidateHeap(3));
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorDebugMap, ReallocKeepsRecordsAndMapEntry) {
    TestableDebugAllocator heap;
    heap.SetOption(Debug::kOptionEnableDebugDataMap, 1);
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdGuard);
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdSize);
    // The mask is 0, but the record still gets the default fields, guard and size, and the name
    // and place given as arguments.
    char* p = static_cast<char*>(heap.MallocDebug(40, 0, 0, "grow", "x.cpp", 3));
    // Takes the memory after p, so that p cannot grow where it stands.
    void* blocker = heap.Malloc(40);
    memcpy(p, "0123456789", 10);
    char* q = static_cast<char*>(heap.Realloc(p, 4000));
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q, p) << "the neighbour forces a move";
    EXPECT_EQ(memcmp(q, "0123456789", 10), 0);
    char name[8] = {};
    EXPECT_NE(heap.GetDebugData(q, Debug::kDebugDataIdName, name, sizeof name, nullptr), nullptr);
    EXPECT_STREQ(name, "grow");
    // The record moves with the block but its size field is rewritten, so it reads 4000 and not
    // the original 40.
    size_t size = 0;
    heap.GetDebugData(q, Debug::kDebugDataIdSize, &size, sizeof size, nullptr);
    EXPECT_EQ(size, 4000u);
    EXPECT_GE(heap.GetUsableSize(q), 4000u);
    EXPECT_EQ(heap.ValidateAddress(q, GeneralAllocator::kAddressTypeExact), q);
    // The map entry has to follow the move: the new address is found and the old one no longer is.
    EXPECT_EQ(heap.ValidateAddress(p, GeneralAllocator::kAddressTypeExact), nullptr);
    // Shrinking in place keeps them too.
    char* r = static_cast<char*>(heap.Realloc(q, 100));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(heap.GetDebugData(r, Debug::kDebugDataIdName, name, sizeof name, nullptr), nullptr);
    EXPECT_TRUE(heap.ValidateHeap(3));
    heap.Free(r);
    heap.Free(blocker);
    EXPECT_TRUE(heap.errors.empty());
}

// Uses up the map's memory on purpose, to show that a move reuses the node the block already has.
TEST(GeneralAllocatorDebugMap, MovingReallocNeedsNoNewMapMemory) {
    alignas(16) static char mapCore[64 * 1024];
    // Declared before the heap that uses it, so it is still there when that heap is destroyed.
    GeneralAllocator mapHeap(mapCore, sizeof mapCore, false, false);
    mapHeap.SetOption(GeneralAllocator::kOptionEnableSystemAlloc, 0);
    TestableDebugAllocator heap;
    // Set before the map is turned on, so that the map's nodes come from the small fixed heap.
    heap.SetDebugDataMapAllocator(&mapHeap);
    heap.SetOption(Debug::kOptionEnableDebugDataMap, 1);
    void* p = heap.Malloc(40);
    void* blocker = heap.Malloc(40);
    std::vector<void*> fill;
    // Goes from large blocks down to small ones, because the gaps left when 1024 bytes no longer
    // fit can still hold 64 or 8.
    for (size_t size : {size_t(1024), size_t(64), size_t(8)})
        while (void* f = mapHeap.Malloc(size)) fill.push_back(f);
    EXPECT_EQ(heap.Malloc(40), nullptr) << "no map node, no allocation";
    // The block moves, but needs no second node, so it succeeds where the plain allocation above
    // failed.
    void* q = heap.Realloc(p, 5000);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(heap.ValidateAddress(q, GeneralAllocator::kAddressTypeExact), q);
    heap.Free(q);
    heap.Free(blocker);
    EXPECT_TRUE(heap.errors.empty());
    // Given back only after the heap's own blocks are gone, since their map nodes live in the same
    // small heap.
    for (void* f : fill) mapHeap.Free(f);
}

TEST(GeneralAllocatorDebugMap, LargeDebugBlocksSurviveReallocThroughATemporaryChunk) {
    TestableDebugAllocator heap;
    // Long enough to make the debug record far larger than the 10 bytes of the allocation itself.
    const std::string name(1500, 'n');
    void* p = heap.MallocDebug(10, 0, 0, name.c_str(), nullptr, 0);
    void* blocker = heap.Malloc(10);
    void* q = heap.Realloc(p, 3000);
    ASSERT_NE(q, nullptr);
    // One byte longer than the name, for the terminator that is stored with it.
    std::string stored(1501, 0);
    size_t n = 0;
    // Writes into the string's own storage; the size it reports must be the full 1501 and not a
    // shortened one.
    heap.GetDebugData(q, Debug::kDebugDataIdName, stored.data(), stored.size(), &n);
    EXPECT_EQ(n, 1501u);
    EXPECT_STREQ(stored.c_str(), name.c_str());
    EXPECT_TRUE(heap.ValidateHeap(3));
    heap.Free(q);
    heap.Free(blocker);
    EXPECT_TRUE(heap.errors.empty());
}

TEST(GeneralAllocatorDebugMap, SeparateDebugDataLivesOutsideTheChunk) {
    TestableDebugAllocator heap;
    heap.SetDebugDataLocation(Debug::kDebugDataLocationSeparate);
    // Separate records are found through the map, so the heap keeps it on, and the look-ups below
    // work despite this call.
    heap.SetOption(Debug::kOptionEnableDebugDataMap, 0);  // refused while the location is separate
    void* p = heap.MallocDebug(100, 0, Bit(Debug::kDebugDataIdSize), "apart", nullptr, 0);
    ASSERT_NE(p, nullptr);
    // The chunk still ends in its two-byte length word, with no fields under it.
    EXPECT_EQ(heap.GetDebugDataBlock(p, Debug::kDebugDataLocationChunk, nullptr), 2u) << "only the length word";
    char name[8] = {};
    EXPECT_NE(heap.GetDebugData(p, Debug::kDebugDataIdName, name, sizeof name, nullptr), nullptr);
    EXPECT_STREQ(name, "apart");
    const uint32_t group = 9;
    // Records outside the chunk can grow, so a missing field is added here, where a record in a
    // chunk answers null.
    ASSERT_NE(heap.SetDebugData(p, Debug::kDebugDataIdGroupId, &group, sizeof group), nullptr) << "added by growing";
    uint32_t read = 0;
    heap.GetDebugData(p, Debug::kDebugDataIdGroupId, &read, sizeof read, nullptr);
    EXPECT_EQ(read, 9u);
    size_t size = 0;
    heap.GetDebugData(p, Debug::kDebugDataIdSize, &size, sizeof size, nullptr);
    EXPECT_EQ(size, 100u);
    EXPECT_TRUE(heap.ValidateHeap(3));
    heap.Free(p);
    for (const Reported& r : heap.errors) ADD_FAILURE() << r.id << " " << r.expression;
}

// Splits one chunk into three categories: the caller's bytes, the debug record and the chunk
// header, which together must give the chunk's size.
TEST(GeneralAllocatorDebugMetrics, OneAllocationIsCountedByCategory) {
    TestableDebugAllocator heap;
    heap.SetOption(Debug::kOptionEnableMetrics, 1);
    heap.SetDefaultDebugDataFlag(Debug::kDebugDataIdSize);
    void* p = heap.Malloc(100);
    // Read back from the heap and not written as numbers, because rounding and record size depend
    // on the platform.
    const size_t chunk = GetChunkSize(GetChunkPtrFromDataPtr(p));
    const size_t debug = heap.GetDebugDataBlock(p, Debug::kDebugDataLocationChunk, nullptr);
    const Debug::Metrics user = heap.GetMetrics(Debug::kMetricTypeUser);
    EXPECT_EQ(user.mnAllocationCount, 1u);
    // The user volume is what remains of the chunk, so it includes rounding and can be more than
    // the 100 bytes requested.
    EXPECT_EQ(user.mnAllocationVolume, chunk - debug - kChunkHeaderSize);
    EXPECT_EQ(heap.GetMetrics(Debug::kMetricTypeDebug).mnAllocationVolume, debug);
    EXPECT_EQ(heap.GetMetrics(Debug::kMetricTypeSystem).mnAllocationVolume, kChunkHeaderSize);
    EXPECT_EQ(heap.GetMetrics(Debug::kMetricTypeAll).mnAllocationVolume, chunk);
    heap.Free(p);
    const Debug::Metrics all = heap.GetMetrics(Debug::kMetricTypeAll);
    EXPECT_EQ(all.mnAllocationCount, 0u);
    EXPECT_EQ(all.mnAllocationVolume, 0u);
    // Freeing brings the current values to zero, while the historical ones keep the whole chunk
    // and the one allocation.
    EXPECT_EQ(all.mnFreeVolumeHistorical, chunk);
    EXPECT_EQ(heap.GetAllocationCountHistorical(), 1u);
}

// Runs a long mix of calls with the debug features on together, where a clash between two of them
// would show as a reported error.
TEST(GeneralAllocatorDebugProfile, HostHeapSettingsRunCleanUnderAutoValidation) {
    TestableDebugAllocator heap;
    for (uint32_t id : {2u, 3u, 6u, 10u, 11u, 7u}) heap.SetDefaultDebugDataFlag(id);
    heap.SetOption(Debug::kOptionEnableMetrics, 1);
    heap.SetOption(Debug::kOptionEnableDebugDataMap, 1);
    heap.SetAutoHeapValidation(3, 1);
    heap.SetDelayedFreePolicy(Debug::kDelayedFreePolicyCount, 16);
    std::vector<void*> live;
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    unsigned seed = 7;
    for (int i = 0; i < 400; ++i) {
        // Unsigned arithmetic wraps, and with 32 bits the first step gives 3429651764. That makes
        // n 2077 and picks case 3, which does nothing because no block is live yet.
        seed = seed * 1103515245u + 12345u;
        // Sizes run from 0 to 2999, so empty requests are part of the mix.
        const size_t n = (seed >> 8) % 3000;
        // Two of the four cases allocate and one frees, so the number of live blocks tends to grow
        // over the loop.
        switch ((seed >> 4) % 4) {
            case 0:
            case 1: live.push_back(heap.Malloc(n, (seed & 1) ? kAllocationFlagHigh : 0)); break;
            case 2:
                if (!live.empty()) {
                    // Frees the newest block, while the last case resizes the oldest, so the two
                    // work at different ends of the list.
                    heap.Free(live.back());
                    live.pop_back();
                }
                break;
            default:
                if (!live.empty()) live.front() = heap.Realloc(live.front(), n);
                break;
        }
        if (!live.empty()) {
            ASSERT_NE(live.back(), nullptr);
        }
    }
    EXPECT_TRUE(heap.ValidateHeap(3));
    // The count of 16 plus the newest block gives 17, and it shows that the mix freed enough
    // blocks to fill the list.
    EXPECT_EQ(heap.DelayedFreeListSize(), 17u) << "the policy value plus the newest";
    for (void* p : live) heap.Free(p);
    EXPECT_TRUE(heap.errors.empty()) << (heap.errors.empty() ? "" : heap.errors[0].expression);
    // Asking for the debug type's id has to answer this same object.
    EXPECT_EQ(heap.AsInterface(kTypeIdGeneralAllocatorDebug), &heap);
}

}  // namespace
}  // namespace Vy::Allocator::test
