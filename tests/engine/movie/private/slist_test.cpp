// The movie library's singly linked list: insertion at every position,
// sorted insertion and merge stability, removal keeping head and tail right,
// reordering, sublists of other item sizes, and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/movie/private/slist.h"
#include "tests/engine/movie/support/movie_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::IListNode;
using qv::SList;

// Compares whole ints. The values are copied out with memcpy, so nothing is assumed about the
// alignment of an item's storage.
struct IntLess : qv::IComparator {
    qv::Relation Compare(const void* a, const void* b) override {
        int x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x < y ? qv::kRelationLess : (x > y ? qv::kRelationGreater : qv::kRelationEqual);
    }
};

// Orders by the low byte only, so that items equal for the comparator can
// be told apart by their high bytes.
struct LowByte : qv::IComparator {
    // Reads the first byte in memory, which is the low one on a little-endian machine: 0x104 and
    // 0x204 both compare as 4.
    qv::Relation Compare(const void* a, const void* b) override {
        const int x = *static_cast<const uint8_t*>(a), y = *static_cast<const uint8_t*>(b);
        return x < y ? qv::kRelationLess : (x > y ? qv::kRelationGreater : qv::kRelationEqual);
    }
};

// Keeps the values, not just a count, so a test can check which items were destroyed and in what
// order.
struct CountingDestructor : qv::IDestructor {
    std::vector<int> destroyed;
    void Destroy(void* item) override {
        int v;
        std::memcpy(&v, item, 4);
        destroyed.push_back(v);
    }
};

// Fails the call whose zero-based number is failAt: 0 fails the first, 2 the third, and -1 never
// matches. The count runs on across operations, so a test that reuses the cloner must reset calls.
struct FailingCloner : qv::ICloner {
    int calls = 0;
    int failAt = -1;
    int Clone(void* dest, const void* src, unsigned size) override {
        if (calls++ == failAt) return -1;
        std::memcpy(dest, src, size);
        return 0;
    }
};

// The list hands its sorter an array of node pointers, not of items, which the element size check
// confirms.
struct StdSorter : qv::ISorter {
    int calls = 0;
    int Sort(void* base, unsigned count, unsigned elementSize, qv::IComparator* comparator) override {
        ++calls;
        auto** nodes = static_cast<IListNode**>(base);
        EXPECT_EQ(elementSize, sizeof(IListNode*));
        // The comparator gets the address of a node pointer, so the one passed in has to follow
        // that pointer to the item. IntLess handed over directly would compare pointer bytes.
        std::stable_sort(nodes, nodes + count, [&](IListNode* const& a, IListNode* const& b) {
            return comparator->Compare(&a, &b) == qv::kRelationLess;
        });
        return 0;
    }
};

// The const_cast is needed because GetDataPtr is called on a non-const node; the value is only
// read.
int ItemOf(const IListNode* node) {
    int v;
    std::memcpy(&v, const_cast<IListNode*>(node)->GetDataPtr(), 4);
    return v;
}

class SListTest : public ::testing::Test {
  protected:
    SListTest() : list(&alloc, 4, 0) {}
    // Runs after the test body, when lists local to it are already gone, so a live block here is a
    // leak from the list code or from a list that was not emptied.
    ~SListTest() override {
        list.Clear(nullptr);
        EXPECT_EQ(alloc.Live(), 0u);
    }

    // A failed ASSERT_EQ returns from this helper only, and the calling test goes on with a
    // shorter list.
    void Fill(SList& l, std::initializer_list<int> items) {
        for (int v : items) ASSERT_EQ(l.Append(&v, nullptr), 0);
    }
    // The items in order; checks the bookkeeping on the way.
    static std::vector<int> Items(const SList& l) {
        std::vector<int> out;
        const IListNode* last = nullptr;
        for (const IListNode* n = l.GetHead(); n != nullptr; n = n->GetNext()) {
            out.push_back(ItemOf(n));
            last = n;
        }
        // The last node reached must be the tail, and for an empty list both are null. Each test
        // that calls Items therefore checks tail and length as well as the values.
        EXPECT_EQ(last, l.GetTail());
        EXPECT_EQ(out.size(), l.GetLength());
        return out;
    }
    using V = std::vector<int>;

    movietest::TestAllocator alloc;
    movietest::AssertCapture asserts;
    SList list;
};

TEST_F(SListTest, AppendPrependAndNodeAccess) {
    Fill(list, {2, 3});
    int one = 1;
    ASSERT_EQ(list.Prepend(&one, nullptr), 0);
    EXPECT_EQ(Items(list), (V{1, 2, 3}));
    EXPECT_EQ(list.GetNode(2), list.GetTail());
    // Indexes start at 0, so 3 is one past the end of three items. That gives null and, as the
    // count at the end shows, no assertion.
    EXPECT_EQ(list.GetNode(3), nullptr);
    EXPECT_EQ(ItemOf(list.GetNode(1)), 2);
    // The head has no predecessor, which is reported as null and not as an error.
    EXPECT_EQ(list.GetPrev(list.GetHead()), nullptr);
    EXPECT_EQ(list.GetPrev(list.GetTail()), list.GetNode(1));
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(SListTest, InsertAtPositions) {
    int v = 7;
    ASSERT_EQ(list.InsertAt(&v, 0, nullptr), 0);  // empty list: head and tail
    EXPECT_EQ(list.GetHead(), list.GetTail());
    list.Clear(nullptr);
    // An index equal to the length is valid and appends; here the length is 0 again after the
    // Clear.
    ASSERT_EQ(list.InsertAt(&v, list.GetLength(), nullptr), 0);
    EXPECT_EQ(list.GetHead(), list.GetTail());
    // With one item, 0 and 1 are the valid positions, so 2 is refused.
    EXPECT_EQ(list.InsertAt(&v, 2, nullptr), -1);  // past the end
    int a = 1, b = 9, c = 5;
    // The list grows from {7} to {1, 7}, then {1, 7, 9} as index 2 equals the length, then {1, 5,
    // 7, 9}.
    ASSERT_EQ(list.InsertAt(&a, 0, nullptr), 0);
    ASSERT_EQ(list.InsertAt(&b, 2, nullptr), 0);
    ASSERT_EQ(list.InsertAt(&c, 1, nullptr), 0);
    EXPECT_EQ(Items(list), (V{1, 5, 7, 9}));
}

TEST_F(SListTest, InsertBeforeAndAfter) {
    int x = 0;
    // An empty list has no node to insert before, so the call fails whatever node is given.
    EXPECT_EQ(list.InsertBefore(&x, nullptr, nullptr), -1);
    EXPECT_EQ(asserts.Has("VyStruct: InsertBefore cannot operate on an empty SList.\n"), zqtest::kDebugChecksCompiled);
    Fill(list, {2, 4});
    int one = 1, three = 3, five = 5, six = 6;
    // Inserting before the head must move the head. Starting from {2, 4}, the steps give {1, 2,
    // 4}, {1, 2, 3, 4} and, past the tail, {1, 2, 3, 4, 5}.
    ASSERT_EQ(list.InsertBefore(&one, list.GetHead(), nullptr), 0);
    ASSERT_EQ(list.InsertBefore(&three, list.GetTail(), nullptr), 0);
    ASSERT_EQ(list.InsertAfter(&five, list.GetTail(), nullptr), 0);
    ASSERT_EQ(list.Append(&six, nullptr), 0);  // lands after the node that became the tail
    EXPECT_EQ(Items(list), (V{1, 2, 3, 4, 5, 6}));

    SList other(&alloc, 4, 0);
    Fill(other, {100});
    asserts.Clear();
    // A node of another list is refused by both calls, and the item check below shows that nothing
    // was linked in. InsertBefore reports it as a missing predecessor.
    EXPECT_EQ(list.InsertAfter(&one, other.GetHead(), nullptr), -1);
    EXPECT_EQ(asserts.Has("VyStruct: Attempt to InsertAfter a node not owned by this SList.\n"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(list.InsertBefore(&one, other.GetHead(), nullptr), -1);
    EXPECT_EQ(asserts.Has("VyStruct: No predecessor found in SList::InsertBefore.\n"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(Items(list), (V{1, 2, 3, 4, 5, 6}));
}

TEST_F(SListTest, InsertSortedPutsEqualItemsAfterOlderOnes) {
    LowByte cmp;
    // The low bytes arrive as 5, 3, 4, 4, 1, 4, 9. 0x204 lands after 0x104 and 0x304 after both,
    // so equal items keep their order of arrival.
    for (int v : {0x105, 0x103, 0x104, 0x204, 0x101, 0x304, 0x109}) ASSERT_EQ(list.InsertSorted(&v, &cmp, nullptr), 0);
    EXPECT_EQ(Items(list), (V{0x101, 0x103, 0x104, 0x204, 0x304, 0x105, 0x109}));
}

TEST_F(SListTest, MergeKeepsOrderAndPutsOtherEqualsAfter) {
    LowByte cmp;
    Fill(list, {0x101, 0x103, 0x105});
    SList other(&alloc, 4, 0);
    Fill(other, {0x200, 0x203, 0x204, 0x209});
    // 0x200 has low byte 0 and becomes the new head, 0x203 goes behind its equal 0x103, 0x204
    // falls before 0x105, and 0x209 becomes the new tail.
    ASSERT_EQ(list.Merge(&other, &cmp, nullptr), 0);
    EXPECT_EQ(Items(list), (V{0x200, 0x101, 0x103, 0x203, 0x204, 0x105, 0x209}));
    SList empty(&alloc, 4, 0);
    // Merging into an empty list has no node to compare with and must set both head and tail.
    ASSERT_EQ(empty.Merge(&other, &cmp, nullptr), 0);
    EXPECT_EQ(Items(empty), (V{0x200, 0x203, 0x204, 0x209}));
    EXPECT_EQ(Items(other), (V{0x200, 0x203, 0x204, 0x209}));  // the source stays
}

TEST_F(SListTest, SublistInsertionAtEveryPlace) {
    SList other(&alloc, 4, 0);
    Fill(other, {7, 8});
    Fill(list, {1, 2, 3});
    ASSERT_EQ(list.Prepend(&other, nullptr), 0);
    EXPECT_EQ(Items(list), (V{7, 8, 1, 2, 3}));
    ASSERT_EQ(list.Append(&other, nullptr), 0);
    EXPECT_EQ(Items(list), (V{7, 8, 1, 2, 3, 7, 8}));
    // Node 2 is the item 1, right behind the first 7, 8, so the copy goes in between them.
    ASSERT_EQ(list.InsertBefore(&other, list.GetNode(2), nullptr), 0);
    EXPECT_EQ(Items(list), (V{7, 8, 7, 8, 1, 2, 3, 7, 8}));
    ASSERT_EQ(list.InsertAfter(&other, list.GetTail(), nullptr), 0);
    ASSERT_EQ(list.InsertAt(&other, 0, nullptr), 0);
    // Index 5 falls inside a 7, 8 pair: the first five items 7, 8, 7, 8, 7 stay, then come the new
    // 7, 8, then the rest from 8 on.
    ASSERT_EQ(list.InsertAt(&other, 5, nullptr), 0);
    EXPECT_EQ(Items(list), (V{7, 8, 7, 8, 7, 7, 8, 8, 1, 2, 3, 7, 8, 7, 8}));
    EXPECT_EQ(list.InsertAt(&other, 99, nullptr), -1);
    // The cast picks the sublist overload; a typed null list has to be refused without being read.
    EXPECT_EQ(list.Append(static_cast<const qv::IList*>(nullptr), nullptr), -1);
    EXPECT_EQ(list.InsertAt(static_cast<const qv::IList*>(nullptr), 0, nullptr), -1);
    EXPECT_EQ(asserts.Has("VyStruct: NULL sublist passed to SList::InsertAt().\n"), zqtest::kDebugChecksCompiled);
}

TEST_F(SListTest, SublistItemSizes) {
    SList wide(&alloc, 8, 0);
    SList narrow(&alloc, 2, 0);
    const uint64_t big = 0x1111222233334444ull;
    ASSERT_EQ(wide.Append(&big, nullptr), 0);
    const uint16_t small = 0xBEEF;
    ASSERT_EQ(narrow.Append(&small, nullptr), 0);
    // Items of 8 bytes don't fit slots of 4, so the whole append is refused and the list stays
    // empty.
    EXPECT_EQ(list.Append(&wide, nullptr), -1);
    EXPECT_EQ(asserts.Has("VyStruct: Cannot append a list containing larger items.\n"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(list.GetLength(), 0u);
    ASSERT_EQ(list.Append(&narrow, nullptr), 0);  // only two bytes copied
    // The equality also needs the two bytes that were not copied to read as zero.
    EXPECT_EQ(ItemOf(list.GetHead()), 0xBEEF);
    wide.Clear(nullptr);
    narrow.Clear(nullptr);
}

TEST_F(SListTest, RemoveByItemKeepsHeadAndTail) {
    IntLess cmp;
    CountingDestructor destroyed;
    // The matches sit at the head, in the middle and at the tail, so one Remove has to repair all
    // three kinds of link.
    Fill(list, {4, 1, 4, 2, 4});
    int four = 4;
    EXPECT_EQ(list.Remove(&four, &cmp, &destroyed), 0);
    EXPECT_EQ(Items(list), (V{1, 2}));
    EXPECT_EQ(destroyed.destroyed, (V{4, 4, 4}));
    int two = 2;
    // Removes the tail, then the only node left, after which head and tail must both be null. A
    // null destructor is accepted.
    list.Remove(&two, &cmp, nullptr);
    int one = 1;
    list.Remove(&one, &cmp, nullptr);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
}

TEST_F(SListTest, RemoveNode) {
    Fill(list, {1, 2, 3});
    // The predecessor has to become the new tail; Items would catch a stale one.
    ASSERT_EQ(list.Remove(list.GetTail(), nullptr), 0);
    EXPECT_EQ(Items(list), (V{1, 2}));
    ASSERT_EQ(list.Remove(list.GetHead(), nullptr), 0);
    EXPECT_EQ(Items(list), (V{2}));
    EXPECT_EQ(list.Remove(static_cast<IListNode*>(nullptr), nullptr), -1);
    SList other(&alloc, 4, 0);
    Fill(other, {5});
    // A node of another list must be refused with both lists left as they were.
    EXPECT_EQ(list.Remove(other.GetHead(), nullptr), -1);
    EXPECT_EQ(Items(list), (V{2}));
    EXPECT_EQ(Items(other), (V{5}));
}

TEST_F(SListTest, FindWithAndWithoutComparator) {
    LowByte cmp;
    Fill(list, {0x101, 0x202});
    // Shares only its low byte with 0x202, so it is found through the comparator and not by
    // comparing bytes.
    const int probe = 0x302;
    EXPECT_EQ(list.Find(&probe, &cmp), list.GetTail());
    EXPECT_EQ(list.Find(&probe, nullptr), nullptr);  // every byte must match
    const int exact = 0x202;
    EXPECT_EQ(list.Find(&exact, nullptr), list.GetTail());
    EXPECT_TRUE(list.IsMember(list.GetHead()));
}

TEST_F(SListTest, ReverseSortPermute) {
    Fill(list, {3, 1, 2});
    ASSERT_EQ(list.Reverse(), 0);
    EXPECT_EQ(Items(list), (V{2, 1, 3}));
    StdSorter sorter;
    IntLess cmp;
    ASSERT_EQ(list.Sort(&sorter, &cmp), 0);
    EXPECT_EQ(Items(list), (V{1, 2, 3}));
    // Entry i is the new position of item i: 1 goes to place 2, 2 to place 0 and 3 to place 1,
    // which gives {2, 3, 1}. Read the other way round, the table would give {3, 1, 2}.
    const unsigned table[] = {2, 0, 1};
    ASSERT_EQ(list.Permute(table), 0);
    EXPECT_EQ(Items(list), (V{2, 3, 1}));
    // Sort and Permute each use a temporary block, and both must be freed by now.
    EXPECT_EQ(alloc.LiveNamed("SList::Sort temp") + alloc.LiveNamed("SList::Permute temp"), 0u);
}

TEST_F(SListTest, BadPermutationsLeaveTheOrder) {
    // The messages are demanded outright here, not compared with kDebugChecksCompiled, so the test
    // needs a build with assertions.
    ZQ_NEEDS_ASSERTIONS();
    Fill(list, {1, 2, 3});
    const unsigned duplicate[] = {0, 0, 1};
    // Three items allow the values 0 to 2, so 3 is out of range.
    const unsigned outOfRange[] = {0, 3, 1};
    EXPECT_EQ(list.Permute(duplicate), -1);
    EXPECT_TRUE(asserts.Has("VyStruct: Permutation table contains duplicate values.\n"));
    EXPECT_EQ(list.Permute(outOfRange), -1);
    EXPECT_TRUE(asserts.Has("VyStruct: Permutation table contains out-of-range values.\n"));
    EXPECT_EQ(list.Permute(nullptr), -1);
    EXPECT_EQ(Items(list), (V{1, 2, 3}));
    SList one(&alloc, 4, 0);
    Fill(one, {1});
    const unsigned identity[] = {0};
    // A list of one item refuses even a valid table, whereas Sort below succeeds on it without
    // calling the sorter.
    EXPECT_EQ(one.Permute(identity), -1);
    StdSorter sorter;
    IntLess cmp;
    EXPECT_EQ(one.Sort(&sorter, &cmp), 0);
    EXPECT_EQ(sorter.calls, 0);
    EXPECT_EQ(list.Sort(nullptr, &cmp), -1);
    EXPECT_EQ(list.Sort(&sorter, nullptr), -1);
    one.Clear(nullptr);
}

TEST_F(SListTest, CopyFailuresChangeNothing) {
    ZQ_NEEDS_ASSERTIONS();
    int v = 1;
    EXPECT_EQ(list.Append(static_cast<const void*>(nullptr), nullptr), -1);
    EXPECT_TRUE(asserts.Has("VyStruct: Cannot copy data from a NULL pointer.\n"));
    SList zero(&alloc, 0, 0);
    asserts.Clear();
    EXPECT_EQ(zero.Append(&v, nullptr), -1);  // zero size fails silently
    EXPECT_EQ(asserts.Count(), 0u);
    FailingCloner cloner;
    cloner.failAt = 0;
    // The clone fails after the list has started on a new item; the live count at the end shows
    // that nothing is left behind.
    EXPECT_EQ(list.Append(&v, &cloner), -1);
    // Makes the allocation of the node itself fail, so Prepend has to give up before it touches
    // the head.
    alloc.Refuse("SNode");
    EXPECT_EQ(list.Prepend(&v, nullptr), -1);
    EXPECT_EQ(list.GetLength(), 0u);
    EXPECT_EQ(alloc.Live(), 0u);
}

TEST_F(SListTest, SublistCopyFailure) {
    SList other(&alloc, 4, 0);
    Fill(other, {1, 2, 3});
    Fill(list, {9});
    FailingCloner cloner;
    cloner.failAt = 2;
    // Append adds item by item: clones 0 and 1 succeed and stay, clone 2 fails, and {9} has become
    // {9, 1, 2}.
    EXPECT_EQ(list.Append(&other, &cloner), -1);  // the items before the failure stay
    EXPECT_EQ(Items(list), (V{9, 1, 2}));
    // Restarts the count, so the third clone of the next call fails too.
    cloner.calls = 0;
    // InsertAt links the copies in only when all of them are made, so the two finished ones must
    // be freed again. The live count below would show them otherwise.
    EXPECT_EQ(list.InsertAt(&other, 1, &cloner), -1);  // nothing of the chain stays
    EXPECT_EQ(Items(list), (V{9, 1, 2}));
    other.Clear(nullptr);
    list.Clear(nullptr);
    EXPECT_EQ(alloc.Live(), 0u);
}

}  // namespace
