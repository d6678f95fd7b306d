// The read and write registrations of the foundation's stored types: each
// installs its half of the callbacks and leaves the other half as it was.
#include "engine/arena/callbacks/arena_callbacks.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_format.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/bittable/bit_table.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::core::arena;

constexpr uint32_t kSectionTypes[] = {QVOBJECTTYPE_SECTIONMANIFEST, QVOBJECTTYPE_SECTIONTYPES,
                                      QVOBJECTTYPE_SECTIONEXTERNALARENAS, QVOBJECTTYPE_SECTIONSUBREFERENCES,
                                      QVOBJECTTYPE_SECTIONATOMS};

TEST(ArenaCallbacks, ReadingInstallsFixupsAndWritingUnfixesAndRefixes) {
    alignas(4) static uint8_t readBuffer[1024], writeBuffer[1024];
    qv_ArenaTypeRegistry* reading = qv_ArenaTypeRegistry::Open(readBuffer, sizeof readBuffer);
    qv_ArenaTypeRegistry* writing = qv_ArenaTypeRegistry::Open(writeBuffer, sizeof writeBuffer);
    ASSERT_TRUE(RegisterArenaReadCallbacks(reading));
    ASSERT_TRUE(RegisterArenaWriteCallbacks(writing));
    EXPECT_EQ(reading->Size(), 6u) << "five sections and the bit table";
    EXPECT_EQ(writing->Size(), 6u);

    const ArenaTypeReg* bitTableRead = reading->Find(QVOBJECTTYPE_BITTABLE);
    const ArenaTypeReg* bitTableWrite = writing->Find(QVOBJECTTYPE_BITTABLE);
    ASSERT_NE(bitTableRead, nullptr);
    ASSERT_NE(bitTableWrite, nullptr);
    EXPECT_EQ(bitTableRead->fixup, qv::BitTable::Fixup);
    EXPECT_EQ(bitTableRead->unfix, qv_DefaultUnfixCB);
    EXPECT_EQ(bitTableRead->refix, qv_DefaultRefixCB);
    EXPECT_EQ(bitTableWrite->unfix, qv::BitTable::Unfix);
    EXPECT_EQ(bitTableWrite->refix, qv::BitTable::Refix);
    EXPECT_EQ(bitTableWrite->fixup, qv_DefaultFixupCB);
    for (uint32_t type : kSectionTypes) {
        const ArenaTypeReg* read = reading->Find(type);
        const ArenaTypeReg* write = writing->Find(type);
        ASSERT_NE(read, nullptr) << type;
        ASSERT_NE(write, nullptr) << type;
        EXPECT_NE(read->fixup, qv_DefaultFixupCB) << type;
        EXPECT_EQ(read->unfix, qv_DefaultUnfixCB) << type;
        EXPECT_NE(write->unfix, qv_DefaultUnfixCB) << type;
        EXPECT_NE(write->refix, qv_DefaultRefixCB) << type;
        EXPECT_EQ(write->fixup, qv_DefaultFixupCB) << type;
    }

    // Both into one registry: one record per type with every callback.
    ASSERT_TRUE(RegisterArenaWriteCallbacks(reading));
    EXPECT_EQ(reading->Size(), 6u);
    EXPECT_EQ(bitTableRead->unfix, qv::BitTable::Unfix);
    EXPECT_EQ(bitTableRead->fixup, qv::BitTable::Fixup);
}

TEST(ArenaCallbacks, AFullOrMissingRegistryIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    alignas(4) static uint8_t small[8 + 20 * 3];
    qv_ArenaTypeRegistry* registry = qv_ArenaTypeRegistry::Open(small, sizeof small);
    ASSERT_NE(registry, nullptr);
    EXPECT_FALSE(RegisterArenaReadCallbacks(registry));
    EXPECT_TRUE(capture.ReportedMessage("Ran out of type registry space; provide more to qvArenaOpen"));
}

// The arena module opens once per process and keeps its registry after
// closing, and other cases of this program open it: the case runs in a
// process of its own (the death test's "threadsafe" style runs the program
// afresh), where nothing opened it. Exit code bits name what went wrong.
TEST(ArenaCallbacks, WithoutTheArenaModulesRegistryNothingIsRegistered) {
#if defined(ZQ_DEBUG)
    constexpr bool kChecksReport = true;
#else
    constexpr bool kChecksReport = false;
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int wrong = GetArenaTypeRegistry() != nullptr ? 1 : 0;
            zqtest::DispatchCapture capture;
            if (RegisterArenaReadCallbacks(nullptr)) wrong |= 2;
            if (capture.asserts.empty() == kChecksReport) wrong |= 4;
            capture.Clear();
            if (RegisterArenaWriteCallbacks(nullptr)) wrong |= 8;
            if (capture.asserts.empty() == kChecksReport) wrong |= 16;
            std::exit(wrong);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
