// The unfix and fix-up archives over a test context: what reaches the object,
// what is reported, and what is allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/serialization/fixup_archive.h"
#include "engine/arena/serialization/unfix_archive.h"
#include "tests/support/counting_hooks.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::arena::ArenaIterator;
using qv::core::arena::UnfixContextImpl;
using Vy::Serialization::MakeArrayNvp;
using Vy::Serialization::MakeNvp;

// Members a and c and the array are serialised; `skipped` lies between them
// and `tail` lies past the last one.
struct Sample {
    uint32_t a;
    uint32_t skipped;
    uint32_t c;
    uint32_t words[2];
    uint32_t tail;

    // Both archives go through this one member list. With 4-byte members, a lies at 0, c at 8 and
    // words at 12 to 19, so the highest write ends at 20. That leaves skipped, at 4 to 7, inside
    // the written range and tail, at 20 to 23, outside it.
    template <typename Archive>
    void Serialize(Archive& archive) {
        archive & MakeNvp("a", a);
        archive & MakeNvp("c", c);
        archive & MakeArrayNvp("words", words, 2);
    }
};

// The context points at the iterator beside it, so an instance has to stay in place while an
// archive works with its context.
struct TestContext {
    ArenaIterator iterator;
    UnfixContextImpl context;
    explicit TestContext(uint32_t size) {
        context.iterator = &iterator;
        context.size = size;
    }
};

TEST(UnfixArchive, SkippedMembersBelowTheHighestWriteBecomeZero) {
    Sample sample{1, 0xDEAD, 3, {4, 5}, 0xBEEF};
    TestContext test(sizeof(Sample));
    {
        qv::core::arena::unfix_archive archive(&sample, &test.context, true);
        sample.Serialize(archive);
        EXPECT_EQ(sample.skipped, 0xDEADu);  // nothing reaches the object before Close
        // The size is the end of the highest write, 12 + 2 * 4 = 20, not the 24 bytes of the whole
        // struct.
        EXPECT_EQ(archive.GetActualMainMemorySize(), 20u);
        EXPECT_TRUE(archive.Close());
        EXPECT_TRUE(archive.Close());  // a second Close does nothing more
    }
    EXPECT_EQ(sample.a, 1u);
    // Bytes 4 to 7 lie below 20, so Close writes zero over them although no member named them.
    EXPECT_EQ(sample.skipped, 0u);
    EXPECT_EQ(sample.c, 3u);
    EXPECT_EQ(sample.words[1], 5u);
    EXPECT_EQ(sample.tail, 0xBEEFu);
}

TEST(UnfixArchive, DirectChangesAreReportedAndOverwritten) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    Sample sample{1, 2, 3, {4, 5}, 6};
    TestContext test(sizeof(Sample));
    qv::core::arena::unfix_archive archive(&sample, &test.context, true);
    sample.Serialize(archive);
    // The archive already took 1 for this member during Serialize, and Close writes that value
    // back over the 99.
    sample.a = 99;    // below the high-water point: the archive's value wins
    sample.tail = 7;  // past it: kept
    archive.Close();
    EXPECT_TRUE(capture.Reported("!mOriginal.DiffersFromOriginal()"));
    EXPECT_EQ(sample.a, 1u);
    EXPECT_EQ(sample.tail, 7u);
}

TEST(UnfixArchive, WritesPastTheContextSizeAreReportedAndKeptInside) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    Sample sample{1, 2, 3, {4, 5}, 6};
    // words[0] ends at exactly 16 and still fits, while words[1] needs bytes 16 to 19.
    TestContext test(16);  // the second word lies past it
    {
        qv::core::arena::unfix_archive archive(&sample, &test.context, true);
        sample.Serialize(archive);
        EXPECT_EQ(archive.GetActualMainMemorySize(), 16u);
    }
    EXPECT_TRUE(capture.Reported("MainMemoryContains(startAddress, size)"));
    EXPECT_TRUE(capture.Reported("size <= mMaximumSize"));
    EXPECT_EQ(sample.words[0], 4u);
    EXPECT_EQ(sample.words[1], 5u);  // never written: it is outside the object
}

TEST(UnfixArchive, ContextSizeZeroMakesNoCopiesAndRefusesEveryWrite) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    // The hooks must exist before the archive is built, or an allocation in its constructor would
    // go uncounted.
    zqtest::CountingHooks hooks;
    Sample sample{1, 2, 3, {4, 5}, 6};
    TestContext test(0);
    {
        qv::core::arena::unfix_archive archive(&sample, &test.context, true);
        EXPECT_EQ(zqtest::CountingHooks::allocs, 0);
        archive & MakeNvp("a", sample.a);
    }
    EXPECT_TRUE(capture.Reported("CopyContains(rebasedPointer)"));
    EXPECT_TRUE(capture.Reported("MainMemoryContains(startAddress, size)"));
    EXPECT_EQ(sample.a, 1u);
}

TEST(UnfixArchive, CopiesComeFromTheIteratorsAllocatorAndGoBack) {
    zqtest::CountingHooks hooks;
    Sample sample{1, 2, 3, {4, 5}, 6};
    TestContext test(sizeof(Sample));
    {
        qv::core::arena::unfix_archive archive(&sample, &test.context, true);
        // Both blocks are taken by the constructor, before anything is serialised, and both must
        // be gone once the archive's scope ends.
        EXPECT_EQ(zqtest::CountingHooks::Live(), 2);
        sample.Serialize(archive);
    }
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
}

TEST(UnfixArchive, RefixCopyHoldsTheBytesBeforeTheUnfix) {
    Sample sample{1, 2, 3, {4, 5}, 6};
    const Sample before = sample;
    TestContext test(sizeof(Sample));
    {
        // With false as the last argument, the iterator's refix copy list still holds the old
        // bytes after the archive is gone. No Close is called here: the zero in skipped shows that
        // leaving the scope writes the result to the object too.
        qv::core::arena::unfix_archive archive(&sample, &test.context, false);
        sample.Serialize(archive);
    }
    EXPECT_EQ(sample.skipped, 0u);
    EXPECT_TRUE(test.iterator.GetRefixCopyList().Restore(&sample));
    // The comparison covers the 20 bytes the archive wrote, including the value 2 that the unfix
    // had replaced with zero in skipped.
    EXPECT_EQ(std::memcmp(&sample, &before, 20), 0);
    EXPECT_EQ(sample.tail, 6u);
}

TEST(UnfixArchive, ExtraSizeMustBeZero) {
    zqtest::DispatchCapture capture;
    Sample sample{};
    TestContext test(sizeof(Sample));
    // This has to be set before the archive is built, because the report is expected from the
    // constructor alone.
    test.context.extraSize = 4;
    qv::core::arena::unfix_archive archive(&sample, &test.context, true);
    // Comparing with kDebugChecksCompiled lets the test hold in either build: the message must
    // appear when the checks are compiled in and must be absent when they are not.
    EXPECT_EQ(capture.ReportedMessage("The extraSize member of the UnfixContext must be zero."), zqtest::kDebugChecksCompiled);
}

TEST(FixupArchive, ReadsInPlaceWithoutChange) {
    Sample sample{1, 2, 3, {4, 5}, 6};
    const Sample before = sample;
    int arenaStandIn = 0;
    // Only an address other than null is needed here. The test holds as long as the archive reads
    // no Arena through it.
    qv::core::arena::fixup_archive archive(&sample, reinterpret_cast<qv::core::arena::Arena*>(&arenaStandIn));
    sample.Serialize(archive);
    EXPECT_TRUE(archive.Close());
    EXPECT_TRUE(archive.IsOK());
    // The whole struct is compared, so skipped and tail must be untouched as well as the
    // serialised members.
    EXPECT_EQ(std::memcmp(&sample, &before, sizeof sample), 0);

    zqtest::DispatchCapture capture;
    qv::core::arena::fixup_archive unbound(&sample, nullptr);
    EXPECT_EQ(capture.Reported("mArena"), zqtest::kDebugChecksCompiled);
}

}  // namespace
