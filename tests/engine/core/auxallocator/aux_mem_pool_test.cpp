// The auxiliary pool and its manager: low and high placement with alignment
// padding, merging on free, names, the dump text, the manager's node supply
// and the size check of CreateInstance.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "engine/core/auxallocator/aux_mem_manager.h"
#include "engine/core/debug/assert.h"
#include "tests/support/needs_assertions.h"

namespace qv::core::allocator {
namespace {

// Exercises the pool bookkeeping over address ranges that are plain numbers, so placement can be
// compared with exact values. The fixture builds the manager inside its own byte block before each
// test, and that block supplies the nodes and the pools made with new. Failed checks go to a
// handler that stores the expression text and declines the break, so a test can go on and inspect
// the list. Dump text reaches a second global through a callback. SetUp clears both globals,
// because they outlive a single test.
std::vector<std::string> gAsserts;
bool CaptureAssert(const char* expression, const char*, int, const char*, const char*, va_list) {
    gAsserts.push_back(expression);
    return false;
}

std::string gDump;
void CollectDump(const char* text, size_t length) { gDump.append(text, length); }

// No memory stands behind these addresses, so neither the tests nor the pool may read or write
// through them.
void* At(uintptr_t address) { return reinterpret_cast<void*>(address); }

class AuxPoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gAsserts.clear();
        gDump.clear();
        previous_ = Vy::GetAssertFailureHandler();
        Vy::SetAssertFailureHandler(&CaptureAssert);
        ASSERT_NE(AuxMemMan::CreateInstance(block_, sizeof block_, 4), nullptr);
    }
    void TearDown() override {
        // Also runs after a test that has destroyed the manager itself, so a second destroy has to
        // be harmless.
        AuxMemMan::DestroyInstance();
        Vy::SetAssertFailureHandler(previous_);
    }
    alignas(16) unsigned char block_[8192];
    Vy::AssertFailureHandler previous_ = nullptr;
};

TEST_F(AuxPoolTest, LowAndHighPlacementSplitTheFreeNode) {
    AuxMemPool pool(At(0x10000), 0x1000, 16, "pool");
    // The third argument picks the end: 1 takes the lowest fitting address, 0 the highest. The 10
    // bytes are rounded up to the granularity of 16, which leaves 0x1000 - 0x10 = 0xFF0 free.
    EXPECT_EQ(pool.Alloc(10, "a", 1, 16, 0), At(0x10000));
    EXPECT_EQ(pool.GetFreeTotal(), 0xFF0u);
    // The high block ends where the pool ends: 0x10000 + 0x1000 - 0x10 = 0x10FF0.
    EXPECT_EQ(pool.Alloc(10, "b", 0, 16, 0), At(0x10FF0));
    EXPECT_EQ(pool.GetFreeTotal(), 0xFE0u);
    EXPECT_EQ(pool.GetLargestFree(), 0xFE0u);
    // Alignment padding becomes a free node in front of the block.
    EXPECT_EQ(pool.Alloc(16, "c", 1, 64, 0), At(0x10040));
    pool.Dump(&CollectDump);
    // The free range starts at 0x10010 and the next multiple of 64 is 0x10040, so the padding node
    // is 0x30 bytes long.
    EXPECT_NE(gDump.find("0x00010010 | 0x000030 | "), std::string::npos) << gDump;
    EXPECT_EQ(pool.GetAllocatedSize(At(0x10040)), 16u);
    EXPECT_EQ(pool.GetAllocatedSize(At(0x10044)), 0u) << "inside a block is not a block";
    // A request larger than the pool is an ordinary failure: null comes back and no check fires.
    EXPECT_EQ(pool.Alloc(0x2000, "big", 1), nullptr);
    EXPECT_TRUE(gAsserts.empty());
}

TEST_F(AuxPoolTest, FreeingMergesBackIntoOneNodeInEitherOrder) {
    for (bool lowFirst : {true, false}) {
        SCOPED_TRACE(lowFirst);
        AuxMemPool pool(At(0x10000), 0x1000, 16, "pool");
        void* low = pool.Alloc(10, "a", 1, 16, 0);
        void* high = pool.Alloc(10, "b", 0, 16, 0);
        void* middle = pool.Alloc(100, "m", 1, 64, 0);
        // The middle block goes first, so its neighbours on both sides are free ranges: the
        // padding at 0x10010 and the rest up to the high block. The outer two then close the gaps
        // in both possible orders.
        pool.Free(middle);
        pool.Free(lowFirst ? low : high);
        pool.Free(lowFirst ? high : low);
        gDump.clear();
        pool.Dump(&CollectDump);
        // One line with the pool's start and full size shows that the pieces became a single node;
        // the total alone would not tell.
        EXPECT_NE(gDump.find("0x00010000 | 0x001000 | " + std::string(25, ' ') + "Free\n"), std::string::npos) << gDump;
        EXPECT_EQ(pool.GetLargestFree(), 0x1000u);
    }
    // Checked after the loop, when both pools have been destroyed and hold no nodes themselves.
    EXPECT_EQ(AuxMemMan::GetInstance()->GetNodesInUse(), 0u) << "every node went back";
}

TEST_F(AuxPoolTest, DumpShowsShortenedNamesAndAFullPool) {
    AuxMemPool pool(At(0x20000), 0x100, 16, "a pool name longer than fifteen");
    EXPECT_STREQ(pool.GetName(), "a pool name lon");
    // Takes all 0x100 bytes, so no free node remains and the dump has to print its empty-list
    // line.
    EXPECT_EQ(pool.Alloc(0x100, "twelve chars", 1), At(0x20000));
    pool.Dump(&CollectDump);
    // The block name is cut to seven characters, \"twelve \" with its trailing space, and
    // right-aligned in 29 columns: 22 spaces plus 7.
    const std::string expected =
        "**** Pool a pool name lon's Allocated Nodes ****\n"
        "Alloc Adr  |  Size    |  Debug:                       \n" +
        std::string(54, '-') +
        "\n" +
        "0x00020000 | 0x000100 | " + std::string(22, ' ') + "twelve \n" +
        "\n**** Pool a pool name lon's Free Nodes  ****\n"
        "Free Adr   |  Size    |  Debug:\n" +
        std::string(67, '-') +
        "\n"
        "Free list empty (pool is 100% allocated)\n"
        "\n";
    EXPECT_EQ(gDump, expected);
}

TEST_F(AuxPoolTest, UnknownAddressesAreReportedWithoutHarm) {
    ZQ_NEEDS_ASSERTIONS();
    AuxMemPool pool(At(0x10000), 0x1000, 16, "pool");
    // The address lies inside the pool but was never handed out, so the lookup fails once and the
    // free total stays as it was.
    pool.Free(At(0x10010));
    ASSERT_EQ(gAsserts.size(), 1u);
    EXPECT_EQ(gAsserts[0], "found");
    EXPECT_EQ(pool.GetFreeTotal(), 0x1000u);
    EXPECT_EQ(AuxMemMan::GetInstance()->GetSize(At(0x10010)), 0u);
    EXPECT_EQ(gAsserts.back(), "VY_FAIL");
    // Two arguments are wrong at once. The handler lets execution continue, so both checks report,
    // alignment first.
    pool.Alloc(16, "x", 1, 3, 1);
    EXPECT_EQ(gAsserts[gAsserts.size() - 2], "IsPow2(align)");
    EXPECT_EQ(gAsserts.back(), "alignoffset == 0");
}

TEST_F(AuxPoolTest, ManagerOwnsPoolsMadeWithNew) {
    AuxMemMan* manager = AuxMemMan::GetInstance();
    AuxMemPool* first = new AuxMemPool(At(0x10000), 0x1000, 16, "first");
    AuxMemPool* second = new AuxMemPool(At(0x40000), 0x800, 32, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Storage for a pool made with new comes from the manager's block, not from the global heap.
    EXPECT_GE(reinterpret_cast<unsigned char*>(first), block_);
    EXPECT_LT(reinterpret_cast<unsigned char*>(first), block_ + sizeof block_);
    void* a = first->Alloc(64, "a", 1);
    void* b = second->Alloc(64, "b", 1);
    EXPECT_EQ(manager->GetSize(b), 64u);
    // 4096 - 64 plus 2048 - 64 gives 6016 bytes over both pools.
    EXPECT_EQ(manager->GetTotalFree(), 0x1000u - 64 + 0x800 - 64);
    EXPECT_EQ(manager->GetLargestFree(), 0x1000u - 64);
    // The manager is given only the address and has to find the owning pool by itself.
    manager->Free(a);
    EXPECT_EQ(first->GetFreeTotal(), 0x1000u);
    manager->Dump(&CollectDump);
    EXPECT_LT(gDump.find("Pool first's"), gDump.find("Pool second's"));
    delete first;
    EXPECT_EQ(manager->GetPoolsInUse(), 1u);
    AuxMemMan::DestroyInstance();  // deletes the second pool
    EXPECT_EQ(AuxMemMan::GetInstance(), nullptr);
    const size_t before = gAsserts.size();
    // With no manager there is nowhere to place a pool, so new yields null and the constructor
    // does not run.
    EXPECT_EQ(new AuxMemPool(At(0x10000), 0x1000, 16, "none"), nullptr);
    ASSERT_EQ(gAsserts.size() - before, zqtest::WhereChecked(size_t(1)));
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(gAsserts.back(), "manager != NULL");
    }
}

TEST_F(AuxPoolTest, RunningOutOfNodesFailsTheAllocationCleanly) {
    AuxMemMan::DestroyInstance();
    // Static because TearDown destroys the manager living in this block after the test body has
    // returned.
    alignas(16) static unsigned char small[512];
    AuxMemMan* manager = AuxMemMan::CreateInstance(small, sizeof small, 1);
    ASSERT_NE(manager, nullptr);
    // The range has room for 4096 blocks of 16 bytes, far more than 512 bytes of bookkeeping can
    // describe, so the loop ends for lack of nodes and not of space.
    AuxMemPool pool(At(0x10000), 0x10000, 16, "tight");
    std::vector<void*> blocks;
    while (void* p = pool.Alloc(16, "n", 1)) blocks.push_back(p);
    EXPECT_GT(blocks.size(), 0u);
    const uint32_t free = pool.GetFreeTotal();
    EXPECT_EQ(free, 0x10000u - 16 * blocks.size()) << "a failed request changes nothing";
    // Freeing has to work with the node supply used up; the total then returns to the full range.
    for (void* p : blocks) pool.Free(p);
    EXPECT_EQ(pool.GetFreeTotal(), 0x10000u);
}

TEST(AuxMemManCreate, RefusesABlockTooSmallForTheManagerAndItsPools) {
    alignas(16) static unsigned char block[256];
    EXPECT_EQ(AuxMemMan::CreateInstance(nullptr, 1024, 1), nullptr);
    EXPECT_EQ(AuxMemMan::CreateInstance(block, 8, 0), nullptr);
    EXPECT_EQ(AuxMemMan::CreateInstance(block, sizeof block, 100), nullptr);
    // The refused attempts must leave no half-made instance behind.
    EXPECT_EQ(AuxMemMan::GetInstance(), nullptr);
    EXPECT_NE(AuxMemMan::CreateInstance(block, sizeof block, 1), nullptr);
    // This test has no fixture, so it removes the instance itself before the static block is used
    // again.
    AuxMemMan::DestroyInstance();
}

}  // namespace
}  // namespace qv::core::allocator
