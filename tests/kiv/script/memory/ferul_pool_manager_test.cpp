// The general pool: size classes, the MemAlloc prefix, outside allocations,
// overflow pools, statistics, and the refusal of frees that would corrupt it.
#include "kiv/script/memory/ferul_pool_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "kiv/script/memory/pool_layout.h"
#include "kiv/script/memory/pool_poison.h"
#include "tests/support/kiv_host.h"

using namespace KivPoolLayout;

namespace {

// This limit applies to the whole block. A MemAlloc request has its prefix added first, so it
// leaves the pools a little below 256 bytes.
constexpr uint32_t kLargest = 256;

class GeneralPoolTest : public ::testing::Test {
  protected:
    // The first two arguments are the sizes in bytes of the first pool and of an overflow pool.
    // The overflow test below relies on both.
    void SetUp() override { ASSERT_TRUE(pool.Create(4096, 2048, 4, kLargest, 0, false, 0, true)); }
    void TearDown() override {
        pool.Destroy();
        // Destroy must hand back what the pool took from the host, so this check after a test also
        // catches host memory that was kept.
        EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), 0);
    }
    uint32_t Outstanding() { return pool.GetStatistics().itemsAllocated; }

    // The host is declared before the pool so that it is constructed first and destroyed last, as
    // the pool is built on the host's functions.
    zqtest::KivHost host;
    FERUL_PoolManager pool{zqtest::KivHost::Functions()};
};

TEST_F(GeneralPoolTest, SizeClassesRoundToPointerSteps) {
    struct Case {
        size_t request;
        uint32_t block;
    };
    // BlockSizeFor does not add the MemAlloc prefix itself. A caller asking about a MemAlloc block
    // has to add kMemAllocPrefix to the request, as the next test does.
    const Case cases[] = {
        {1, kGranule},                   // below the minimum: the smallest block holds a link
        {kGranule, kGranule},
        {kGranule + 1, 2 * kGranule},
        {kLargest, kLargest},
        {kLargest + 1, 0},               // outside the pools
    };
    for (const Case& c : cases) EXPECT_EQ(pool.BlockSizeFor(c.request), c.block) << c.request;
}

TEST_F(GeneralPoolTest, MemAllocKeepsSizeInFrontAndCountsItsClass) {
    void* p = pool.MemAlloc(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kGranule, 0u);
    const uint32_t block = pool.BlockSizeFor(1 + kMemAllocPrefix);
    // The statistics count the rounded block, prefix included, and not the one byte that was
    // requested.
    EXPECT_EQ(pool.GetStatistics().bytesAllocated, block);
    EXPECT_EQ(pool.GetSizeClassStats(1 + kMemAllocPrefix).allocatedNow, 1u);
    EXPECT_EQ(pool.GetTotalBytesUsed(), block);
    pool.MemFree(p, 1);
    EXPECT_EQ(Outstanding(), 0u);
    EXPECT_EQ(pool.GetStatistics().itemsInFreeLists, 1u);
    // The freed block is the next one of its class.
    EXPECT_EQ(pool.MemAlloc(1), p);
    pool.MemFree(p, 1);
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);
}

TEST_F(GeneralPoolTest, LargeRequestIsTrackedOutsideUntilFreed) {
    // Creating the pool already made host requests, so the list is cleared to leave just the one
    // that the large allocation causes.
    zqtest::KivHost::requestSizes.clear();
    void* p = pool.MemAlloc(300);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(zqtest::KivHost::requestSizes.size(), 1u);
    // An outside block carries two extras, the MemAlloc prefix and the header that links it into
    // the list of outside allocations.
    EXPECT_EQ(zqtest::KivHost::requestSizes[0], 300 + kMemAllocPrefix + kOutsideHeaderSize);
    void* q = pool.MemAlloc(1000);
    // Newest first, each by the pointer the caller got back (before its prefix).
    EXPECT_EQ(pool.GetFirstOutsideAllocation(), static_cast<char*>(q) - kMemAllocPrefix);
    EXPECT_EQ(pool.GetNextOutsideAllocation(pool.GetFirstOutsideAllocation()),
              static_cast<char*>(p) - kMemAllocPrefix);
    pool.MemFree(q, 1000);
    pool.MemFree(p, 300);
    EXPECT_EQ(pool.GetFirstOutsideAllocation(), nullptr);
    EXPECT_EQ(Outstanding(), 0u);
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);
}

// MemFree must go by the size kept in front of the block and not by the caller's. Believing 200
// for the 16-byte block would file it under a larger class, and a later request of that class
// would write past its end.
TEST_F(GeneralPoolTest, WrongSizeIsReportedAndTheKeptSizeIsFreed) {
    void* small = pool.MemAlloc(16);
    void* large = pool.MemAlloc(400);
    pool.MemFree(small, 200);  // would name another size class
    pool.MemFree(large, 8);    // would name a pooled block
    EXPECT_TRUE(zqtest::KivHost::Reported("Buffer Deallocated with the wrong Size!!!!"));
    EXPECT_EQ(Outstanding(), 0u);
    EXPECT_EQ(pool.GetSizeClassStats(16 + kMemAllocPrefix).allocatedNow, 0u);
    EXPECT_EQ(pool.GetFirstOutsideAllocation(), nullptr);
    // The block went back to its own class.
    EXPECT_EQ(pool.MemAlloc(16), small);
    pool.MemFree(small, 16);
}

TEST_F(GeneralPoolTest, FreesOfBlocksItDidNotGiveAreRefused) {
    void* a = pool.MemAlloc(24);
    void* b = pool.MemAlloc(24);
    // One block is freed before the snapshot, so the counters compared below already include it
    // and the first row is a real second free.
    pool.MemFree(a, 24);
    const auto before = pool.GetStatistics();

    // The alignment and the offset of 16 make the address look like a proper block, so it has to
    // be refused for where it lies. The offset also keeps bytes of the array in front of the
    // pointer, where a prefix would be.
    alignas(16) unsigned char stack[64] = {};
    struct Case {
        const char* what;
        void* pointer;
    };
    const Case cases[] = {
        {"freed twice", a},
        {"stack memory", stack + 16},
        {"inside a live block", static_cast<char*>(b) + kGranule},
        {"misaligned inside a pool", static_cast<char*>(b) + 1},
    };
    for (const Case& c : cases) {
        // Clearing the reports for each row makes every bad free raise its own report, instead of
        // passing on an earlier one.
        zqtest::KivHost::Reports().clear();
        pool.MemFree(c.pointer, 24);
        EXPECT_TRUE(zqtest::KivHost::Reported("not allocated here")) << c.what;
        const auto after = pool.GetStatistics();
        EXPECT_EQ(after.itemsAllocated, before.itemsAllocated) << c.what;
        EXPECT_EQ(after.itemsInFreeLists, before.itemsInFreeLists) << c.what;
    }
    pool.Deallocate(stack + 16, 24);  // the unprefixed form refuses too
    EXPECT_EQ(pool.GetStatistics().itemsInFreeLists, before.itemsInFreeLists);
    // The free list holds `a` once: two allocations get two blocks.
    void* c1 = pool.MemAlloc(24);
    void* c2 = pool.MemAlloc(24);
    EXPECT_NE(c1, c2);
    for (void* p : {b, c1, c2}) pool.MemFree(p, 24);
    EXPECT_EQ(Outstanding(), 0u);
}

TEST_F(GeneralPoolTest, FullPoolsAddOverflowPools) {
    // Creation has already taken host blocks, so the loop below runs until the count moves, which
    // happens when an allocation no longer fits and a new pool is fetched.
    const int before = zqtest::KivHost::liveBlocks;
    std::vector<void*> blocks;
    while (zqtest::KivHost::liveBlocks == before) blocks.push_back(pool.Allocate(kLargest));
    EXPECT_EQ(zqtest::KivHost::requestSizes.back(), 2048u);
    // 4096 / 256 is 16 blocks at most in the first pool, less what its header costs. At least 15
    // must come out, counting the one served by the overflow pool.
    EXPECT_GT(blocks.size(), 4096 / kLargest - 2);
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (void* p : blocks) pool.Deallocate(p, kLargest);
    EXPECT_EQ(Outstanding(), 0u);
}

TEST(GeneralPoolOverflow, ZeroOrTooSmallOverflowFailsTheRequest) {
    zqtest::KivHost host;
    // A size of 0 means there is no overflow pool to add, and 64 bytes cannot hold a 256-byte
    // block. Both must give null and one report.
    for (uint32_t overflow : {0u, 64u}) {
        FERUL_PoolManager pool(zqtest::KivHost::Functions());
        // The first pool has room for its header, one largest block and 16 spare bytes, so the
        // second allocation is certain to need the overflow pool.
        ASSERT_TRUE(pool.Create(kPoolHeaderSize + kLargest + 16, overflow, 4, kLargest, 0, false, 0, true));
        void* first = pool.Allocate(kLargest);
        ASSERT_NE(first, nullptr);
        zqtest::KivHost::Reports().clear();
        EXPECT_EQ(pool.Allocate(kLargest), nullptr) << overflow;
        EXPECT_EQ(zqtest::KivHost::ReportCount(), 1u);
        if (overflow == 0) {
            EXPECT_TRUE(zqtest::KivHost::Reported("overflow pool of 0 bytes"));
        }
        pool.Deallocate(first, kLargest);
    }
    // The loop never calls Destroy, so this also shows that the destructor returns the pool's
    // memory to the host.
    EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), 0);
}

TEST(GeneralPoolHost, RefusedHostMemoryFailsCleanly) {
    zqtest::KivHost host;
    // The refused request moves from the first to the third, so Create is stopped at different
    // stages and must undo what it had already obtained.
    for (int failAt = 1; failAt <= 3; ++failAt) {
        zqtest::KivHost::failAt = failAt;
        zqtest::KivHost::requests = 0;
        FERUL_PoolManager pool(zqtest::KivHost::Functions());
        EXPECT_FALSE(pool.Create(1024, 1024, 4, kLargest, 0, false, 0, true)) << failAt;
        EXPECT_EQ(pool.Allocate(8), nullptr);
        // The pool object is still alive here, so the memory must have been given back by the
        // failed Create and not by the destructor.
        EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), 0);
    }
    // The setting is static and would otherwise carry over into later tests.
    zqtest::KivHost::failAt = 0;
}

TEST_F(GeneralPoolTest, FillsShowNewAndFreedMemory) {
    auto* p = static_cast<unsigned char*>(pool.Allocate(64));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], kNewPoolFill) << i;
    // Overwriting the block first proves that the fill seen after the free was written by the
    // free, and is not left from the allocation.
    std::memset(p, 0x55, 64);
    pool.Deallocate(p, 64);
    unsigned char freed[64];
    KivPoolPoison::Peek(freed, p, sizeof freed);  // the sanitizer build poisons it
    for (int i = sizeof(void*); i < 64; ++i) ASSERT_EQ(freed[i], kFreedFill) << i;  // past the link
}

// Under AddressSanitizer a freed block is poisoned from its first byte to its
// last until the pool hands it out again, so a use after free inside the
// pool is reported where it happens.
TEST_F(GeneralPoolTest, AFreedBlockIsPoisonedUntilItIsHandedOutAgain) {
    if (!KivPoolPoison::kActive) GTEST_SKIP() << "blocks are poisoned in the AddressSanitizer build only";
    for (const bool prefixed : {false, true}) {
        // Both forms end in a 48-byte block, since 40 bytes plus the prefix round up to 48. The
        // checks can therefore cover the same length, starting at the prefix in the prefixed form.
        unsigned char* p = static_cast<unsigned char*>(prefixed ? pool.MemAlloc(40) : pool.Allocate(48));
        unsigned char* block = prefixed ? p - kMemAllocPrefix : p;
        EXPECT_FALSE(KivPoolPoison::IsClosed(block, 48));
        if (prefixed) {
            pool.MemFree(p, 40);
        } else {
            pool.Deallocate(p, 48);
        }
        for (int i = 0; i < 48; i += static_cast<int>(kGranule)) {
            EXPECT_TRUE(KivPoolPoison::IsClosed(block + i, 1)) << i;
        }
        // The stale read goes past the first pointer's width, where a freed block holds its link.
        // EXPECT_DEATH runs it in a child process, so the pool in this process is untouched and
        // the test can go on.
        EXPECT_DEATH(
            {
                volatile unsigned char stale = p[sizeof(void*) + 1];
                (void)stale;
            },
            "use-after-poison");
        void* again = prefixed ? pool.MemAlloc(40) : pool.Allocate(48);
        EXPECT_EQ(again, p);
        EXPECT_FALSE(KivPoolPoison::IsClosed(block, 48));
        if (prefixed) {
            pool.MemFree(again, 40);
        } else {
            pool.Deallocate(again, 48);
        }
    }
}

TEST_F(GeneralPoolTest, TenThousandMixedOperationsLeaveNothingOutstanding) {
    // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 random(26);
    struct Live {
        unsigned char* p;
        size_t size;
        unsigned char tag;
    };
    std::vector<Live> live;
    for (int op = 0; op < 10000; ++op) {
        // Allocating 55 times in 100 lets the live set grow by about one block in ten operations,
        // to roughly a thousand at the end, so frees hit blocks of very different ages.
        if (live.empty() || random() % 100 < 55) {
            const size_t size = 1 + random() % 400;  // pooled and outside sizes
            auto* p = static_cast<unsigned char*>(pool.MemAlloc(size));
            ASSERT_NE(p, nullptr);
            // The tag is the low byte of the operation number. Blocks made 256 operations apart
            // share it, but most pairs differ, so a write into a neighbour is very likely to show
            // when that neighbour is freed.
            const auto tag = static_cast<unsigned char>(op);
            std::memset(p, tag, size);
            live.push_back({p, size, tag});
        } else {
            const size_t index = random() % live.size();
            const Live victim = live[index];
            for (size_t i = 0; i < victim.size; ++i) ASSERT_EQ(victim.p[i], victim.tag) << "overlapping blocks";
            pool.MemFree(victim.p, victim.size);
            // The last entry fills the gap, which avoids shifting the list. The victim was copied
            // beforehand because this overwrites its slot.
            live[index] = live.back();
            live.pop_back();
        }
    }
    for (const Live& l : live) pool.MemFree(l.p, l.size);
    const auto stats = pool.GetStatistics();
    EXPECT_EQ(stats.itemsAllocated, 0u);
    EXPECT_EQ(stats.bytesAllocated, 0u);
    EXPECT_EQ(pool.GetFirstOutsideAllocation(), nullptr);
    // The classes are checked one by one, as a block returned to the wrong class could leave the
    // totals at zero.
    for (uint32_t size = kGranule; size <= kLargest; size += kGranule) {
        const auto c = pool.GetSizeClassStats(size);
        EXPECT_EQ(c.allocatedNow, 0u) << size;
        EXPECT_GE(c.peakAllocated, c.allocatedNow);
    }
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);
}

TEST_F(GeneralPoolTest, ThreadsAllocateAndFreeConcurrently) {
    // A worker frees just the blocks it allocated itself, so the threads share nothing but the
    // pool. Sizes up to 300 pass the pooled limit, which brings the outside list under contention
    // as well.
    auto worker = [this](unsigned seed) {
        std::mt19937 random(seed);
        std::vector<std::pair<void*, size_t>> mine;
        for (int op = 0; op < 4000; ++op) {
            if (mine.empty() || random() % 2 == 0) {
                const size_t size = 1 + random() % 300;
                void* p = pool.MemAlloc(size);
                std::memset(p, 0, size);
                mine.emplace_back(p, size);
            } else {
                pool.MemFree(mine.back().first, mine.back().second);
                mine.pop_back();
            }
        }
        // Whatever is left is freed before the thread ends, so after the joins nothing may be
        // outstanding. The statistics are read at that point, when no worker can still change
        // them.
        for (auto& [p, size] : mine) pool.MemFree(p, size);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back(worker, t + 1);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(Outstanding(), 0u);
    EXPECT_EQ(pool.GetFirstOutsideAllocation(), nullptr);
}

}  // namespace
