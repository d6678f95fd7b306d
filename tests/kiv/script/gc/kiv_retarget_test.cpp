/*
 * Checks how references to one value are moved to another, what the collector prints, and the lock
 * around the file list. The fixture collects printed text in a static list through a sink, and
 * offers a static slot that a root walker reports as "held". Tests set up counted references by
 * hand and then compare exact reference counts, so each AddRef has a definite owner: the test
 * itself or that slot.
 */
#include "kiv/script/gc/kiv_retarget.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kiv/script/gc/kiv_collector_print.h"
#include "kiv/script/gc/kiv_file_list_lock.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/value/kiv_object.h"
#include "tests/kiv/script/value/value_fixture.h"

namespace {

class RetargetTest : public ValueTest {
  protected:
    void SetUp() override {
        ValueTest::SetUp();
        lines.clear();
        // Each line is stored as its level, a colon and the text, so a test can check both with
        // one comparison.
        KivSetCollectorPrintSink([](int32_t level, const char* text) {
            lines.push_back(std::to_string(level) + ":" + text);
        });
    }
    void TearDown() override {
        // The walker is removed before the slot it reads is released. The flush and collection
        // come last, when the slot no longer holds anything, so leftovers are gone before the base
        // teardown.
        KivRemoveRootWalker(WalkHeldRoot);
        if (sHeldRoot != nullptr) sHeldRoot->Release();
        sHeldRoot = nullptr;
        KivSetCollectorPrintSink(nullptr);
        KivSetDumpDescriber(nullptr);
        KivDelayedRelease::Flush();
        KivGarbageCollect();
        ValueTest::TearDown();
    }
    static KivObject* NewObject() { return new KivObject(KivVFT_Object, 4); }
    static std::string All() {
        std::string all;
        for (const std::string& l : lines) all += l;
        return all;
    }
    static inline std::vector<std::string> lines;
    static inline KivValue* sHeldRoot = nullptr;
    static void WalkHeldRoot(KivReferenceVisitor& visitor) { visitor.Visit(&sHeldRoot, "held"); }
};

TEST_F(RetargetTest, EveryReferenceMovesToTheNewValue) {
    KivObject* oldValue = NewObject();
    KivObject* newValue = NewObject();
    KivObject* holder = NewObject();
    holder->setGCRoot(1);
    oldValue->AddRef();  // the caller's
    newValue->AddRef();
    holder->Set(VyStringC("a"), oldValue);
    holder->Set(VyStringC("b"), oldValue);
    // This count is the slot's own. After the retarget it belongs to newValue, and TearDown
    // releases it there.
    oldValue->AddRef();
    sHeldRoot = oldValue;
    ASSERT_TRUE(KivAddRootWalker(WalkHeldRoot));
    // One for the caller, two for the members a and b, one for the held slot.
    ASSERT_EQ(oldValue->getRefCount(), 4);

    // A null candidate list searches without restriction. The three slots move their counts along:
    // the old value keeps the caller's 1 and the new one goes from 1 to 4.
    EXPECT_EQ(KivRetargetReferences(oldValue, newValue, nullptr, 0), 3);
    EXPECT_EQ(oldValue->getRefCount(), 1);
    EXPECT_EQ(newValue->getRefCount(), 4);
    EXPECT_EQ(holder->Lookup(VyStringC("a")), newValue);
    EXPECT_EQ(holder->Lookup(VyStringC("b")), newValue);
    EXPECT_EQ(sHeldRoot, newValue);
    oldValue->Release();
    newValue->Release();
    // As long as the flag is set, holder would survive the collection in TearDown.
    holder->setGCRoot(0);
}

TEST_F(RetargetTest, WithoutANewValueSlotsBecomeUndefinedAndOnlyCandidatesAreSearched) {
    KivObject* oldValue = NewObject();
    KivObject* searched = NewObject();
    KivObject* skipped = NewObject();
    oldValue->AddRef();
    searched->AddRef();
    skipped->AddRef();
    searched->Set(VyStringC("x"), oldValue);
    skipped->Set(VyStringC("x"), oldValue);
    KivValue* candidates[] = {oldValue, searched};
    EXPECT_EQ(KivRetargetReferences(oldValue, nullptr, candidates, 2), 1);
    EXPECT_EQ(candidates[0], nullptr);  // the old value itself is taken off the list
    EXPECT_TRUE(searched->Lookup(VyStringC("x"))->isUndefined());
    EXPECT_EQ(skipped->Lookup(VyStringC("x")), oldValue);
    // The caller's count and the one from skipped, which was not on the list and so keeps its
    // reference.
    EXPECT_EQ(oldValue->getRefCount(), 2);
    for (KivObject* o : {oldValue, searched, skipped}) o->Release();
}

TEST_F(RetargetTest, ReferenceDumpListsNodesAndReferences) {
    KivObject* parent = NewObject();
    KivObject* child = NewObject();
    parent->AddRef();
    parent->setGCRoot(1);
    parent->Set(VyStringC("kid"), child);
    // The child now has two sources, the parent's member and the walker's slot, and the dump must
    // list both.
    sHeldRoot = child;
    child->AddRef();
    ASSERT_TRUE(KivAddRootWalker(WalkHeldRoot));
    KivDumpReferences("menu");
    const std::string all = All();
    EXPECT_EQ(lines.front(), "0:<DUMP NAME=\"menu\" INDEX=\"0\" FORMAT=\"2\">\n");
    EXPECT_EQ(lines.back(), "0:</DUMP>\n");
    // The dump identifies a value by its address, in decimal for ID, FROM and TO and in
    // hexadecimal for PTR.
    const auto id = [](const KivValue* v) { return std::to_string(reinterpret_cast<uintptr_t>(v)); };
    char ptr[40];
    std::snprintf(ptr, sizeof ptr, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(parent)));
    EXPECT_NE(all.find("<NODE ID=\"" + id(parent) + "\" PTR=\"" + ptr + "\" TYPE=\""), std::string::npos);
    EXPECT_NE(all.find("REFCOUNT=\"1\" GCROOT=\"TRUE\"/>\n"), std::string::npos) << all;
    EXPECT_NE(all.find("<REFV2 FROM=\"" + id(parent) + "\" TO=\"" + id(child) + "\" NAME=\"kid\"/>\n"),
              std::string::npos);
    // A reference reported by a root walker has no owning value, and 4294967295 stands in its FROM
    // field.
    EXPECT_NE(all.find("<REFV2 FROM=\"4294967295\" TO=\"" + id(child) + "\" NAME=\"held\"/>\n"), std::string::npos);
    parent->setGCRoot(0);
    parent->Release();
}

TEST_F(RetargetTest, SweepsAreCounted) {
    KivObject* a = NewObject();
    KivObject* b = NewObject();
    a->Set(VyStringC("b"), b);
    b->Set(VyStringC("a"), a);
    KivDelayedRelease::Flush();
    EXPECT_EQ(KivGarbageCollect(), 2);
    // Comparing the whole list proves that one line is printed per sweep, at level 4. A run that
    // finds nothing prints nothing.
    EXPECT_EQ(lines, std::vector<std::string>{"4:Kiv-GC---------------------- Sweeping of 2 objects\n"});
    lines.clear();
    EXPECT_EQ(KivGarbageCollect(), 0);
    EXPECT_TRUE(lines.empty());
}

TEST(FileListLock, IsRecursiveAndExcludesOtherThreads) {
    KivFileListLock();
    KivFileListLock();
    bool entered = false;
    std::thread other([&] {
        KivFileListScopedLock lock;
        entered = true;
    });
    KivFileListUnlock();
    // One unlock of two leaves this thread the owner, so the other cannot have entered. The flag
    // is read while the lock is still held, which keeps the read from racing with the write.
    EXPECT_FALSE(entered);
    // Must come before the join, or both threads would wait for each other.
    KivFileListUnlock();
    other.join();
    EXPECT_TRUE(entered);
}

}  // namespace
