// ListArray and ListArrayBase: fixed capacity, element moves that keep or
// drop the order, refused operations that change nothing, and the references
// that object lists hold.
#include "quib/core/container/list_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/container/list_array_base.h"
#include "tests/quib/core/base/tracked_object.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

using QuibTest::MakeTracked;
using QuibTest::Tracked;
using Names = std::vector<std::string>;

// The collector has to exist before a test makes its first auto-released object, and the heap
// check in TearDown makes each test of this fixture a leak test as well.
class ListArrayTest : public ::testing::Test {
  protected:
    void SetUp() override { Quib::GarbageCollector::Create(); }
    // Locals of the test body, lists included, are gone by now. Destroying the collector first
    // lets it delete objects nobody references, so whatever is still outstanding after that is a
    // leak.
    void TearDown() override {
        Quib::GarbageCollector::Destroy();
        EXPECT_EQ(facade.defaultHeap.Outstanding(), 0u);
    }

    // Reads one byte per element, so it suits only lists whose element size is 1.
    static std::string Contents(const Quib::ListArray& list) {
        std::string text;
        for (uint32_t i = 0; i < list.GetNumberOfElements(); ++i)
            text += *static_cast<const char*>(list.GetElementAt(i));
        return text;
    }
    // The list copies one byte from each address it is given, so it does not depend on the literal
    // afterwards. Letters beyond the capacity would be refused and reported.
    Quib::ListArray Letters(const char* letters, uint32_t capacity) {
        Quib::ListArray list(1, capacity, &facade.defaultHeap);
        for (const char* p = letters; *p != '\0'; ++p) list.AddElement(p);
        return list;
    }

    QuibTest::TestGameFacade facade;
    Names deaths;
};

TEST_F(ListArrayTest, ElementMovesKeepOrDropTheOrderAsNamed) {
    // The starting list is "abc" with capacity 4, so one insertion fits without growing. An
    // unordered removal fills the gap with the last element: removing index 0 gives "cb" where the
    // ordered form gives "bc". Inserting at index 3, the size, appends.
    struct Case {
        const char* name;
        void (*change)(Quib::ListArray&);
        const char* expected;
    } cases[] = {
        {"remove at 0", [](Quib::ListArray& l) { l.RemoveElementAt(0); }, "bc"},
        {"remove unordered at 0", [](Quib::ListArray& l) { l.RemoveElementAtUnordered(0); }, "cb"},
        {"remove unordered last", [](Quib::ListArray& l) { l.RemoveElementAtUnordered(2); }, "ab"},
        {"insert at 1", [](Quib::ListArray& l) { l.InsertElementAt(1, "x"); }, "axbc"},
        {"insert at size", [](Quib::ListArray& l) { l.InsertElementAt(3, "x"); }, "abcx"},
        {"set at 2", [](Quib::ListArray& l) { l.SetElementAt(2, "x"); }, "abx"},
        {"remove by bytes", [](Quib::ListArray& l) { l.RemoveElement("b"); }, "ac"},
        {"remove absent bytes", [](Quib::ListArray& l) { l.RemoveElement("q"); }, "abc"},
        {"shrink to 1", [](Quib::ListArray& l) { l.SetCapacity(1); }, "a"},
        {"grow", [](Quib::ListArray& l) { l.SetCapacity(8); l.AddElement("d"); }, "abcd"},
    };
    for (const Case& c : cases) {
        Quib::ListArray list = Letters("abc", 4);
        c.change(list);
        EXPECT_EQ(Contents(list), c.expected) << c.name;
    }
    // Even removing bytes that are absent makes no report here, unlike RemoveElement on an object
    // list.
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(ListArrayTest, RefusedOperationsAreReportedAndChangeNothing) {
    Quib::ListArray list = Letters("ab", 2);
    // A refused add returns the element count, here 2, which is never the index of an element.
    EXPECT_EQ(list.AddElement("c"), 2u);
    list.InsertElementAt(0, "c");
    EXPECT_EQ(facade.debug.Count("You cannot insert into a list that is full."), 2);

    // Removing "a" leaves one element in a list of two, so the next insertion fails on its index
    // and not on a full list: 3 is greater than the size 1, whereas index 1 would have been
    // accepted.
    list.RemoveElementAt(0);
    list.InsertElementAt(3, "c");
    EXPECT_EQ(facade.debug.Count("uIndex must be less than or equal to the size of the list."), 1);
    // Index 1 equals the size, which is already out of range for reading, setting and removing.
    // This read and the three calls after it make the four reports counted below.
    EXPECT_EQ(list.GetElementAt(1), nullptr);
    list.SetElementAt(1, "c");
    list.RemoveElementAt(5);
    list.RemoveElementAtUnordered(1);
    EXPECT_EQ(facade.debug.Count("uIndex must be less than the size of the list."), 4);
    EXPECT_EQ(Contents(list), "b");
    EXPECT_EQ(list.GetCapacity(), 2u);
}

TEST_F(ListArrayTest, CopiesHaveTheirOwnBuffers) {
    Quib::ListArray original = Letters("abc", 5);
    Quib::ListArray copy(original);
    Quib::ListArray assigned = Letters("z", 1);
    assigned = original;
    // Self-assignment must not release the buffer it is about to copy from.
    assigned = assigned;
    // The change comes after both copies were made, so a shared buffer would show up as "xbc" in
    // one of them.
    original.SetElementAt(0, "x");
    EXPECT_EQ(Contents(copy), "abc");
    EXPECT_EQ(Contents(assigned), "abc");
    EXPECT_EQ(assigned.GetCapacity(), 5u);
    // One buffer each for the three lists; the one-letter buffer that `assigned` began with has
    // been given back.
    EXPECT_EQ(facade.defaultHeap.Outstanding(), 3u);
}

TEST_F(ListArrayTest, ACapacityThatCannotBeAllocatedKeepsTheList) {
    Quib::ListArray list = Letters("ab", 2);
    // Every allocation from here on fails, so the new buffer has to be obtained before the old one
    // is let go, or the letters would be lost.
    facade.defaultHeap.failAll = true;
    list.SetCapacity(10);
    EXPECT_EQ(list.GetCapacity(), 2u);
    EXPECT_EQ(Contents(list), "ab");
    // A list whose first buffer cannot be allocated ends up with capacity 0 instead of the 3 asked
    // for, so the add below is refused and returns the count 0.
    Quib::ListArray none(4, 3, &facade.defaultHeap);
    EXPECT_EQ(none.GetCapacity(), 0u);
    EXPECT_EQ(none.AddElement("abcd"), 0u);
}

// Tells only equal from different, 0 or 1, which is enough for finding but gives no order to sort
// by. Both arguments must be Tracked objects, as the casts are unchecked.
class Named : public Quib::Comparator {
  public:
    int Compare(Quib::Base* a, Quib::Base* b) override { return static_cast<Tracked*>(a)->Name() == static_cast<Tracked*>(b)->Name() ? 0 : 1; }
};

TEST_F(ListArrayTest, AnObjectListKeepsItsElementsAliveAndReleasesThem) {
    {
        Quib::ListArrayBase list(2, &facade.defaultHeap);
        // MakeTracked returns an object with no references that the collector owns. The reference
        // taken by the list is all that carries it through the Collect below.
        list.AddElement(MakeTracked("a", &deaths));
        list.AddElement(MakeTracked("b", &deaths));
        Quib::GarbageCollector::GetInstance()->Collect();
        EXPECT_TRUE(deaths.empty());

        Tracked* refused = MakeTracked("refused", &deaths);
        list.AddElement(refused);  // full: refused before it gains a reference
        EXPECT_EQ(refused->GetReferenceCount(), 0u);
        EXPECT_TRUE(refused->IsOwnedByGarbageCollector());

        // Replacing an element drops the list's reference at once, so "a" dies here and does not
        // wait for a Collect.
        list.SetElementAt(0, MakeTracked("c", &deaths));
        EXPECT_EQ(deaths, Names{"a"});
        list.RemoveAllElements();
        // The list held "c" at 0 and "b" at 1, so "b" dying first shows that elements are released
        // from the end.
        EXPECT_EQ(deaths, (Names{"a", "b", "c"}));
        EXPECT_EQ(list.GetNumberOfElements(), 0u);
    }
    // "refused" was never referenced and stayed with the collector, so it is this Collect that
    // deletes it.
    Quib::GarbageCollector::GetInstance()->Collect();
    EXPECT_EQ(deaths.back(), "refused");
}

TEST_F(ListArrayTest, FindingUsesTheComparatorWhenThereIsOne) {
    Named byName;
    // A different object with the same name as the second element: equal to it by name, not by
    // address. The RefPtr keeps it alive, and the null death list means its end is not recorded.
    Quib::RefPtr<Tracked> probe = MakeTracked("b", nullptr);
    Quib::ListArrayBase identical(3, &facade.defaultHeap);
    Quib::ListArrayBase named(3, &facade.defaultHeap, &byName);
    for (const char* name : {"a", "b"}) {
        Tracked* t = MakeTracked(name, &deaths);
        identical.AddElement(t);
        named.AddElement(t);
    }
    // Without a comparator the list compares pointers. A failed search returns the element count,
    // 2, which the caller must tell apart from an index.
    EXPECT_EQ(identical.FindElement(probe), 2u);
    EXPECT_FALSE(identical.ContainsElement(probe));
    EXPECT_EQ(named.FindElement(probe), 1u);
    named.RemoveElement(probe);
    EXPECT_EQ(named.GetNumberOfElements(), 1u);
    // The probe is not in this list, so the removal makes a report and leaves both elements in
    // place.
    identical.RemoveElement(probe);
    EXPECT_EQ(facade.debug.Count("Invalid Index."), 1);
    EXPECT_EQ(identical.GetNumberOfElements(), 2u);
}

TEST_F(ListArrayTest, CopyingOrShrinkingAnObjectListBalancesTheReferences) {
    Tracked* a = MakeTracked("a", &deaths);
    {
        Quib::ListArrayBase list(3, &facade.defaultHeap);
        list.AddElement(a);
        list.AddElement(MakeTracked("b", &deaths));
        list.AddElement(MakeTracked("c", &deaths));
        {
            // The copy takes a reference of its own to each element and gives it back at the
            // closing brace: the count of `a` goes from 1 to 2 and back to 1.
            Quib::ListArrayBase copy(list);
            EXPECT_EQ(a->GetReferenceCount(), 2u);
        }
        EXPECT_EQ(a->GetReferenceCount(), 1u);
        // Shrinking from 3 to 1 releases the elements that no longer fit, the last one first.
        list.SetCapacity(1);
        EXPECT_EQ(deaths, (Names{"c", "b"}));
        list.RemoveElementAtUnordered(0);
        EXPECT_EQ(deaths, (Names{"c", "b", "a"}));
    }
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(ListArrayTest, ADestructorThatTouchesTheListDuringRemovalSeesItConsistent) {
    Quib::ListArrayBase list(3, &facade.defaultHeap);
    Tracked* a = MakeTracked("a", &deaths);
    Tracked* b = MakeTracked("b", &deaths);
    list.AddElement(a);
    list.AddElement(b);
    // 99 is no possible count for this list, so it would remain if the destructor step never ran.
    uint32_t seen = 99;
    b->onDestroy = [&] { seen = list.GetNumberOfElements(); };
    list.RemoveAllElements();
    // The list must lower its count before it releases an element. When "b" dies the list already
    // says 1, so code run from the destructor cannot reach the dying object through it.
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(deaths, (Names{"b", "a"}));
}

TEST_F(ListArrayTest, AListObjectReleasesItsElementsWhenItGoes) {
    // The list is itself a counted object: one strategy is passed to new for the object and
    // another to the constructor for its element buffer, here the same heap.
    Quib::RefPtr<Quib::List<Tracked>> list =
        Quib::AutoRelease(new (__FILE__, __LINE__, 0, &facade.defaultHeap) Quib::List<Tracked>(4, &facade.defaultHeap));
    Tracked* a = MakeTracked("a", &deaths);
    list->AddElement(a);
    list->AddElement(MakeTracked("b", &deaths));
    EXPECT_EQ(list->GetElementAt(0), a);
    EXPECT_TRUE(list->ContainsElement(a));
    // The list held the only reference, so the raw pointer `a` must not be used after this line.
    list->RemoveElement(a);
    EXPECT_EQ(deaths, Names{"a"});
    // Dropping the last reference destroys the list, which in turn releases the element it still
    // holds.
    list = nullptr;
    EXPECT_EQ(deaths, (Names{"a", "b"}));
}

}  // namespace
