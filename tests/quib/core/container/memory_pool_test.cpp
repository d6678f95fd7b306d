// MemoryPool: block size and order, LIFO reuse, returns that are refused, and
// SDK objects allocated from the pool.
#include "quib/core/container/memory_pool.h"

#include <gtest/gtest.h>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "tests/quib/core/base/tracked_object.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

class MemoryPoolTest : public ::testing::Test {
  protected:
    QuibTest::TestGameFacade facade;
};

// Each block carries 8 extra bytes in front of the object for the strategy word. 24 + 8 is already
// a multiple and stays 32, while 1 + 8 = 9 goes up to 16. The static_asserts check this at compile
// time, the pool below at run time.
TEST_F(MemoryPoolTest, BlocksHaveRoomForTheStrategyWordAndStayAligned) {
    static_assert(Quib::MemoryPool::BlockSizeFor(20) == 32);  // 20 + 8, rounded to 8
    static_assert(Quib::MemoryPool::BlockSizeFor(24) == 32);
    static_assert(Quib::MemoryPool::BlockSizeFor(1) == 16);
    Quib::MemoryPool pool(20, 3, &facade.defaultHeap);
    EXPECT_EQ(pool.GetSizeOfBlock(), 32u);
}

TEST_F(MemoryPoolTest, BlocksGoOutHighestFirstAndComeBackLastInFirstOut) {
    Quib::MemoryPool pool(20, 3, &facade.defaultHeap);
    char* first = static_cast<char*>(pool.GetMemoryBlock());
    char* second = static_cast<char*>(pool.GetMemoryBlock());
    char* third = static_cast<char*>(pool.GetMemoryBlock());
    // With 32-byte blocks the three come from offsets 64, 32 and 0 of the pool.
    EXPECT_EQ(first - second, 32);
    EXPECT_EQ(second - third, 32);
    EXPECT_EQ(pool.GetMemoryBlock(), nullptr);
    EXPECT_EQ(facade.debug.Count("Attempt to call GetMemoryBlock when memory pool is empty."), 1);

    // The block returned last is handed out next: `second` goes back before `first`, so `first`
    // comes out again before it.
    pool.ReturnMemoryBlock(second);
    pool.ReturnMemoryBlock(first);
    EXPECT_EQ(pool.GetMemoryBlock(), first);
    EXPECT_EQ(pool.GetMemoryBlock(), second);
    // A pool destroyed with blocks still out makes a report, so all three are returned first.
    pool.ReturnMemoryBlock(first);
    pool.ReturnMemoryBlock(second);
    pool.ReturnMemoryBlock(third);
    EXPECT_EQ(pool.GetNumberOfFreeBlocks(), 3u);
}

TEST_F(MemoryPoolTest, ReturnsOutsideThePoolOrOffABlockStartAreReportedAndRefused) {
    Quib::MemoryPool pool(20, 3, &facade.defaultHeap);
    char* top = static_cast<char*>(pool.GetMemoryBlock());
    // The first block out is the highest, at offset 64 of a three-block pool, so this is the start
    // of the pool.
    char* base = top - 64;
    // The pool covers offsets 0 to 95. 96 is the first address past it, 4 lies inside a free block
    // and `top + 8` inside the block that is out. Null fails the lower bound like any other low
    // address. The expressions are compared as text, so they must match the conditions in the pool
    // character for character.
    struct Case {
        char* block;
        const char* expression;
        const char* message;
    } cases[] = {
        {base - 32, "pBlock >= m_pPool", "Attempt to return a pointer that is outside the pool bounds."},
        {base + 96, "pBlock < m_pPool + (m_uNumberOfBlocks * m_uSizeOfBlock)",
         "Attempt to return a pointer that is outside the pool bounds."},
        {base + 4, "((static_cast<char8_t*>(pBlock) - m_pPool) % m_uSizeOfBlock) == 0",
         "Attempt to return a memory block that isn't aligned in the pool."},
        {top + 8, "((static_cast<char8_t*>(pBlock) - m_pPool) % m_uSizeOfBlock) == 0",
         "Attempt to return a memory block that isn't aligned in the pool."},
        {nullptr, "pBlock >= m_pPool", "Attempt to return a pointer that is outside the pool bounds."},
    };
    for (const Case& c : cases) {
        // Without this the reports would add up, and the check for exactly one per case would
        // fail. One report also means that checking stops at the first condition that fails.
        facade.debug.Clear();
        pool.ReturnMemoryBlock(c.block);
        ASSERT_EQ(facade.debug.reports.size(), 1u);
        EXPECT_EQ(facade.debug.reports[0].expression, c.expression);
        EXPECT_EQ(facade.debug.reports[0].message, c.message);
        // One of the three blocks is out, and a refused return must not add to the free ones.
        EXPECT_EQ(pool.GetNumberOfFreeBlocks(), 2u);
    }
    pool.ReturnMemoryBlock(top);
}

TEST_F(MemoryPoolTest, ARequestLargerThanABlockIsRefused) {
    Quib::MemoryPool pool(20, 3, &facade.defaultHeap);
    // The limit is the rounded block size, 32, and not the 20 bytes the pool was asked for, so 33
    // is refused and 32 fits below.
    EXPECT_EQ(pool.MemoryAllocate(33, __FILE__, __LINE__, 0), nullptr);
    EXPECT_EQ(facade.debug.Count("Invalid size [33] passed to memory allocate, expecting size [32]."), 1);
    EXPECT_EQ(pool.GetNumberOfFreeBlocks(), 3u);
    void* block = pool.MemoryAllocate(32, __FILE__, __LINE__, 0);
    EXPECT_NE(block, nullptr);
    pool.MemoryDeallocate(block);
}

TEST_F(MemoryPoolTest, InitialisingTwiceIsReportedAndAPoolGoneWithBlocksOutIsReported) {
    {
        // This constructor sets up no blocks, so the pool has nothing to give until Initialize is
        // called.
        Quib::MemoryPool pool(&facade.defaultHeap);
        EXPECT_EQ(pool.GetMemoryBlock(), nullptr);
        pool.Initialize(8, 2);
        // Ignored as a whole: the block size stays 8 + 8 = 16, where 64 would have led to 72.
        pool.Initialize(64, 9);
        EXPECT_EQ(facade.debug.Count("Skipping re-initialization."), 1);
        EXPECT_EQ(pool.GetSizeOfBlock(), 16u);
        // The block is deliberately not kept or returned, which makes the destructor report at the
        // closing brace. The pool's buffer goes back to the heap all the same.
        EXPECT_NE(pool.GetMemoryBlock(), nullptr);
    }
    EXPECT_EQ(facade.debug.Count("Destruction of Pool occurred without returning all outstanding blocks to pool."), 1);
    EXPECT_EQ(facade.defaultHeap.Outstanding(), 0u);
}

TEST_F(MemoryPoolTest, SdkObjectsLiveInThePoolAndReturnToIt) {
    // AutoRelease hands new objects to the collector, so it has to exist first.
    Quib::GarbageCollector::Create();
    std::vector<std::string> deaths;
    {
        // The size given is that of the object alone; the pool adds the room for the strategy word
        // itself.
        Quib::MemoryPool pool(sizeof(QuibTest::Tracked), 2, &facade.defaultHeap);
        Quib::RefPtr<QuibTest::Tracked> a =
            Quib::AutoRelease(new (__FILE__, __LINE__, 0, &pool) QuibTest::Tracked("a", &deaths));
        Quib::RefPtr<QuibTest::Tracked> b =
            Quib::AutoRelease(new (__FILE__, __LINE__, 0, &pool) QuibTest::Tracked("b", &deaths));
        // Both blocks are out, so the new expression yields null and no third object is
        // constructed.
        EXPECT_EQ(new (__FILE__, __LINE__, 0, &pool) QuibTest::Tracked("c", &deaths), nullptr);
        // The strategy word sits in front of the object, and the address after it must still suit
        // the type.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.Get()) % alignof(QuibTest::Tracked), 0u);
        EXPECT_EQ(Quib::Base::GetMemoryStrategy(b.Get()), &pool);
        // Dropping the last reference runs the destructor and puts the block back into the pool.
        // This has to happen before the pool goes, or the objects would lie in released memory.
        a = nullptr;
        b = nullptr;
        EXPECT_EQ(pool.GetNumberOfFreeBlocks(), 2u);
    }
    Quib::GarbageCollector::Destroy();
    EXPECT_EQ(deaths, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(facade.debug.Count("Destruction of Pool"), 0);
}

}  // namespace
