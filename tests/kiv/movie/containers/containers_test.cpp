/*
 * Takes the value set, the inline vector and the linked list through growth, removal, refusal and
 * misuse. The value set tests work by counting references: an object starts with the one the
 * fixture holds, so 2 means that a set holds it too and 1 that the set has let go. Each of these
 * tests therefore ends its set, by scope or by Destroy, before DropHeld gives up the fixture's
 * references. Tests that provoke a report clear expectNoReports first, and the report itself is
 * expected only where debug checks are compiled in.
 */
#include <string>

#include "kiv/movie/containers/kiv_inline_vector.h"
#include "kiv/movie/containers/kiv_slist.h"
#include "kiv/movie/containers/kiv_value_set.h"
#include "kiv/script/value/kiv_object.h"
#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

class ContainersTest : public ValueTest {
  protected:
    KivObject* NewObject() { return Hold(new KivObject(KivVFT_Object, 2)); }
};

TEST_F(ContainersTest, ValueSetHoldsOneReferencePerElementAndGrowsPastItsStartSize) {
    KivObject* a = NewObject();
    KivObject* b = NewObject();
    KivObject* c = NewObject();
    {
        KivValueSet set;
        ASSERT_TRUE(set.Create(2));
        EXPECT_TRUE(set.Add(a));
        EXPECT_TRUE(set.Add(b));
        EXPECT_EQ(a->getRefCount(), 2);
        EXPECT_TRUE(set.Add(c));  // the full set doubles
        EXPECT_EQ(set.GetCapacity(), 4);
        EXPECT_TRUE(set.Contains(a) && set.Contains(b) && set.Contains(c));
        EXPECT_EQ(c->getRefCount(), 2);
        EXPECT_TRUE(set.Remove(c));
        EXPECT_EQ(c->getRefCount(), 1);

        // Removing an element that is no longer there returns false and must not release it a
        // second time.
        EXPECT_FALSE(set.Remove(c));
        EXPECT_TRUE(set.Remove(a));
        EXPECT_EQ(a->getRefCount(), 1);
        EXPECT_EQ(set.GetCount(), 1);
        expectNoReports = false;
        // The duplicate is refused in every build; only the report depends on the debug checks.
        EXPECT_FALSE(set.Add(b));  // already held
        EXPECT_EQ(zqtest::KivHost::Reported("maElements[i] != element"), zqtest::kDebugChecksCompiled);
    }
    EXPECT_EQ(b->getRefCount(), 1);  // destruction released it
    DropHeld();
}

// Only a set at the most its 16-bit count holds refuses, with one report
// however many it refuses; a removal makes room again.
TEST_F(ContainersTest, ValueSetAtItsMostRefusesWithOneReport) {
    expectNoReports = false;
    KivObject* one = NewObject();
    KivObject* spare[2] = {NewObject(), NewObject()};
    {
        KivValueSet set;
        ASSERT_TRUE(set.Create(KivValueSet::kMostSlots));
        // Fills all places but one, so that `one` takes the last and both spares meet a full set
        // that cannot double any more.
        for (uint16_t i = 0; i < KivValueSet::kMostSlots - 1; ++i) ASSERT_TRUE(set.Add(NewObject()));
        EXPECT_TRUE(set.Add(one));
        EXPECT_FALSE(set.Add(spare[0]));
        EXPECT_FALSE(set.Add(spare[1]));
        // A refused element must not keep a reference from the attempt.
        EXPECT_EQ(spare[0]->getRefCount(), 1);
        EXPECT_EQ(zqtest::KivHost::ReportCount(), zqtest::kDebugChecksCompiled ? 1u : 0u);
        EXPECT_TRUE(set.Remove(one));
        EXPECT_TRUE(set.Add(spare[0]));
    }
    EXPECT_EQ(spare[0]->getRefCount(), 1);
    DropHeld();
}

TEST_F(ContainersTest, ValueSetSearchStartsAtTheNewCountAndWraps) {
    KivObject* v[4] = {NewObject(), NewObject(), NewObject(), NewObject()};
    KivValueSet set;
    ASSERT_TRUE(set.Create(3));
    set.Add(v[0]);  // count 1: slot 1
    set.Add(v[1]);  // count 2: slot 2
    EXPECT_EQ(set.GetSlot(1), v[0]);
    EXPECT_EQ(set.GetSlot(2), v[1]);
    set.Add(v[2]);  // count 3: slot 0 (3 mod 3)
    EXPECT_EQ(set.GetSlot(0), v[2]);
    // The removals free slots 2 and 0 and bring the count from 3 down to 1, so the next Add
    // searches from slot 2 again.
    set.Remove(v[1]);
    set.Remove(v[2]);
    set.Add(v[3]);  // count 2: slot 2 is free again
    EXPECT_EQ(set.GetSlot(2), v[3]);
    set.Destroy();
    DropHeld();
}

TEST_F(ContainersTest, ValueSetFindsAnElementBehindFreeSlotsAndNeverANull) {
    KivObject* v[3] = {NewObject(), NewObject(), NewObject()};
    KivValueSet set;
    ASSERT_TRUE(set.Create(8));
    EXPECT_FALSE(set.Contains(nullptr));  // free slots are null
    for (KivObject* o : v) set.Add(o);    // slots 1, 2, 3
    // Slots 1 and 2 become null and the count drops to 1. A search that stopped at the first free
    // slot, or looked at only as many slots as there are elements, would miss v[2] in slot 3.
    set.Remove(v[0]);
    set.Remove(v[1]);
    EXPECT_TRUE(set.Contains(v[2]));  // one element left, two free slots before it
    EXPECT_FALSE(set.Contains(v[0]));
    EXPECT_FALSE(set.Contains(nullptr));
    EXPECT_TRUE(set.Remove(v[2]));
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_FALSE(set.Contains(v[2]));
    set.Destroy();
    DropHeld();
}

TEST_F(ContainersTest, InlineVectorMovesToThePoolOnTheThirdElement) {
    KivInlineVector<std::string> v;
    EXPECT_TRUE(v.push_back("a"));
    EXPECT_TRUE(v.push_back("b"));
    EXPECT_TRUE(v.IsInline());
    EXPECT_TRUE(v.push_back("c"));
    EXPECT_FALSE(v.IsInline());
    EXPECT_EQ(v.capacity(), 4u);
    // The insert makes a, x, b, c and fills the capacity of 4, so the next push has to grow.
    EXPECT_TRUE(v.insert(1, "x"));
    EXPECT_TRUE(v.push_back("d"));  // past 4: doubles
    EXPECT_EQ(v.capacity(), 8u);
    std::string joined;
    for (const std::string& s : v) joined += s;
    EXPECT_EQ(joined, "axbcd");
    v.erase(0);
    EXPECT_EQ(v[0], "x");

    KivInlineVector<std::string> small;
    small.push_back("s");
    // One side is inline and the other in the pool, so the swap must exchange the storage kind
    // along with the elements.
    small.swap(v);
    EXPECT_EQ(small.size(), 4u);
    EXPECT_EQ(v.size(), 1u);
    EXPECT_TRUE(v.IsInline());
    EXPECT_EQ(v[0], "s");

    expectNoReports = false;
    (void)v[5];
    EXPECT_EQ(zqtest::KivHost::Reported("Trying to dereference an invalid iterator"), zqtest::kDebugChecksCompiled);
}

TEST_F(ContainersTest, SListPushesInFrontAndErasesOnlyItsOwnNodes) {
    KivSList<int> list;
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(list.PushFront(i));
    EXPECT_EQ(list.Front(), 3);
    KivSList<int> other;
    other.PushFront(9);
    // The node belongs to `other`; unlinking it here would damage both lists.
    list.Erase(other.Head());  // ignored
    // The list reads 3, 2, 1, so this erases the 2 from the middle and its neighbours must be
    // joined.
    list.Erase(list.Head()->next);
    std::string order;
    for (auto* n = list.Head(); n != nullptr; n = n->next) order += std::to_string(n->element);
    EXPECT_EQ(order, "31");
    list.EraseAll();
    EXPECT_TRUE(list.Empty());
}

}  // namespace
