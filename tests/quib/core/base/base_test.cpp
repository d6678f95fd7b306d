// Base: the strategy word before each object, out-of-memory handling and the
// reference count's own bits, including saturation instead of wrapping.
#include "quib/core/base/base.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "tests/quib/core/base/tracked_object.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

using QuibTest::MakeTracked;
using QuibTest::NewTracked;
using QuibTest::Tracked;

// The tests check the bookkeeping that Base keeps for each object: the word in front of it that
// names its heap, and the state word that packs the reference count with the collector's flag.
// MakeTracked gives an object that the collector already holds, NewTracked one that it doesn't.
// The facade's heaps and debug output record what happens to them, and deaths lists the destroyed
// objects by name.
class BaseTest : public ::testing::Test {
  protected:
    void SetUp() override { Quib::GarbageCollector::Create(); }
    // The check lets a test destroy the collector itself without a second Destroy, which would be
    // reported.
    void TearDown() override {
        if (Quib::GarbageCollector::GetInstance() != nullptr) Quib::GarbageCollector::Destroy();
    }

    QuibTest::TestGameFacade facade;
    // Still alive during TearDown, where destroying the collector can delete objects that write
    // their names here.
    std::vector<std::string> deaths;
};

TEST_F(BaseTest, NewPutsTheStrategyInAPointerWordBeforeTheObjectAndDeleteFreesThroughIt) {
    auto& heap = facade.defaultHeap;
    Tracked* object = new (__FILE__, 77, 5, &heap) Tracked("a", &deaths);
    ASSERT_NE(object, nullptr);
    // The block is one pointer larger than the object, for example 8 bytes more on a 64-bit
    // target, to hold the strategy.
    EXPECT_EQ(heap.lastSize, sizeof(Tracked) + sizeof(void*));
    EXPECT_EQ(heap.lastFlags, 5u);
    EXPECT_EQ(heap.lastFile, __FILE__);
    EXPECT_EQ(Quib::Base::GetMemoryStrategy(object), &heap);
    // The word moves the object one pointer away from the start of the block, and the moved
    // address must still suit the type's alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % alignof(Tracked), 0u);
    // The heap knows the block by its start, not by the object's address, so delete has to step
    // back one word before freeing; unknownFrees would count a wrong address.
    EXPECT_EQ(heap.live.count(reinterpret_cast<char*>(object) - sizeof(void*)), 1u);

    delete object;
    EXPECT_EQ(heap.Outstanding(), 0u);
    EXPECT_EQ(heap.unknownFrees, 0);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(BaseTest, OutOfMemoryReportsAndYieldsANullObjectThatAutoReleaseReportsAgain) {
    facade.defaultHeap.failAll = true;
    Tracked* object = MakeTracked("a", &deaths);
    EXPECT_EQ(object, nullptr);
    // One report comes from operator new and one from the auto release that is handed the null.
    ASSERT_EQ(facade.debug.reports.size(), 2u);
    EXPECT_NE(facade.debug.reports[0].message.find("Base::operator new OUT OF MEMORY trying to allocate"),
              std::string::npos);
    EXPECT_EQ(facade.debug.reports[1].message, "pObject should not be NULL");
}

TEST_F(BaseTest, DeletingANullPointerThroughBaseIsReportedAndFreesNothing) {
    // Called by name, because a delete expression on a null pointer need not reach the
    // deallocation function at all.
    Quib::Base::operator delete(nullptr);
    EXPECT_EQ(facade.debug.Count("Base::operator delete attempted to deallocate a NULL object"), 1);
    EXPECT_EQ(facade.defaultHeap.deallocations, 0);
}

TEST_F(BaseTest, CountingLeavesTheBitsAboveTheFlagAlone) {
    Tracked* object = NewTracked("a", &deaths);
    // The mask leaves the low 11 bits free, ten for the count and one for the flag, and sets
    // everything above them.
    object->StateWord() |= 0xFFFFF800u;
    object->IncrementReferenceCount();
    object->IncrementReferenceCount();
    EXPECT_EQ(object->GetReferenceCount(), 2u);
    EXPECT_FALSE(object->IsOwnedByGarbageCollector());
    object->DecrementReferenceCount();
    EXPECT_EQ(object->StateWord() & 0xFFFFF800u, 0xFFFFF800u);
    EXPECT_EQ(object->GetReferenceCount(), 1u);
    object->DecrementReferenceCount();
    // The object dies at count zero although the upper bits are set, so the test for zero must
    // look at the count alone.
    EXPECT_EQ(deaths, std::vector<std::string>{"a"});
}

TEST_F(BaseTest, ACountThatWouldWrapSaturatesWithAReportAndKeepsTheObject) {
    Tracked* object = MakeTracked("a", &deaths);
    // 1022 is the highest count reached without a report. The next take moves to the saturated
    // value and reports, and so does the one after it, hence two overflows.
    for (int i = 0; i < 1022; ++i) object->IncrementReferenceCount();
    EXPECT_EQ(object->GetReferenceCount(), 1022u);
    EXPECT_TRUE(facade.debug.reports.empty());

    object->IncrementReferenceCount();
    object->IncrementReferenceCount();
    EXPECT_EQ(object->GetReferenceCount(), Quib::Base::kSaturatedReferenceCount);
    EXPECT_EQ(facade.debug.Count("overflow"), 2);

    // Releases can no longer be matched to takes: the object outlives them all.
    for (int i = 0; i < 1030; ++i) object->DecrementReferenceCount();
    Quib::GarbageCollector::GetInstance()->Collect();
    // 1030 releases are more than the 1024 takes, yet the count doesn't move. Keeping the object
    // for good is the price of never deleting one that is still in use.
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(object->GetReferenceCount(), Quib::Base::kSaturatedReferenceCount);
}

TEST_F(BaseTest, ReleasingAHeldObjectReportsAnUnderflowAndDoesNotDeleteIt) {
    Tracked* object = MakeTracked("a", &deaths);
    // An object that only the collector holds has a count of zero, so there is nothing to release;
    // the count must not wrap, and the collector stays the owner.
    object->DecrementReferenceCount();
    EXPECT_EQ(facade.debug.Count("Base::DecrementReferenceCount underflow."), 1);
    EXPECT_TRUE(deaths.empty());
    EXPECT_TRUE(object->IsOwnedByGarbageCollector());
    Quib::GarbageCollector::GetInstance()->Collect();
    EXPECT_EQ(deaths, std::vector<std::string>{"a"});
}

TEST_F(BaseTest, ModuleAllocatesAsBaseDoes) {
    struct Probe : Quib::Module {};
    Probe* module = new (__FILE__, __LINE__, 0, &facade.persistentHeap) Probe();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Quib::Base::GetMemoryStrategy(module), &facade.persistentHeap);
    // The module goes to the collector and is taken out again at once, so clearing keep deletes it
    // without a Collect.
    Quib::RefPtr<Probe> keep = Quib::AutoRelease(module);
    keep = nullptr;
    EXPECT_EQ(facade.persistentHeap.Outstanding(), 1u);  // the collector alone
}

}  // namespace
