/*
 * Drives the stack allocator through recording core functions, so that tests can check both the
 * addresses handed out and the block traffic behind them. A request is served from the current
 * block while it fits; otherwise a new block comes from the Allocate callback and is linked to the
 * previous one. Freeing an object rewinds to it and returns newer blocks through Free. The context
 * pointer ties both callbacks to one log, which must outlive the allocator using it.
 */
#include "allocator/stack/stack_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using Vy::Allocator::StackAllocator;

namespace {

// Core functions over the C heap that remember every block and its size.
struct CoreLog {
    std::vector<size_t> requested;
    std::vector<void*> freed;
    int live = 0;
    bool fail = false;

    static void* Allocate(size_t size, size_t* actualSize, void* context) {
        auto* log = static_cast<CoreLog*>(context);
        // Logged before the failure check, so refused requests show up in the list too, while the
        // live count covers only blocks handed out.
        log->requested.push_back(size);
        if (log->fail) return nullptr;
        *actualSize = size;
        ++log->live;
        // aligned_alloc wants a size that is a multiple of the alignment: 100 becomes 128, 8192
        // stays as it is. The allocator is still told the unrounded size.
        return std::aligned_alloc(64, (size + 63) & ~size_t(63));
    }
    static void Free(void* block, void* context) {
        auto* log = static_cast<CoreLog*>(context);
        log->freed.push_back(block);
        --log->live;
        std::free(block);
    }
};

char* DataStartOf(const StackAllocator::Block* block) {
    return reinterpret_cast<char*>(const_cast<StackAllocator::Block*>(block)) + sizeof(StackAllocator::Block);
}

class StackAllocatorTest : public ::testing::Test {
protected:
    // Declared before the allocator because its constructor already calls Allocate with this log,
    // and members are built in declaration order.
    CoreLog log;
    StackAllocator stack{nullptr, 0, &CoreLog::Allocate, &CoreLog::Free, &log};
    void TearDown() override {
        // Shut down here, since the allocator's destructor would run only after this check of the
        // live count.
        stack.Shutdown();
        EXPECT_EQ(log.live, 0);
    }
};

// Sizes are rounded up to 8: 1 takes 8 bytes and 13 takes 16, hence offsets 0, 8, 16 and 32. A
// request for 0 still gets the current position, not null.
TEST_F(StackAllocatorTest, DefaultBlockServesConsecutiveRequests) {
    ASSERT_EQ(log.requested, std::vector<size_t>{8192});
    const StackAllocator::Block* block = stack.GetCurrentBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(stack.Malloc(1), DataStartOf(block));
    EXPECT_EQ(stack.Malloc(1), DataStartOf(block) + 8);
    EXPECT_EQ(stack.Malloc(13), DataStartOf(block) + 16);
    EXPECT_EQ(stack.Malloc(0), DataStartOf(block) + 32);
}

TEST_F(StackAllocatorTest, LargeRequestChainsABlockWithSlack) {
    const StackAllocator::Block* first = stack.GetCurrentBlock();
    char* p = static_cast<char*>(stack.Malloc(10000));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(log.requested.size(), 2u);
    EXPECT_EQ(log.requested[1], 10000 + StackAllocator::kNewBlockSlack);
    EXPECT_EQ(stack.GetCurrentBlock()->mpPrevBlock, first);
    EXPECT_EQ(p, DataStartOf(stack.GetCurrentBlock()));
    memset(p, 1, 10000);  // the whole request is usable
    // A small request that overflows still takes at least the default size.
    stack.FreeObjects(nullptr);
    ASSERT_NE(stack.Malloc(8), nullptr);
    EXPECT_EQ(log.requested.back(), StackAllocator::kDefaultBlockSize);
}

TEST_F(StackAllocatorTest, AlignedRequestsHonourAlignmentAndOffset) {
    struct Case {
        // Alignment applies to the address plus the offset, not to the address: with {16, 2} the
        // object starts 14 bytes past a 16-byte boundary. Alignment 0 falls back to 8.
        size_t alignment, offset;
    } cases[] = {{64, 0}, {64, 4}, {0, 0}, {4096, 8}, {16, 2}};
    for (const Case& c : cases) {
        stack.Malloc(8);  // move off any lucky boundary
        char* p = static_cast<char*>(stack.MallocAligned(16, c.alignment, c.offset));
        ASSERT_NE(p, nullptr);
        const size_t alignment = c.alignment < 8 ? 8 : c.alignment;
        EXPECT_EQ((uintptr_t(p) + c.offset) % alignment, 0u) << c.alignment << "/" << c.offset;
        // The next plain request stays on the 8-byte grid and behind the object.
        char* next = static_cast<char*>(stack.Malloc(8));
        EXPECT_EQ(uintptr_t(next) % 8, 0u);
        EXPECT_GE(next, p + 16);
    }
}

TEST_F(StackAllocatorTest, AlignedRequestThatDoesNotFitOpensABlock) {
    stack.Malloc(8192 - 64);
    char* p = static_cast<char*>(stack.MallocAligned(256, 256, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uintptr_t(p) % 256, 0u);
    EXPECT_EQ(log.requested.size(), 2u);
    // Padding up to the 256-byte boundary must have been counted when the block was sized, or the
    // object would run past its end.
    EXPECT_LE(p + 256, stack.GetCurrentBlock()->mpBlockEnd);
}

TEST_F(StackAllocatorTest, FreeObjectsRewinds) {
    char* a = static_cast<char*>(stack.Malloc(100));
    char* b = static_cast<char*>(stack.Malloc(100));
    stack.FreeObjects(b);
    EXPECT_EQ(stack.Malloc(40), b);

    // Rewinding into an older block releases every newer one.
    stack.Malloc(20000);
    stack.Malloc(20000);
    EXPECT_EQ(log.live, 3);
    stack.FreeObjects(a);
    EXPECT_EQ(log.live, 1);
    EXPECT_EQ(log.freed.size(), 2u);
    EXPECT_EQ(stack.Malloc(8), a);

    // Null releases everything; the next request starts a new block.
    stack.FreeObjects(nullptr);
    EXPECT_EQ(log.live, 0);
    EXPECT_EQ(stack.GetCurrentBlock(), nullptr);
    ASSERT_NE(stack.Malloc(8), nullptr);
    EXPECT_EQ(log.live, 1);
}

TEST_F(StackAllocatorTest, ReallocCopiesAndRefusesWhatItCannot) {
    char* p = static_cast<char*>(stack.Malloc(16));
    memcpy(p, "0123456789abcdef", 16);
    // Size 0 returns null but leaves the old bytes untouched.
    EXPECT_EQ(stack.Realloc(p, 0), nullptr);
    EXPECT_EQ(memcmp(p, "0123456789abcdef", 16), 0);
    char outside[16];
    EXPECT_EQ(stack.Realloc(outside, 8), nullptr);
    char* q = static_cast<char*>(stack.Realloc(p, 32));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(memcmp(q, "0123456789abcdef", 16), 0);
    // Into a new block: the copy is limited to what the old block holds.
    char* r = static_cast<char*>(stack.Realloc(q, 9000));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(memcmp(r, "0123456789abcdef", 16), 0);
    EXPECT_NE(stack.Realloc(nullptr, 8), nullptr);
}

TEST_F(StackAllocatorTest, FailingCoreFunctionGivesNull) {
    // Set only now: the fixture's constructor already took its first block, and the failed
    // requests leave that block current.
    log.fail = true;
    EXPECT_EQ(stack.Malloc(9000), nullptr);
    EXPECT_EQ(stack.MallocAligned(9000, 64, 0), nullptr);
    EXPECT_NE(stack.Malloc(8), nullptr);  // the current block still serves
}

TEST(StackAllocatorBuffer, CallerBufferIsNeverFreed) {
    CoreLog log;
    alignas(16) static char buffer[1024];
    {
        // The inner scope makes the destructor run before the final checks on the log.
        StackAllocator stack(buffer, sizeof buffer, &CoreLog::Allocate, &CoreLog::Free, &log);
        EXPECT_TRUE(log.requested.empty());
        EXPECT_EQ(stack.Malloc(8), DataStartOf(reinterpret_cast<StackAllocator::Block*>(buffer)));
        stack.Malloc(2000);  // chains a block from the core function
        EXPECT_EQ(log.live, 1);
        stack.FreeObjects(nullptr);
        EXPECT_EQ(log.live, 0);
        EXPECT_EQ(log.freed.size(), 1u);  // only the chained block
        // After a full release the allocator takes fresh blocks, and the
        // destructor frees those only.
        ASSERT_NE(stack.Malloc(8), nullptr);
    }
    EXPECT_EQ(log.live, 0);
    for (void* freed : log.freed) EXPECT_NE(freed, static_cast<void*>(buffer));
}

TEST(StackAllocatorBuffer, TinyInitialSizeIsRaisedToAHeader) {
    CoreLog log;
    StackAllocator stack(nullptr, 0xFFFFFFFF, &CoreLog::Allocate, &CoreLog::Free, &log);
    EXPECT_EQ(stack.GetCurrentBlock(), nullptr);
    // The constructor took no block, so Init sets up the first one. Null functions leave those
    // given to the constructor in place: the request still reaches the log. A block of just the
    // header has no data room.
    stack.Init(nullptr, sizeof(StackAllocator::Block), nullptr, nullptr, &log);
    EXPECT_EQ(log.requested, std::vector<size_t>{sizeof(StackAllocator::Block)});
    EXPECT_NE(stack.Malloc(8), nullptr);  // no room: a new block
    EXPECT_EQ(log.requested.size(), 2u);
}

}  // namespace
