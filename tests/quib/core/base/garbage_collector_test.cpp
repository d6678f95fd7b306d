// The collector's life of an object: held until taken or collected, deleted at
// once when the last reference goes, and safe against destructors that
// release, create or take objects during a collection. A full collector keeps
// what it is given until the next collection.
#include "quib/core/base/garbage_collector.h"

#include <gtest/gtest.h>

#include <thread>

#include "quib/core/base/ref_ptr.h"
#include "tests/quib/core/base/tracked_object.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

using Quib::GarbageCollector;
using Quib::RefPtr;
using QuibTest::MakeTracked;
using QuibTest::Tracked;
using Names = std::vector<std::string>;

// The tests follow objects through the collector. A new one waits in a slot with no references,
// the first RefPtr takes it out, the last release deletes it at once, and whatever is still held
// goes at the next Collect. Destructors write names into deaths, which makes both the order and
// the moment of deletion visible. Each test gets its own global collector, and teardown requires
// both heaps to be empty, so a leaked object fails the test that left it.
class GarbageCollectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GarbageCollector::Create();
        gc = GarbageCollector::GetInstance();
        ASSERT_NE(gc, nullptr);
    }
    // Destroy is skipped when the test has already done it. The heaps are checked afterwards
    // because the collector and what it holds would still count before.
    void TearDown() override {
        if (GarbageCollector::GetInstance() != nullptr) GarbageCollector::Destroy();
        EXPECT_EQ(facade.defaultHeap.Outstanding(), 0u);
        EXPECT_EQ(facade.persistentHeap.Outstanding(), 0u);
    }

    QuibTest::TestGameFacade facade;
    GarbageCollector* gc = nullptr;
    Names deaths;
};

TEST_F(GarbageCollectorTest, AnObjectNeverStoredIsDeletedByTheNextCollectAndTheHighwaterIsPrinted) {
    Tracked* a = MakeTracked("a", &deaths);
    // The returned pointer can be ignored, since the collector owns the object.
    MakeTracked("b", &deaths);
    MakeTracked("c", &deaths);
    EXPECT_TRUE(a->IsOwnedByGarbageCollector());
    EXPECT_EQ(gc->GetNumberOfItems(), 3u);

    gc->Collect();
    EXPECT_EQ(deaths, (Names{"a", "b", "c"}));
    EXPECT_EQ(gc->GetNumberOfItems(), 0u);
    EXPECT_EQ(gc->GetHighwater(), 3u);
    EXPECT_TRUE(facade.debug.Printed("New GC Highwater: 3"));

    // Cleared so that the checks below see only the second collection; its single object stays
    // under the mark of 3 and prints nothing.
    facade.debug.Clear();
    MakeTracked("d", &deaths);
    gc->Collect();
    EXPECT_EQ(gc->GetHighwater(), 3u);
    EXPECT_TRUE(facade.debug.prints.empty());
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(GarbageCollectorTest, StoringTakesTheObjectFromTheCollectorAndTheLastReleaseDeletesAtOnce) {
    RefPtr<Tracked> keep = MakeTracked("a", &deaths);
    EXPECT_EQ(keep->GetReferenceCount(), 1u);
    EXPECT_FALSE(keep->IsOwnedByGarbageCollector());
    // The object left the collector when it was stored, without waiting for a Collect.
    EXPECT_EQ(gc->GetNumberOfItems(), 0u);

    RefPtr<Tracked> second = keep;
    EXPECT_EQ(keep->GetReferenceCount(), 2u);
    second = nullptr;
    EXPECT_TRUE(deaths.empty());
    keep = nullptr;
    EXPECT_EQ(deaths, Names{"a"});
}

TEST_F(GarbageCollectorTest, ReassigningARefPtrItsOwnObjectChangesNothing) {
    RefPtr<Tracked> keep = MakeTracked("a", &deaths);
    Tracked* same = keep;
    // The count is 1 here, so an assignment that released first would delete the object it is
    // about to store.
    keep = same;
    keep = keep;
    EXPECT_EQ(keep->GetReferenceCount(), 1u);

    // The new object is taken before the old one goes, so an object that only
    // the old pointer kept alive survives when it moves to the new one.
    RefPtr<Tracked> other = MakeTracked("b", &deaths);
    // The object now has two references while b loses its only one and dies at once; clearing keep
    // then leaves a count of 1.
    other = keep.Get();
    keep = nullptr;
    EXPECT_EQ(deaths, Names{"b"});
    EXPECT_EQ(other->GetReferenceCount(), 1u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(GarbageCollectorTest, AutoReleaseLeavesAnObjectWithReferencesOutOfTheCollector) {
    RefPtr<Tracked> keep = MakeTracked("a", &deaths);
    // The object already has a reference, so it must not be added; otherwise the Collect below
    // could delete it under keep.
    Quib::AutoRelease(keep.Get());
    EXPECT_EQ(gc->GetNumberOfItems(), 0u);
    EXPECT_FALSE(keep->IsOwnedByGarbageCollector());
    gc->Collect();
    EXPECT_TRUE(deaths.empty());
}

TEST_F(GarbageCollectorTest, RemovingSlotZeroOfThreeMovesTheLastIntoIt) {
    Tracked* a = MakeTracked("a", &deaths);
    MakeTracked("b", &deaths);
    MakeTracked("c", &deaths);
    // The slots hold a, b, c. Taking a moves c into slot zero and leaves c, b, so code must not
    // rely on objects dying in the order they were created.
    RefPtr<Tracked> keep = a;
    gc->Collect();  // collects in slot order
    EXPECT_EQ(deaths, (Names{"c", "b"}));
}

TEST_F(GarbageCollectorTest, MisuseIsReportedAndChangesNothing) {
    Tracked* a = MakeTracked("a", &deaths);
    // Never handed to the collector, which is why its removal counts as unknown and the test has
    // to delete it.
    Tracked* outsider = QuibTest::NewTracked("outsider", &deaths);
    gc->AddObject(nullptr);
    gc->RemoveObject(nullptr);
    gc->RemoveObject(outsider);
    GarbageCollector::Create();
    EXPECT_EQ(facade.debug.Count("Attempting to add a null object to GarbageCollector."), 1);
    EXPECT_EQ(facade.debug.Count("Attempting to remove a null object to GarbageCollector."), 1);
    EXPECT_EQ(facade.debug.Count("Attempting to remove an unknown object from GarbageCollector."), 1);
    EXPECT_EQ(facade.debug.Count("The Garbage collector has already been created."), 1);
    EXPECT_EQ(GarbageCollector::GetInstance(), gc);
    EXPECT_TRUE(a->IsOwnedByGarbageCollector());
    delete outsider;

    GarbageCollector::Destroy();
    // The first call has already collected a and cleared the instance; the second only reports.
    GarbageCollector::Destroy();
    EXPECT_EQ(facade.debug.Count("The Garbage collector has not been created."), 1);
    EXPECT_EQ(deaths, (Names{"outsider", "a"}));  // the destroyed collector collected once
}

TEST_F(GarbageCollectorTest, AHeldObjectDeletedDirectlyLeavesTheCollectorWithAReport) {
    Tracked* a = MakeTracked("a", &deaths);
    MakeTracked("b", &deaths);
    // The direct delete must also take the object out of its slot, or the Collect below would
    // delete freed memory. The list showing a just once confirms it.
    delete a;
    EXPECT_EQ(facade.debug.Count("Delete of an object that the garbage collector still holds."), 1);
    EXPECT_EQ(gc->GetNumberOfItems(), 1u);
    gc->Collect();
    EXPECT_EQ(deaths, (Names{"a", "b"}));
}

TEST_F(GarbageCollectorTest, ADestructorReleasingTheLastReferenceOfAnotherDeletesItAtOnce) {
    Tracked* owner = MakeTracked("owner", &deaths);
    // The reference itself lives on the heap so that the owner's destructor can end it in the
    // middle of a collection.
    auto* held = new RefPtr<Tracked>(MakeTracked("held", &deaths));
    owner->onDestroy = [&] {
        delete held;
        deaths.push_back("after release");
    };
    gc->Collect();
    // The position of held before "after release" shows that it died inside the delete and wasn't
    // left for the running pass.
    EXPECT_EQ(deaths, (Names{"owner", "held", "after release"}));
}

TEST_F(GarbageCollectorTest, ADestructorCreatingAnObjectDuringCollectHasItDeletedInTheSamePass) {
    Tracked* owner = MakeTracked("owner", &deaths);
    // The child enters the collector while the pass is running, so the pass can't work with the
    // number of items it started with.
    owner->onDestroy = [&] { MakeTracked("child", &deaths); };
    gc->Collect();
    EXPECT_EQ(deaths, (Names{"owner", "child"}));
    EXPECT_EQ(gc->GetNumberOfItems(), 0u);
}

TEST_F(GarbageCollectorTest, ADestructorTakingAHeldObjectDuringCollectKeepsItAliveExactlyOnce) {
    Tracked* owner = MakeTracked("owner", &deaths);
    MakeTracked("b", &deaths);
    Tracked* taken = MakeTracked("taken", &deaths);
    MakeTracked("d", &deaths);
    RefPtr<Tracked> rescued;
    // Takes an object out of a later slot during the pass. The pass must then neither delete it,
    // nor skip d, nor visit any object twice.
    owner->onDestroy = [&] { rescued = taken; };
    gc->Collect();
    EXPECT_EQ(deaths, (Names{"owner", "b", "d"}));
    EXPECT_TRUE(facade.debug.reports.empty());
    EXPECT_EQ(rescued->GetReferenceCount(), 1u);
    rescued = nullptr;
    EXPECT_EQ(deaths.back(), "taken");
}

TEST_F(GarbageCollectorTest, AFullCollectorKeepsEveryFurtherObjectUntilTheNextCollection) {
    // 130 more than the fixed slots can hold.
    const int total = GarbageCollector::MAXIMUM_NUMBER_OF_ITEMS + 130;
    for (int i = 0; i < total; ++i) MakeTracked("o", &deaths);
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(gc->GetNumberOfItems(), static_cast<uint32_t>(total));
    // The full notice comes once, while each of the 130 objects past the limit gets its own report
    // and is still kept.
    EXPECT_EQ(facade.debug.Count("The garbage can is full, we could call collect at this point."), 1);
    EXPECT_EQ(facade.debug.Count("Attempt to add to a full GC."), 130);

    // An object past the fixed slots can still be taken out.
    RefPtr<Tracked> late = MakeTracked("late", &deaths);
    // Late was added after the slots had filled, so taking an object must also search the
    // overflow. It is missing from the deaths counted below because keeping it took it out in
    // time.
    EXPECT_FALSE(late->IsOwnedByGarbageCollector());

    gc->Collect();
    EXPECT_EQ(deaths.size(), static_cast<size_t>(total));
    // The one block left is the collector itself, which lives in the persistent heap.
    EXPECT_EQ(facade.persistentHeap.Outstanding(), 1u);  // the overflow went with the collection
    late = nullptr;
}

TEST_F(GarbageCollectorTest, CollectFromAnotherThreadIsReportedButStillCollects) {
    MakeTracked("a", &deaths);
    std::thread other([&] { gc->Collect(); });
    // Joined before anything is read, so the collection never runs alongside the test's own
    // thread.
    other.join();
    EXPECT_EQ(facade.debug.Count("GarbageCollector::Collect getting called from a different thread!!"), 1);
    EXPECT_EQ(deaths, Names{"a"});
}

}  // namespace
