// Memory groups: nesting, charging every block to the group current at its
// allocation, and heaps that cannot go away while they hold blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "pellnet/memgroup.h"

namespace {

constexpr uint32_t kDef = PELL_FOURCC('m', 'd', 'e', 'f');
constexpr uint32_t kPer = PELL_FOURCC('m', 'p', 'e', 'r');
constexpr uint32_t kWeb = PELL_FOURCC('m', 'w', 'e', 'b');

struct CountingHeap {
    int allocs = 0;
    int frees = 0;
    uint32_t lastGroup = 0;
    bool failNext = false;
    static void* Alloc(void* self, size_t size, uint32_t group) {
        auto* heap = static_cast<CountingHeap*>(self);
        heap->lastGroup = group;
        if (heap->failNext) return nullptr;
        ++heap->allocs;
        return std::malloc(size);
    }
    static void Free(void* self, void* block, uint32_t group) {
        auto* heap = static_cast<CountingHeap*>(self);
        heap->lastGroup = group;
        ++heap->frees;
        std::free(block);
    }
};

class MemGroupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(PellMemGroupRegister(kDef, CountingHeap::Alloc, CountingHeap::Free, &def), 0);
        ASSERT_EQ(PellMemGroupRegister(kPer, CountingHeap::Alloc, CountingHeap::Free, &per), 0);
    }
    void TearDown() override {
        EXPECT_EQ(PellMemGroupRegister(kDef, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(PellMemGroupRegister(kPer, nullptr, nullptr, nullptr), 0);
        int32_t depth;
        PellMemGroupQuery(&depth);
        EXPECT_EQ(depth, 0);
    }
    CountingHeap def, per;
};

TEST(MemGroupCodes, FourCharacterCodesHaveTheFirstCharacterOnTop) {
    EXPECT_EQ(kPer, 0x6D706572u);
}

TEST_F(MemGroupTest, GroupsNestAndUnbalancedLeavesAreIgnored) {
    int32_t depth = -1;
    EXPECT_EQ(PellMemGroupQuery(&depth), PELLMEM_GROUP_NONE);
    EXPECT_EQ(depth, 0);
    PellMemGroupEnter(kPer);
    PellMemGroupEnter(kDef);
    EXPECT_EQ(PellMemGroupQuery(&depth), kDef);
    EXPECT_EQ(depth, 2);
    PellMemGroupLeave();
    EXPECT_EQ(PellMemGroupQuery(nullptr), kPer);
    PellMemGroupLeave();
    PellMemGroupLeave();
    EXPECT_EQ(PellMemGroupQuery(&depth), PELLMEM_GROUP_NONE);
    EXPECT_EQ(depth, 0);
}

TEST_F(MemGroupTest, NestingBeyondTheStackKeepsTheTopGroupAndStaysBalanced) {
    PellMemGroupEnter(kPer);
    for (int i = 1; i < PELLMEM_STACK_DEPTH; ++i) PellMemGroupEnter(kDef);
    PellMemGroupEnter(kWeb);  // not recorded
    EXPECT_EQ(PellMemGroupQuery(nullptr), kDef);
    for (int i = 0; i < PELLMEM_STACK_DEPTH; ++i) PellMemGroupLeave();
    EXPECT_EQ(PellMemGroupQuery(nullptr), kPer);
    PellMemGroupLeave();
}

TEST_F(MemGroupTest, BlocksAreChargedToTheCurrentGroupAndFreedToTheirOwnHeap) {
    PellMemGroupEnter(kPer);
    void* persistent = PellMemAlloc(100);
    PellMemGroupEnter(kDef);
    void* transient = PellMemAlloc(30);
    ASSERT_NE(persistent, nullptr);
    ASSERT_NE(transient, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(transient) % alignof(std::max_align_t), 0u);
    int32_t blocks;
    int64_t bytes;
    ASSERT_EQ(PellMemGroupUsage(kPer, &blocks, &bytes), 0);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(bytes, 100);
    ASSERT_EQ(PellMemGroupUsage(kDef, &blocks, &bytes), 0);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(bytes, 30);
    // Freed while another group is current: it still goes home.
    PellMemFree(persistent);
    EXPECT_EQ(per.frees, 1);
    EXPECT_EQ(per.lastGroup, kPer);
    EXPECT_EQ(def.frees, 0);
    PellMemGroupLeave();
    PellMemGroupLeave();
    PellMemFree(transient);
    EXPECT_EQ(def.frees, 1);
    PellMemFree(nullptr);
    EXPECT_EQ(PellMemGroupUsage(kDef, &blocks, &bytes), 0);
    EXPECT_EQ(blocks, 0);
    EXPECT_EQ(bytes, 0);
}

TEST_F(MemGroupTest, UnboundGroupsAndNoGroupUseTheProcessHeap) {
    void* outside = PellMemAlloc(8);
    PellMemGroupEnter(kWeb);
    void* web = PellMemAlloc(8);
    PellMemGroupLeave();
    EXPECT_NE(outside, nullptr);
    EXPECT_NE(web, nullptr);
    EXPECT_EQ(def.allocs + per.allocs, 0);
    EXPECT_EQ(PellMemGroupUsage(kWeb, nullptr, nullptr), PELLMEM_ERR_BADARG);
    PellMemFree(outside);
    PellMemFree(web);
}

TEST_F(MemGroupTest, AFailingHeapGivesNullAndChargesNothing) {
    def.failNext = true;
    PellMemGroupEnter(kDef);
    EXPECT_EQ(PellMemAlloc(16), nullptr);
    PellMemGroupLeave();
    int32_t blocks;
    PellMemGroupUsage(kDef, &blocks, nullptr);
    EXPECT_EQ(blocks, 0);
}

// A heap with live blocks is never dropped, and a block goes back only to
// the heap it came from: unbound, the heap serves no more blocks of its
// group but takes its own back; replaced, the new heap serves the group and
// the old one still takes its own back; its binding ends with its last.
TEST_F(MemGroupTest, AHeapWithLiveBlocksKeepsThemWhenUnboundOrReplaced) {
    PellMemGroupEnter(kDef);
    void* first = PellMemAlloc(16);
    PellMemGroupLeave();
    EXPECT_EQ(PellMemGroupRegister(kDef, nullptr, nullptr, nullptr), PELLMEM_ERR_BUSY);
    EXPECT_EQ(PellMemGroupUsage(kDef, nullptr, nullptr), PELLMEM_ERR_BADARG);  // no heap serves the group
    PellMemGroupEnter(kDef);
    PellMemFree(PellMemAlloc(8));  // the process heap's
    PellMemGroupLeave();
    EXPECT_EQ(def.allocs, 1);
    EXPECT_EQ(def.frees, 0);

    ASSERT_EQ(PellMemGroupRegister(kDef, CountingHeap::Alloc, CountingHeap::Free, &def), 0);
    PellMemGroupEnter(kDef);
    void* second = PellMemAlloc(16);
    PellMemGroupLeave();
    CountingHeap other;
    EXPECT_EQ(PellMemGroupRegister(kDef, CountingHeap::Alloc, CountingHeap::Free, &other), 0);
    PellMemGroupEnter(kDef);
    void* third = PellMemAlloc(4);
    PellMemGroupLeave();
    EXPECT_EQ(other.allocs, 1);
    EXPECT_EQ(def.allocs, 2);
    PellMemFree(first);
    PellMemFree(second);
    EXPECT_EQ(def.frees, 2);
    EXPECT_EQ(other.frees, 0);
    PellMemFree(third);
    EXPECT_EQ(other.frees, 1);
    // Binding the same heap again changes nothing; the fixture unbinds it.
    EXPECT_EQ(PellMemGroupRegister(kDef, CountingHeap::Alloc, CountingHeap::Free, &other), 0);
    EXPECT_EQ(PellMemGroupRegister(kDef, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(PellMemGroupRegister(kDef, CountingHeap::Alloc, CountingHeap::Free, &def), 0);
}

// A heap whose owner goes: no binding to it stays; its live blocks are
// counted, and their later release calls nothing (its memory is the
// owner's to keep).
TEST_F(MemGroupTest, AForgottenHeapIsNeverCalledAgain) {
    CountingHeap going;
    ASSERT_EQ(PellMemGroupRegister(kWeb, CountingHeap::Alloc, CountingHeap::Free, &going), 0);
    EXPECT_EQ(PellMemHeapForget(&going), 0);
    EXPECT_EQ(PellMemGroupUsage(kWeb, nullptr, nullptr), PELLMEM_ERR_BADARG);
    ASSERT_EQ(PellMemGroupRegister(kWeb, CountingHeap::Alloc, CountingHeap::Free, &going), 0);
    PellMemGroupEnter(kWeb);
    void* kept = PellMemAlloc(32);
    void* also = PellMemAlloc(32);
    PellMemGroupLeave();
    EXPECT_EQ(PellMemHeapForget(&going), 2);
    EXPECT_EQ(PellMemGroupUsage(kWeb, nullptr, nullptr), PELLMEM_ERR_BADARG);
    PellMemFree(kept);
    PellMemFree(also);
    EXPECT_EQ(going.frees, 0);
    // The test owns the memory the heap kept.
    std::free(static_cast<char*>(kept) - alignof(std::max_align_t));
    std::free(static_cast<char*>(also) - alignof(std::max_align_t));
}

TEST_F(MemGroupTest, RegistrationRejectsHalfHeapsAndAFullTable) {
    EXPECT_EQ(PellMemGroupRegister(kWeb, CountingHeap::Alloc, nullptr, &def), PELLMEM_ERR_BADARG);
    EXPECT_EQ(PellMemGroupRegister(PELLMEM_GROUP_NONE, CountingHeap::Alloc, CountingHeap::Free, &def),
              PELLMEM_ERR_BADARG);
    int bound = 0;
    for (uint32_t g = 1; PellMemGroupRegister(g, CountingHeap::Alloc, CountingHeap::Free, &def) == 0; ++g) ++bound;
    EXPECT_EQ(bound, PELLMEM_MAX_HEAPS - 2);  // two are bound by the fixture
    EXPECT_EQ(PellMemGroupRegister(kWeb, CountingHeap::Alloc, CountingHeap::Free, &def), PELLMEM_ERR_FULL);
    for (uint32_t g = 1; g <= uint32_t(bound); ++g) EXPECT_EQ(PellMemGroupRegister(g, nullptr, nullptr, nullptr), 0);
}

}  // namespace
