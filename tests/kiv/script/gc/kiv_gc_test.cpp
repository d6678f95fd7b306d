/*
 * Builds small object graphs and checks which of them the mark-and-sweep collector destroys once
 * reference counting has done its part. A typical test links objects, flushes the delayed releases
 * so that what remains is held by links or roots, then compares the collector's return value with
 * the number of live pool values. Roots come from an object's own flag or from a registered walker
 * that reports a static slot. A last test covers path comparison.
 */
#include "kiv/script/gc/kiv_gc.h"

#include <gtest/gtest.h>

#include "kiv/script/value/kiv_object.h"
#include "tests/kiv/script/value/value_fixture.h"

namespace {

class CollectorTest : public ValueTest {
  protected:
    // The walker goes first so that no later collection visits the slot. The slot is cleared
    // without a release: a test that counts a reference for it must release that itself.
    void TearDown() override {
        KivRemoveRootWalker(WalkHeldRoot);
        sHeldRoot = nullptr;
        ValueTest::TearDown();
    }
    // The new object carries no count for the caller. It needs a link, Hold or AddRef before the
    // next flush, or counting alone may free it.
    static KivObject* NewObject() { return new KivObject(KivVFT_Object, 4); }
    static void Link(KivObject* from, const char* name, KivValue* to) { from->Set(VyStringC(name), to); }
    static uint32_t Live() { return KivGetValuePool()->CountAllocated(); }

    static inline KivValue* sHeldRoot = nullptr;
    static void WalkHeldRoot(KivReferenceVisitor& visitor) { visitor.Visit(&sHeldRoot, "held"); }
};

TEST_F(CollectorTest, TwoObjectsThatOnlyReferToEachOtherAreSwept) {
    // Compared as a difference, since the fixture may have values of its own alive.
    const uint32_t before = Live();
    KivObject* a = NewObject();
    KivObject* b = NewObject();
    Link(a, "other", b);
    Link(b, "other", a);
    KivDelayedRelease::Flush();  // both survive counting: each holds the other
    ASSERT_EQ(Live(), before + 2);
    EXPECT_EQ(KivGarbageCollect(), 2);
    EXPECT_EQ(Live(), before);
}

TEST_F(CollectorTest, ARootAndEverythingItReachesSurviveUntilTheRootIsDropped) {
    KivObject* root = NewObject();
    root->setGCRoot(1);
    KivObject* child = NewObject();
    KivObject* grandChild = NewObject();
    Link(root, "child", child);
    Link(child, "child", grandChild);
    Link(grandChild, "back", root);  // a cycle through the root
    KivDelayedRelease::Flush();
    EXPECT_EQ(KivGarbageCollect(), 0);
    EXPECT_FALSE(root->getGCMark()) << "marks are clear outside a run";
    EXPECT_FALSE(grandChild->getGCMark());
    // Without the flag the three objects are just a cycle, which counting cannot free.
    root->setGCRoot(0);
    EXPECT_EQ(KivGarbageCollect(), 3);
}

TEST_F(CollectorTest, ValuesReportedByARootWalkerSurvive) {
    KivObject* held = NewObject();
    KivObject* child = NewObject();
    Link(held, "child", child);
    // This count belongs to sHeldRoot and is paired with the Release below, after which the "up"
    // link alone holds the object.
    held->AddRef();
    sHeldRoot = held;
    Link(child, "up", held);  // unreachable by counting alone once dropped
    KivDelayedRelease::Flush();
    ASSERT_TRUE(KivAddRootWalker(WalkHeldRoot));
    EXPECT_EQ(KivGarbageCollect(), 0);
    KivRemoveRootWalker(WalkHeldRoot);
    held->Release();
    sHeldRoot = nullptr;
    EXPECT_EQ(KivGarbageCollect(), 2);
}

TEST_F(CollectorTest, ADeepChainIsMarkedWithoutRecursion) {
    constexpr int kDepth = 20000;
    KivObject* head = Hold(NewObject());
    head->setGCRoot(1);
    KivObject* tail = head;
    for (int i = 1; i < kDepth; ++i) {
        KivObject* next = NewObject();
        Link(tail, "next", next);
        tail = next;
    }
    KivDelayedRelease::Flush();
    const uint32_t live = Live();
    ASSERT_EQ(KivGarbageCollect(), 0);
    ASSERT_EQ(Live(), live);
    head->setGCRoot(0);
    // Closing the ring before DropHeld keeps the head counted. Otherwise counting would free the
    // chain link by link and leave the collector nothing to sweep.
    Link(tail, "next", head);
    DropHeld();
    EXPECT_EQ(KivGarbageCollect(), kDepth);
}

TEST_F(CollectorTest, ARefusedMarkStackStillKeepsWhatIsReachable) {
    KivObject* root = Hold(NewObject());
    root->setGCRoot(1);
    KivObject* tail = root;
    for (int i = 0; i < 300; ++i) {
        KivObject* next = NewObject();
        Link(tail, "next", next);
        tail = next;
    }
    KivDelayedRelease::Flush();
    // Makes the very next host allocation fail. A result of 0 then shows that marking still
    // reached the whole chain.
    zqtest::KivHost::failAt = zqtest::KivHost::requests + 1;  // the stack's first block
    EXPECT_EQ(KivGarbageCollect(), 0);
    zqtest::KivHost::failAt = 0;
    root->setGCRoot(0);
    Link(tail, "next", root);
    DropHeld();
    // The root and its 300 followers.
    EXPECT_EQ(KivGarbageCollect(), 301);
}

TEST_F(CollectorTest, CleanAllDestroysEveryCollectedValue) {
    KivValue::ReleaseStatics();  // shut-down order: the runtime's own values go first
    KivObject* a = NewObject();
    // The root flag does not protect a value from KivGarbageCollectAll.
    a->setGCRoot(1);
    Link(a, "self", a);
    Link(a, "b", NewObject());
    KivDelayedRelease::Flush();
    EXPECT_GE(KivGarbageCollectAll(), 2);
    EXPECT_EQ(Live(), 0u);
}

TEST_F(CollectorTest, ARequestRunsOneCollection) {
    KivObject* a = NewObject();
    Link(a, "self", a);
    KivDelayedRelease::Flush();
    // The cycle is already garbage, but without a request nothing runs. The run that answers a
    // request also clears it.
    EXPECT_EQ(KivRunRequestedGarbageCollect(), 0);
    KivRequestGarbageCollect();
    EXPECT_TRUE(KivIsGarbageCollectRequested());
    EXPECT_EQ(KivRunRequestedGarbageCollect(), 1);
    EXPECT_FALSE(KivIsGarbageCollectRequested());
}

TEST(PathEqual, FoldsCaseAndSlashes) {
    EXPECT_TRUE(KivPathEqual("Movies\\Menu.SWF", "movies/menu.swf"));
    EXPECT_FALSE(KivPathEqual("movies/menu", "movies/menu2"));
    EXPECT_FALSE(KivPathEqual("a", nullptr));
    // Null equals nothing, not even another null, while two empty paths are equal.
    EXPECT_FALSE(KivPathEqual(nullptr, nullptr));
    EXPECT_TRUE(KivPathEqual("", ""));
}

}  // namespace
