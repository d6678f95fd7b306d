// Options, the hook function, init hooks and the type query of the general
// allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/allocator/general/testable_allocator.h"

namespace Vy::Allocator::test {
namespace {

using GA = GeneralAllocator;

// The rows share one heap and run in order, so a setting made by one row is still in force for the
// next. The row that limits the core increment relies on this: 100 << 20 is cut down to
// kDefaultNewCoreSize because the row before it has put the new core size back to its default.
TEST(GeneralAllocatorOptions, EachOptionSetsItsValue) {
    TestableAllocator heap;
    // Read from the heap because the rounding rows are stated in pages: 3 * page + 1 must become 4
    // * page, which is 12289 to 16384 where a page has 4096 bytes.
    const size_t page = heap.PageSize();
    struct Case {
        const char* name;
        int32_t option;
        size_t value;
        // A callable, not a value, because the setting has to be read after SetOption has run for
        // the row. The lambdas hold the heap by reference.
        std::function<size_t()> read;
        size_t expected;
    };
    // The expected value differs from the one passed in where the option caps, rounds, substitutes
    // a default or reduces to a flag. A fast-bin limit of 1 reads back as kMinChunkSize, since the
    // limit is kept as a chunk size; 5 for the top-down option reads back as 1.
    const Case cases[] = {
        {"fast bins capped at the largest bin", GA::kOptionMaxFastBinRequestSize, 1000,
         [&] { return heap.MaxFastBinChunkSize(); }, kLargestFastBinChunkSize},
        {"fast-bin limit at the cap", GA::kOptionMaxFastBinRequestSize, kLargestFastBinRequestSize,
         [&] { return heap.MaxFastBinChunkSize(); }, kLargestFastBinChunkSize},
        {"fast-bin limit below the cap", GA::kOptionMaxFastBinRequestSize, 1,
         [&] { return heap.MaxFastBinChunkSize(); }, kMinChunkSize},
        {"fast bins off", GA::kOptionMaxFastBinRequestSize, 0, [&] { return heap.MaxFastBinChunkSize(); }, 0},
        {"new core size at least a page", GA::kOptionNewCoreSize, 100, [&] { return heap.NewCoreSize(); }, page},
        {"new core size rounded to pages", GA::kOptionNewCoreSize, 3 * page + 1, [&] { return heap.NewCoreSize(); },
         4 * page},
        {"new core size default", GA::kOptionNewCoreSize, 0, [&] { return heap.NewCoreSize(); }, kDefaultNewCoreSize},
        {"increment at most the new core size", GA::kOptionCoreIncrementSize, 100 << 20,
         [&] { return heap.CoreIncrementSize(); }, kDefaultNewCoreSize},
        {"increment default", GA::kOptionCoreIncrementSize, 0, [&] { return heap.CoreIncrementSize(); },
         kDefaultCoreIncrementSize},
        {"trim threshold", GA::kOptionTrimThreshold, 12345, [&] { return heap.TrimThreshold(); }, 12345},
        {"top pad", GA::kOptionTopPad, 777, [&] { return heap.TopPad(); }, 777},
        {"map threshold", GA::kOptionMMapThreshold, 1 << 20, [&] { return heap.MMapThreshold(); }, 1 << 20},
        {"map count limit", GA::kOptionMMapMaxAllowed, 3, [&] { return size_t(heap.MMapMaxAllowed()); }, 3},
        {"maps top down", GA::kOptionMMapTopDown, 5, [&] { return size_t(heap.MMapTopDown()); }, 1},
        {"system memory off", GA::kOptionEnableSystemAlloc, 0, [&] { return size_t(heap.SystemAllocEnabled()); }, 0},
        {"system memory on", GA::kOptionEnableSystemAlloc, 9, [&] { return size_t(heap.SystemAllocEnabled()); }, 1},
        {"trace internal chunks", GA::kOptionTraceInternalMemory, 1, [&] { return size_t(heap.TraceInternalMemory()); },
         1},
        {"failure retry limit", GA::kOptionMaxMallocFailureCount, 4, [&] { return size_t(heap.MaxMallocFailureCount()); },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heap.SetOption(c.option, c.value);
        EXPECT_EQ(c.read(), c.expected);
    }
    EXPECT_TRUE(heap.errors.empty());
}

// Tries ids on both sides of the known options, a negative one included. The value 5 differs from
// the defaults compared below, so a write that landed in one of those settings would show.
TEST(GeneralAllocatorOptions, UnknownOptionsChangeNothing) {
    TestableAllocator heap;
    heap.SetOption(0, 5);
    heap.SetOption(14, 5);
    heap.SetOption(-1, 5);
    EXPECT_EQ(heap.MaxFastBinChunkSize(), ChunkSizeForRequest(kDefaultMaxFastBinRequestSize));
    EXPECT_EQ(heap.NewCoreSize(), kDefaultNewCoreSize);
    EXPECT_TRUE(heap.SystemAllocEnabled());
}

TEST(GeneralAllocatorOptions, FastBinsOffSendsSmallFreesToTheBins) {
    TestableAllocator heap;
    void* a = heap.Malloc(40);
    void* guard = heap.Malloc(40);
    heap.Free(a);
    EXPECT_TRUE(heap.ParkedChunksExist());
    // Block a is still parked here. Setting the limit to 0 has to empty the parked chunks as well
    // as stop new ones, or a would stay behind in a cache that is switched off.
    heap.SetOption(GA::kOptionMaxFastBinRequestSize, 0);
    EXPECT_FALSE(heap.ParkedChunksExist()) << "the option merges the parked chunks first";
    void* b = heap.Malloc(40);
    // The two sizes cover both places to park: a 40-byte block could go to the reuse cache or a
    // fast bin, while one of 600 bytes is beyond the default fast bins and could only go to the
    // reuse cache.
    void* c = heap.Malloc(600);
    void* guard2 = heap.Malloc(40);
    heap.Free(b);
    heap.Free(c);
    EXPECT_FALSE(heap.ParkedChunksExist()) << "neither the fast bins nor the reuse cache park";
    for (unsigned i = 0; i < kFastBinCount; ++i) EXPECT_EQ(heap.FastBinHead(i), nullptr);
    // The limit is restored before guard2 is freed, so that this one free shows parking at work
    // again.
    heap.SetOption(GA::kOptionMaxFastBinRequestSize, kDefaultMaxFastBinRequestSize);
    heap.Free(guard2);
    EXPECT_TRUE(heap.ParkedChunksExist()) << "parking is back on";
    heap.ClearCache();
    heap.Free(guard);
    heap.Walk();
    EXPECT_EQ(heap.CheckState(3), 0);
}

// 1000 is above the cap, so the limit becomes kLargestFastBinChunkSize and the fast bin with the
// highest index comes into use. The state check must accept a chunk there.
TEST(GeneralAllocatorOptions, TheLargestFastBinLimitPassesTheChecks) {
    TestableAllocator heap(nullptr, 1 << 20);
    heap.SetOption(GA::kOptionMaxFastBinRequestSize, 1000);
    std::vector<void*> blocks;
    // The bound is inclusive, which gives kReuseClassDepth + 1 blocks of one size: enough to fill
    // that size's reuse class and leave one over for the fast bin.
    for (uint32_t i = 0; i <= kReuseClassDepth; ++i) blocks.push_back(heap.Malloc(RequestSizeForChunk(kLargestFastBinChunkSize)));
    void* guard = heap.Malloc(10);
    for (void* p : blocks) heap.Free(p);  // the reuse cache takes all but the last
    EXPECT_NE(heap.FastBinHead(kFastBinCount - 1), nullptr) << "the last fast bin is in use";
    EXPECT_EQ(heap.CheckState(3), 0);
    EXPECT_TRUE(heap.errors.empty());
    heap.Free(guard);
}

// Blocks cross each switch on purpose: kept is allocated with the mutex and freed without it,
// unlocked the other way round. Neither change may disturb blocks that are already live.
TEST(GeneralAllocatorOptions, ThreadSafetyOffAndOnKeepsAWorkingHeap) {
    TestableAllocator heap;
    void* kept = heap.Malloc(100);
    ASSERT_NE(heap.Mutex(), nullptr);
    heap.SetOption(GA::kOptionEnableThreadSafety, 0);
    EXPECT_EQ(heap.Mutex(), nullptr);
    void* unlocked = heap.Malloc(200);
    heap.Free(kept);
    heap.SetOption(GA::kOptionEnableThreadSafety, 1);
    ASSERT_NE(heap.Mutex(), nullptr);
    // SetOption creates the mutex here, and must not return with it held.
    EXPECT_EQ(GVMMutexGetLockCount(heap.Mutex()), 0);
    void* locked = heap.Malloc(300);
    ASSERT_NE(locked, nullptr);
    heap.Free(unlocked);
    heap.Free(locked);
    // There is no ClearCache before this walk, so blocks still parked from the frees above must
    // not be counted as in use.
    EXPECT_EQ(heap.Walk().inUseChunks, 0u);
    EXPECT_TRUE(heap.errors.empty());
}

// With a single core the option can be turned on and off freely, and the fence appears and
// disappears with it. After a second core is added, the same request is ignored and the fence
// stays null.
TEST(GeneralAllocatorOptions, HighAllocationStaysOffOnceASecondCoreExists) {
    TestableAllocator heap(nullptr, 1 << 20);
    heap.SetOption(GA::kOptionEnableHighAllocation, 1);
    EXPECT_NE(heap.HighFence(), nullptr);
    heap.SetOption(GA::kOptionEnableHighAllocation, 0);
    EXPECT_EQ(heap.HighFence(), nullptr);
    ASSERT_TRUE(heap.AddCore(nullptr, 1 << 20));
    heap.SetOption(GA::kOptionEnableHighAllocation, 1);
    EXPECT_EQ(heap.HighFence(), nullptr);
}

// An id that does not match gives null, and zero is no exception: it does not act as a wildcard.
TEST(GeneralAllocatorOptions, AsInterfaceAnswersOnlyItsOwnTypeId) {
    TestableAllocator heap;
    EXPECT_EQ(heap.AsInterface(0x34AB224B), &heap);
    EXPECT_EQ(heap.AsInterface(0), nullptr);
    EXPECT_EQ(heap.AsInterface(0x8843221A), nullptr);
}

// The info is held by value, so the record of a request's entry keeps its null output even after
// the exit call has reported the result.
struct HookCall {
    GA::HookInfo info;
    int lockCount;
};

struct HookLog {
    TestableAllocator* heap = nullptr;
    std::vector<HookCall> calls;
    // The context must be a HookLog whose heap is already set, because the mutex is fetched
    // through it on each call. The tests therefore fill in log.heap before they install the hook.
    static void Hook(const GA::HookInfo* info, void* context) {
        HookLog* log = static_cast<HookLog*>(context);
        GVMMutex* mutex = log->heap->Mutex();
        // The count is taken while the hook runs, the only moment that shows whether the allocator
        // holds its lock. A heap without a mutex records -1, which can't be mistaken for an
        // unlocked mutex at 0.
        log->calls.push_back({*info, mutex ? GVMMutexGetLockCount(mutex) : -1});
    }
};

TEST(GeneralAllocatorHooks, EveryRequestIsSeenBeforeAndAfterOutsideTheLock) {
    // The heap gets its core before the hook is installed. A core added during the requests would
    // log a call of its own and shift the pairs that are matched by index below.
    TestableAllocator heap(nullptr, 1 << 20);
    HookLog log;
    log.heap = &heap;
    heap.SetHookFunction(&HookLog::Hook, &log);

    void* p = heap.Malloc(100, kAllocationFlagEndFit);
    // A realloc must log one pair only, of malloc type with p as its input. Calls from any inner
    // allocation or free would break the count.
    void* q = heap.Realloc(p, 5000);
    void* z = heap.Calloc(3, 7);
    void* a = heap.MallocAligned(50, 64, 16);
    size_t sizes[2] = {10, 20};
    void** many = heap.MallocMultiple(2, sizes, nullptr);
    void* own[3];
    void** same = heap.MallocMultiple(3, 8, own);
    heap.Free(q);

    struct Expected {
        GA::HookType type;
        GA::AllocationKind kind;
        size_t requested, element, count, alignment, offset;
        uint32_t flags;
        void* input;
        void* output;    // after the call
        void** arrayIn;  // before the call
        void** arrayOut;  // after the call
        const size_t* sizeArray;
    };
    // Rows follow the order of the requests above, and members left out at the end of a row are
    // null. The requested size is the total: 3 * 7 = 21 for Calloc, 10 + 20 = 30 for the size
    // array and 3 * 8 = 24 for the equal blocks. With a size array the element size is that total
    // too.
    const Expected expected[] = {
        {GA::kHookTypeMalloc, GA::kAllocationKindMalloc, 100, 100, 0, 0, 0, kAllocationFlagEndFit, nullptr, p},
        {GA::kHookTypeMalloc, GA::kAllocationKindRealloc, 5000, 5000, 0, 0, 0, 0, p, q},
        {GA::kHookTypeMalloc, GA::kAllocationKindCalloc, 21, 7, 3, 0, 0, 0, nullptr, z},
        {GA::kHookTypeMalloc, GA::kAllocationKindMallocAligned, 50, 50, 0, 64, 16, 0, nullptr, a},
        {GA::kHookTypeMalloc, GA::kAllocationKindMallocMultipleSizes, 30, 30, 2, 0, 0, 0, nullptr, nullptr, nullptr,
         many, sizes},
        {GA::kHookTypeMalloc, GA::kAllocationKindMallocMultiple, 24, 8, 3, 0, 0, 0, nullptr, nullptr, own, same},
        {GA::kHookTypeFree, GA::kAllocationKindNone, 0, 0, 0, 0, 0, 0, q, nullptr},
    };
    ASSERT_EQ(log.calls.size(), 2 * std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const Expected& e = expected[i];
        for (int phase = 0; phase < 2; ++phase) {
            // Request i owns two neighbouring records, entry then exit: Calloc, at i = 2, has
            // records 4 and 5.
            const HookCall& call = log.calls[2 * i + phase];
            const GA::HookInfo& h = call.info;
            EXPECT_EQ(h.mpGeneralAllocator, &heap);
            EXPECT_EQ(h.mbEntry, phase == 0);
            EXPECT_EQ(call.lockCount, 0) << "hooks run outside the heap lock";
            EXPECT_EQ(h.mHookType, e.type);
            EXPECT_EQ(h.mAllocationKind, e.kind);
            EXPECT_EQ(h.mnRequestedSize, e.requested);
            EXPECT_EQ(h.mnElementSize, e.element);
            EXPECT_EQ(h.mnCountInput, e.count);
            EXPECT_EQ(h.mnAlignment, e.alignment);
            EXPECT_EQ(h.mnAlignmentOffset, e.offset);
            EXPECT_EQ(h.mnAllocationFlags, e.flags);
            EXPECT_EQ(h.mpDataInput, e.input);
            EXPECT_EQ(h.mpSizeArray, e.sizeArray);
            EXPECT_EQ(h.mpDataOutput, phase == 0 ? nullptr : e.output);
            // On entry this field carries the array the caller passed, null for many and own for
            // same. On exit it carries the array that was returned.
            EXPECT_EQ(h.mpArrayOutput, phase == 0 ? e.arrayIn : e.arrayOut);
        }
    }
    heap.SetHookFunction(nullptr, nullptr);
    heap.Free(z);
    heap.Free(a);
    EXPECT_EQ(log.calls.size(), 2 * std::size(expected)) << "an unhooked heap calls nothing";
}

// The log is declared outside the heap's block so that it outlives the heap, whose hook still
// points at it during destruction. The supplied memory is static for the same reason.
TEST(GeneralAllocatorHooks, CoresAreSeenWhenAddedAndBeforeTheyAreReleased) {
    alignas(64) static unsigned char supplied[256 * 1024];
    HookLog log;
    {
        TestableAllocator heap;
        log.heap = &heap;
        heap.SetHookFunction(&HookLog::Hook, &log);
        ASSERT_TRUE(heap.AddCore(nullptr, 1 << 20));
        ASSERT_TRUE(heap.AddCore(supplied, sizeof supplied, false, false, [](GA*, void*, size_t, void*) {}, nullptr));
        const std::vector<TestableAllocator::CoreBlock*> cores = heap.Cores();
        ASSERT_EQ(log.calls.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const GA::HookInfo& h = log.calls[i].info;
            EXPECT_EQ(h.mHookType, GA::kHookTypeCoreAlloc);
            // A core is reported once, not as a pair: after the fact when it is added, and on
            // entry when it is about to be released.
            EXPECT_FALSE(h.mbEntry);
            EXPECT_EQ(h.mpDataOutput, cores[i]->mpFirstChunk);
            // For cores, three fields of the info carry the same number, the core's mnSize.
            EXPECT_EQ(h.mnRequestedSize, cores[i]->mnSize);
            EXPECT_EQ(h.mnElementSize, cores[i]->mnSize);
            EXPECT_EQ(h.mnAlignmentOffset, cores[i]->mnSize);
            EXPECT_GT(log.calls[i].lockCount, 0) << "core hooks run inside the lock";
        }
        log.calls.clear();
        // Copied before Shutdown, since the core records must not be read once the cores are
        // released. The chunk pointers are only compared as addresses afterwards.
        const Chunk* firstChunks[2] = {cores[0]->mpFirstChunk, cores[1]->mpFirstChunk};
        const size_t committed[2] = {cores[0]->mnSize, cores[1]->mnSize};
        heap.Shutdown();
        ASSERT_EQ(log.calls.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const GA::HookInfo& h = log.calls[i].info;
            EXPECT_EQ(h.mHookType, GA::kHookTypeCoreFree);
            EXPECT_TRUE(h.mbEntry);
            EXPECT_EQ(h.mpDataInput, firstChunks[i]) << "oldest core first";
            EXPECT_EQ(h.mnRequestedSize, committed[i]);
        }
    }
}

struct InitLog {
    std::vector<std::pair<GA*, bool>> calls;
    static void Hook(GA* allocator, bool initializing, void* context) {
        static_cast<InitLog*>(context)->calls.push_back({allocator, initializing});
    }
};

// Init hooks are registered through a static call, not on one heap, so they hear of heaps created
// later. The hook objects are locals here, so both are unregistered before the test ends.
TEST(GeneralAllocatorHooks, InitHooksHearSetUpOnceAndShutDownOnce) {
    InitLog first, second;
    GA::InitHook a = {&InitLog::Hook, &first, nullptr};
    GA::InitHook b = {&InitLog::Hook, &second, nullptr};
    GA::RegisterInitHook(&a, true);
    GA::RegisterInitHook(&b, true);
    {
        TestableAllocator heap;
        heap.Init(nullptr, 1 << 20);  // a second Init adds a core but tells nobody
        ASSERT_EQ(first.calls.size(), 1u);
        // The cast gives the pair the element type of the log, which stores base-class pointers.
        EXPECT_EQ(first.calls[0], std::make_pair(static_cast<GA*>(&heap), true));
        GA::RegisterInitHook(&b, false);
        heap.Shutdown();
        // The second Shutdown finds nothing set up and must stay silent, which keeps the count at
        // 2.
        heap.Shutdown();
        ASSERT_EQ(first.calls.size(), 2u);
        EXPECT_EQ(first.calls[1], std::make_pair(static_cast<GA*>(&heap), false));
        EXPECT_EQ(second.calls.size(), 1u) << "an unregistered hook hears nothing more";
        heap.Init();
        EXPECT_EQ(first.calls.size(), 3u) << "after a shutdown the next set-up is told again";
    }
    GA::RegisterInitHook(&a, false);
    // The fourth call comes from the heap's destructor at the end of the block, which shuts down
    // the heap that Init had set up again. Unregistering adds no call.
    EXPECT_EQ(first.calls.size(), 4u);
    // With both hooks unregistered, setting up another heap must leave the count at 4.
    TestableAllocator later;
    EXPECT_EQ(first.calls.size(), 4u);
}

}  // namespace
}  // namespace Vy::Allocator::test
