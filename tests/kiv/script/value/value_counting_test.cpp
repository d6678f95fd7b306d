// Reference counts, saturation, the delayed-release vector and the header
// word under concurrent updates.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "kiv/script/memory/pool_layout.h"
#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Counts destructions of a plain object.
class CountedObject : public KivObject {
  public:
    CountedObject() : KivObject(KivVFT_Object, 8) {}
    ~CountedObject() override { ++sDestroyed; }
    // Shared by all the tests in this process, so a test that reads it sets it to 0 first.
    static inline int sDestroyed = 0;
};

using CountingTest = ValueTest;

TEST_F(CountingTest, HeaderWordSitsWhereThePoolReadsIt) {
    KivObject* object = Hold(KivExtObject::CreateNewKivObject());
    uint32_t word;
    // Copied as bytes, which reads the word at the pool's offset without breaking the aliasing or
    // alignment rules. If the header moves within the object, the pool's constant must move with
    // it.
    std::memcpy(&word, reinterpret_cast<unsigned char*>(object) + KivPoolLayout::kValueHeaderOffset, sizeof word);
    EXPECT_EQ(word, object->GetHeaderWord());
    EXPECT_TRUE(object->IsAllocated());
    EXPECT_EQ(object->getVtblIndex(), KivVFT_Object);
    EXPECT_EQ(object->getRefCount(), 1);
    EXPECT_TRUE(object->GetCanReleaseAtEnd());
    DropHeld();
}

TEST_F(CountingTest, CountSaturatesAndASaturatedValueNeverDies) {
    CountedObject::sDestroyed = 0;
    auto* object = new CountedObject();
    // The count starts at 0, so 4095 calls fill it and the 4096th finds no room: it stays at 4095
    // and the flag records that the true number of holders is no longer known.
    for (int i = 0; i < 4096; ++i) object->AddRef();
    EXPECT_EQ(object->getRefCount(), 4095);
    EXPECT_TRUE(object->GetMaxRefCountHit());
    for (int i = 0; i < 5000; ++i) object->Release();
    // The object has been on the vector since its creation. This flush takes it off without
    // destroying it, as its count is not zero, so the delete below leaves no stale entry behind.
    KivDelayedRelease::Flush();
    EXPECT_EQ(CountedObject::sDestroyed, 0);
    // 4094 releases reach 1; the next puts the count back to 4095; 905 more.
    EXPECT_EQ(object->getRefCount(), 4095 - 905);
    // Counting will not destroy a saturated object, so the test does it by hand, letting go of its
    // pointers before the delete.
    object->DestroyGCPointers();
    delete object;
    EXPECT_EQ(CountedObject::sDestroyed, 1);

    // The setter saturates the same way.
    KivObject* other = KivExtObject::CreateNewKivObject();
    other->setRefCount(5000);
    EXPECT_EQ(other->getRefCount(), 4095);
    EXPECT_TRUE(other->GetMaxRefCountHit());
    KivDelayedRelease::Flush();  // off the vector before it is deleted directly
    other->DestroyGCPointers();
    delete other;
}

TEST_F(CountingTest, ReleasingAtZeroIsReportedAndLeavesTheValue) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivObject* object = KivExtObject::CreateNewKivObject();
    // The count is already 0, as nothing has taken a reference. The release is refused and the
    // count stays 0 instead of wrapping round to a huge value.
    object->Release();
    EXPECT_TRUE(zqtest::KivHost::Reported("nRefCount + 1 > 0"));
    EXPECT_EQ(object->getRefCount(), 0);
    KivDelayedRelease::Flush();  // the unreferenced value goes here
}

TEST_F(CountingTest, ValueReleasedInsideACallLivesUntilTheFlush) {
    CountedObject::sDestroyed = 0;
    auto* returned = new CountedObject();
    returned->AddRef();
    KivDelayedRelease::Flush();  // past its birth: only the reference keeps it
    // A native drops the last reference and hands the value back.
    returned->Release();
    EXPECT_EQ(CountedObject::sDestroyed, 0);
    EXPECT_TRUE(returned->IsReleaseAtEnd());
    // Taking a reference before the flush rescues the value: the flush finds a count of 1, clears
    // the release-at-end flag and leaves the object alone. The next release to zero queues it
    // afresh.
    returned->AddRef();  // the caller takes it after all
    KivDelayedRelease::Flush();
    EXPECT_EQ(CountedObject::sDestroyed, 0);
    EXPECT_FALSE(returned->IsReleaseAtEnd());
    returned->Release();
    KivDelayedRelease::Flush();
    EXPECT_EQ(CountedObject::sDestroyed, 1);

    // Created and never referenced: gone at the next flush.
    new CountedObject();
    EXPECT_EQ(CountedObject::sDestroyed, 1);
    KivDelayedRelease::Flush();
    EXPECT_EQ(CountedObject::sDestroyed, 2);
}

TEST_F(CountingTest, AFullVectorGrowsRatherThanDestroyingEarly) {
    CountedObject::sDestroyed = 0;
    std::vector<CountedObject*> objects;
    // Three times the starting capacity of 8 makes 24 objects, and each one is put on the vector
    // at creation, so it must grow already here.
    for (int i = 0; i < kDelayedReleaseSize * 3; ++i) objects.push_back(new CountedObject());
    // The references have to be in place before the flush, or it would destroy all 24. With them
    // it only empties the vector, and the releases below then fill it again.
    for (CountedObject* object : objects) object->AddRef();
    KivDelayedRelease::Flush();
    for (CountedObject* object : objects) object->Release();  // all at zero, all still usable
    EXPECT_EQ(CountedObject::sDestroyed, 0);
    EXPECT_GE(KivDelayedRelease::GetVector()->GetCapacity(), kDelayedReleaseSize * 3);
    KivDelayedRelease::Flush();
    EXPECT_EQ(CountedObject::sDestroyed, kDelayedReleaseSize * 3);
}

TEST_F(CountingTest, ReleaseToZeroOffTheSimulationThreadDestroysAtOnce) {
    CountedObject::sDestroyed = 0;
    auto* object = new CountedObject();
    object->AddRef();
    // Takes the object off the vector first. Otherwise the vector would still point at it when the
    // other thread destroys it.
    KivDelayedRelease::Flush();
    // This thread is marked as the render thread, so its release to zero does not queue the object
    // on the simulation thread's vector but destroys it on the spot.
    std::thread render([object] {
        KivSetRenderThread();
        object->Release();
    });
    // The join also orders the threads: sDestroyed is a plain int, and it may be read here only
    // because the writer has finished.
    render.join();
    EXPECT_EQ(CountedObject::sDestroyed, 1);
    EXPECT_EQ(KivDelayedRelease::GetVector()->GetNumValues(), 0);
}

TEST_F(CountingTest, DestroyingAnObjectReleasesItsMembers) {
    KivObject* owner = KivExtObject::CreateNewKivObject();
    owner->AddRef();
    KivFloat* member = KivFloat::Create(1.5f);
    owner->Set("x", member);
    // Both values leave the vector here: the owner is kept by the test's reference and the member
    // only by the owner's table, which is the count of 1 checked next.
    KivDelayedRelease::Flush();
    EXPECT_EQ(member->getRefCount(), 1);
    owner->Release();
    // One flush covers both. Destroying the owner releases the member to zero during the flush,
    // and the member still reaches its free list before the flush ends.
    KivDelayedRelease::Flush();
    EXPECT_EQ(KivFloat::FreeListCount(), 1);  // the member went with its owner
}

TEST_F(CountingTest, RootCountStaysInItsRange) {
    expectNoReports = false;
    KivObject* object = Hold(KivExtObject::CreateNewKivObject());
    // 63 is the highest root count. One more is refused, and reported only where debug checks are
    // compiled in; going below 0 is treated the same way.
    object->setGCRoot(63);
    object->incGCRoot();
    EXPECT_EQ(object->getGCRoot(), 63);
    EXPECT_EQ(zqtest::KivHost::Reported("mnGCRootCount < MAX_GCROOT"), zqtest::kDebugChecksCompiled);
    object->setGCRoot(0);
    object->decGCRoot();
    EXPECT_EQ(object->getGCRoot(), 0);
    EXPECT_EQ(zqtest::KivHost::Reported("mnGCRootCount > 0"), zqtest::kDebugChecksCompiled);
    // Unlike setRefCount, which clamps 5000 to 4095, this setter does not clamp: 64 comes back as
    // 0. The excess must not spill into the neighbouring fields of the header word, hence the
    // check of the reference count.
    object->setGCRoot(64);
    EXPECT_EQ(object->getGCRoot(), 0);
    EXPECT_EQ(object->getRefCount(), 1);  // fields are independent
    DropHeld();
}

TEST_F(CountingTest, ACountAndARootTakenTogetherAreDroppedTogether) {
    CountedObject::sDestroyed = 0;
    auto* object = new CountedObject();
    object->AddRef();
    KivDelayedRelease::Flush();  // past its birth: only the reference keeps it
    // The count goes from 1 to 2 and the root from 0 to 1. The holder's Release brings the count
    // to 1, and DropRootAndRelease takes both to 0 and queues the object.
    object->AddRefAndRoot();
    EXPECT_EQ(object->getRefCount(), 2);
    EXPECT_EQ(object->getGCRoot(), 1);
    object->Release();  // the holder lets go while the run still has it
    object->DropRootAndRelease();
    EXPECT_EQ(object->getGCRoot(), 0);
    EXPECT_EQ(object->getRefCount(), 0);
    EXPECT_TRUE(object->IsReleaseAtEnd());  // released to zero as Release would
    KivDelayedRelease::Flush();
    EXPECT_EQ(CountedObject::sDestroyed, 1);

    // A saturated count stays saturated and never dies.
    KivObject* saturated = KivExtObject::CreateNewKivObject();
    saturated->setRefCount(5000);
    // At the ceiling the pair is not symmetrical: the count cannot rise above 4095, yet the drop
    // lowers it to 4094. The root is counted exactly both times.
    saturated->AddRefAndRoot();
    EXPECT_EQ(saturated->getRefCount(), 4095);
    saturated->DropRootAndRelease();
    EXPECT_EQ(saturated->getRefCount(), 4094);
    EXPECT_EQ(saturated->getGCRoot(), 0);
    KivDelayedRelease::Flush();  // off the vector before it is deleted directly
    saturated->DestroyGCPointers();
    delete saturated;
}

// The count, root, mark, type and allocated flag share one header word, so a plain read, change
// and write on one thread could wipe out a change made on the other. Each update has to be atomic
// over the whole word.
TEST_F(CountingTest, FlagsAndCountChangedOnTwoThreadsAreBothKept) {
    KivObject* object = Hold(KivExtObject::CreateNewKivObject());
    // With the object off the vector and Hold's reference in place, the counting thread moves only
    // between 1 and 2. It never reaches zero, so the release path stays out of the test.
    KivDelayedRelease::Flush();
    constexpr int kRounds = 20000;
    std::atomic<bool> go{false};
    std::thread counter([&] {
        // Both threads spin until go is set, so that their loops overlap instead of one finishing
        // before the other has started.
        while (!go.load()) {
        }
        for (int i = 0; i < kRounds; ++i) {
            object->AddRef();
            object->Release();
        }
    });
    std::thread flagger([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < kRounds; ++i) {
            object->setGCMark(true);
            object->setGCRoot(i % 64);
            object->setGCMark(false);
        }
    });
    go = true;
    counter.join();
    flagger.join();
    EXPECT_EQ(object->getRefCount(), 1);
    EXPECT_FALSE(object->getGCMark());
    // The last round writes 19999 % 64, which is 31.
    EXPECT_EQ(object->getGCRoot(), (kRounds - 1) % 64);
    EXPECT_EQ(object->getVtblIndex(), KivVFT_Object);
    EXPECT_TRUE(object->IsAllocated());
    object->setGCRoot(0);
    DropHeld();
}

TEST_F(CountingTest, TypeTestsFollowTheDefinedBit) {
    KivValue* undefined = KivValueStatics::Undefined();
    EXPECT_TRUE(undefined->isUndefined());
    EXPECT_TRUE(undefined->isNone());
    KivInteger* number = Hold(KivInteger::Create(4));
    EXPECT_TRUE(number->isInteger());
    // Clearing the defined bit hides the type without touching the contents: the value tests as
    // undefined, and once the bit is set again it is an integer that still holds 4.
    number->setIsDefined(false);
    EXPECT_FALSE(number->isInteger());
    EXPECT_TRUE(number->isUndefined());
    number->setIsDefined(true);
    EXPECT_EQ(number->c_integer()->GetInt(), 4);
    EXPECT_STREQ(KivGetTypeName(number->getVtblIndex()), "Integer");
    DropHeld();
}

TEST_F(CountingTest, TypeSetterRefusesNumbersOutsideTheTable) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivObject* object = Hold(KivExtObject::CreateNewKivObject());
    // Both ends of the range are exclusive: 0 is too low, and KivVFT_NumVFTs is one past the last
    // type. A refused number is reported and the old type stays.
    object->setVtblIndex(0);
    EXPECT_TRUE(zqtest::KivHost::Reported("n > KivVFT_xxx"));
    object->setVtblIndex(KivVFT_NumVFTs);
    EXPECT_TRUE(zqtest::KivHost::Reported("n < KivVFT_NumVFTs"));
    EXPECT_EQ(object->getVtblIndex(), KivVFT_Object);
    DropHeld();
}

}  // namespace
