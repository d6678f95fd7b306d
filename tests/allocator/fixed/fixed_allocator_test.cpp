// The fixed-size allocator: element sizes, carving of cores, the free list,
// reset, shut-down and failing core sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "allocator/fixed/fixed_allocator.h"
#include "allocator/general/default_allocator.h"
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {
namespace {

// Core source that records what it hands out and gets back.
struct CoreLog {
    std::vector<std::pair<void*, size_t>> allocated;
    std::vector<void*> freed;
    bool fail = false;
    // The size is rounded up because aligned_alloc wants a multiple of its alignment, 1050
    // becoming 1056; the log keeps the size as requested, which a test compares with the planned
    // core size.
    static void* Allocate(size_t size, void* context) {
        CoreLog* log = static_cast<CoreLog*>(context);
        if (log->fail) return nullptr;
        void* p = aligned_alloc(16, (size + 15) & ~size_t(15));
        log->allocated.push_back({p, size});
        return p;
    }
    static void Release(void* core, void* context) {
        static_cast<CoreLog*>(context)->freed.push_back(core);
        free(core);
    }
};

TEST(FixedAllocator, ElementSizesHoldALinkAndKeepTheAlignment) {
    struct Case {
        size_t size, alignment, expected;
    };
    // The expected size is the larger of the request and a pointer, rounded up to the alignment:
    // 20 at 8 gives 24, 24 at 32 gives 32, and 3 at 4 becomes a whole pointer.
    const Case cases[] = {
        {1, 0, 8}, {12, 16, 16}, {8, 8, 8}, {20, 8, 24}, {3, 4, sizeof(void*)}, {24, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FixedAllocator fixed(c.size, c.alignment, 4, nullptr, FixedAllocator::kNoCore,
                             &FixedAllocator::NullAllocationFunction, &FixedAllocator::NullFreeFunction);
        EXPECT_EQ(fixed.GetElementSize(), c.expected);
        EXPECT_EQ(fixed.GetElementAlignment(), c.alignment ? c.alignment : FixedAllocator::kDefaultElementAlignment);
    }
}

TEST(FixedAllocator, APlannedCoreYieldsItsElementsPlusTwo) {
    CoreLog log;
    FixedAllocator fixed(8, 8, 128, nullptr, FixedAllocator::kNoCore, &CoreLog::Allocate, &CoreLog::Release, &log);
    EXPECT_TRUE(log.allocated.empty()) << "no core before the first request";
    std::set<void*> elements;
    // Runs until a request forces a second core. That last element comes from the new core, when
    // the log already holds two entries, so the set keeps only the first core's elements: 128
    // planned plus two.
    while (log.allocated.size() < 2) {
        void* p = fixed.Malloc();
        ASSERT_NE(p, nullptr);
        if (log.allocated.size() == 1) {
            EXPECT_TRUE(elements.insert(p).second);
            char* core = static_cast<char*>(log.allocated[0].first);
            // The first two pointers' worth of a core is kept clear of elements. With 8-byte
            // pointers, 130 elements of 8 bytes need 16 + 1040 = 1056 bytes, which must fit in the
            // recorded size.
            EXPECT_GE(static_cast<char*>(p), core + 2 * sizeof(void*));
            EXPECT_LE(static_cast<char*>(p) + 8, core + log.allocated[0].second);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        }
    }
    EXPECT_EQ(log.allocated[0].second, fixed.GetDefaultCoreSize());
    EXPECT_EQ(elements.size(), 130u);
    fixed.Shutdown();
    ASSERT_EQ(log.freed.size(), 2u);
    EXPECT_EQ(log.freed[0], log.allocated[1].first) << "newest core first";
    EXPECT_EQ(log.freed[1], log.allocated[0].first);
}

TEST(FixedAllocator, FreedElementsComeBackAndResetFreesEverything) {
    alignas(16) static unsigned char core[16 + 6 * 16];
    // The core's own size decides how many elements it yields: (112 - 16) / 16 = 6, whatever the
    // four per core asked for here.
    FixedAllocator fixed(16, 16, 4, core, sizeof core, &FixedAllocator::NullAllocationFunction,
                         &FixedAllocator::NullFreeFunction);
    std::vector<void*> taken;
    while (void* p = fixed.Malloc()) taken.push_back(p);
    ASSERT_EQ(taken.size(), 6u);
    EXPECT_EQ(fixed.Malloc(), nullptr) << "a failing core source gives null";
    // All six are out, so the freed one is the sole candidate for the next request; the null
    // pointer freed after it must not add a second.
    fixed.Free(taken[3]);
    fixed.Free(nullptr);
    EXPECT_EQ(fixed.Malloc(), taken[3]);
    EXPECT_EQ(fixed.Malloc(), nullptr);
    // Takes back all six without their being freed one by one.
    fixed.Reset();
    std::set<void*> again;
    while (void* p = fixed.Malloc()) again.insert(p);
    EXPECT_EQ(again, std::set<void*>(taken.begin(), taken.end()));
}

TEST(FixedAllocator, ASecondInitChangesOnlyTheSettings) {
    CoreLog log;
    FixedAllocator fixed(8, 8, 16, nullptr, 0, &CoreLog::Allocate, &CoreLog::Release, &log);
    ASSERT_EQ(log.allocated.size(), 1u) << "size 0 obtains a planned core at once";
    CoreLog other;
    // Returns false and obtains no core, yet the new element size, count and context are in force
    // from here on.
    EXPECT_FALSE(fixed.Init(32, 0, 64, nullptr, 0, &CoreLog::Allocate, nullptr, &other));
    EXPECT_EQ(log.allocated.size(), 1u);
    EXPECT_EQ(fixed.GetElementSize(), 32u);
    EXPECT_EQ(fixed.GetElementsPerCore(), 64u);
    fixed.Reset();  // the first core is now carved into 32-byte elements
    void* p = fixed.Malloc();
    EXPECT_NE(p, nullptr);
    // Points the context back at log, because other is declared after fixed and dies first. The
    // null free function passed in both Init calls leaves CoreLog::Release in place, or the count
    // below would stay at 0.
    fixed.Init(0, 0, 0, nullptr, FixedAllocator::kNoCore, nullptr, nullptr, &log);
    fixed.Shutdown();
    EXPECT_EQ(log.freed.size(), 1u);
}

TEST(FixedAllocator, AnAddedCoreKeepsTheElementsAlreadyFree) {
    alignas(16) static unsigned char first[16 + 4 * 8];
    alignas(16) static unsigned char second[16 + 4 * 8];
    FixedAllocator fixed(8, 8, 4, first, sizeof first, &FixedAllocator::NullAllocationFunction,
                         &FixedAllocator::NullFreeFunction);
    // One of the first core's four elements is taken before the second core arrives, so the loop
    // must find 3 + 4 = 7 and never a, which is still in use.
    void* a = fixed.Malloc();
    ASSERT_TRUE(fixed.AddCore(second, sizeof second));
    std::set<void*> seen;
    while (void* p = fixed.Malloc()) seen.insert(p);
    EXPECT_EQ(seen.size(), 3u + 4u);
    EXPECT_FALSE(seen.count(a));
    alignas(16) unsigned char tiny[16 + 8];
    EXPECT_FALSE(fixed.AddCore(tiny, sizeof tiny)) << "a core without room for an element";
}

TEST(FixedAllocator, DefaultCoresComeFromTheDefaultGeneralAllocator) {
    // Outlives the inner block, whose end destroys the fixed allocator and so returns its cores
    // before the heap is searched.
    GeneralAllocator heap(nullptr, 1 << 20);
    SetDefaultGeneralAllocator(&heap);
    {
        FixedAllocator fixed(24);
        std::vector<void*> elements;
        for (int i = 0; i < 300; ++i) elements.push_back(fixed.Malloc());
        for (void* p : elements) ASSERT_NE(p, nullptr);
        EXPECT_NE(heap.ValidateAddress(elements[0], GeneralAllocator::kAddressTypeContained), nullptr);
    }
    bool anyAllocated = false;
    heap.ReportHeap([](const GeneralAllocator::BlockInfo*, void* any) { return !(*static_cast<bool*>(any) = true); },
                    &anyAllocated, GeneralAllocator::kReportFlagAllocated, true, nullptr, 0);
    EXPECT_FALSE(anyAllocated) << "shut-down gave every core back";
    SetDefaultGeneralAllocator(nullptr);
    FixedAllocator orphan(8);
    EXPECT_EQ(orphan.Malloc(), nullptr) << "no default allocator, no core";
}

}  // namespace
}  // namespace Vy::Allocator
