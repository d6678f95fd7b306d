// The arena module's life in one process: open, the registrations it makes,
// the null arena, close with a forgotten arena, and a reopen that changes
// nothing. One test, because closing cannot be undone within the process.
#include "engine/arena/core/arena_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/arena/format/arena_sections_layout.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::core::arena;

// The steps share one process-wide module and depend on their order: a refused open, the real
// open, a close with one arena left, then a second open.
TEST(ArenaManager, OpensOnceAndClosesWithAReportOfForgottenArenas) {
    zqtest::DispatchCapture capture;
    alignas(16) static uint8_t registryBuffer[16384];
    // A refused open must leave the module closed, or the real open below could not succeed.
    EXPECT_FALSE(qvArenaOpen(nullptr, 16384, GetDefaultArenaIdMap()));
    EXPECT_FALSE(ArenaManager().Data().IsOpen());
    capture.Clear();

    ASSERT_TRUE(qvArenaOpen(registryBuffer, sizeof registryBuffer, GetDefaultArenaIdMap()));
    EXPECT_TRUE(capture.asserts.empty());
    qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    ASSERT_NE(registry, nullptr);
    // The header comes off the buffer first and the division rounds down, so a remainder smaller
    // than one record is unused.
    EXPECT_EQ(registry->Capacity(), (16384 - sizeof(qv_ArenaTypeRegHeader)) / kArenaTypeRegSize);
    // These types have nothing to convert or destroy, hence the pass-through fix-up and the null
    // destructor.
    for (uint32_t type : {0x0u, 0x10000u, 0x10002u, 0x10030u, 0x10031u, 0x10032u}) {
        const ArenaTypeReg* record = registry->Find(type);
        ASSERT_NE(record, nullptr) << type;
        EXPECT_EQ(record->fixup, qv_PassThroughFixupCB) << type;
        EXPECT_EQ(record->destruct, nullptr) << type;
    }
    for (uint32_t type : {0x10004u, 0x10005u, 0x10006u, 0x10007u, 0x10008u, 0x10010u})
        EXPECT_NE(registry->Find(type), nullptr) << type;
    // The atom table's own callbacks, not the reporting defaults.
    const ArenaTypeReg* atomTable = registry->Find(0x10010u);
    ASSERT_NE(atomTable, nullptr);
    EXPECT_NE(atomTable->unfix, qv_DefaultUnfixCB);
    EXPECT_NE(atomTable->refix, qv_DefaultRefixCB);
    EXPECT_NE(atomTable->fixup, qv_DefaultFixupCB);
    EXPECT_EQ(atomTable->destruct, nullptr);
    EXPECT_EQ(qv_GetNumArenas(), 1u) << "the null arena";
    EXPECT_NE(qv_FindArena(QVARENA_ARENA_ID_NULL), nullptr);

    // An arena its owner forgets to release.
    alignas(16) static uint8_t memory[512];
    // 136 bytes is exactly the block size with no own types and no external arenas; adding either
    // needs a larger buffer.
    alignas(4) uint8_t sections[136];
    WriteArenaSectionsBlock(sections, 0x42, nullptr, 0, nullptr, 0);
    // The memory is static because the arena is still used after the module closes.
    Arena* forgotten = Arena::Initialize(qv::Resource(memory), 2, false, 0x42, sections, qv::ResourceDescriptor(),
                                         GetDefaultArenaGroup());
    ASSERT_NE(forgotten, nullptr);
    EXPECT_EQ(qv_GetNumArenas(), 2u);

    // Closing names the remaining arena by id, detaches it from its group and empties the arena
    // count, but leaves its memory readable, as the next checks need.
    qvArenaClose();
    EXPECT_EQ(capture.messages,
              (std::vector<std::string>{"Arena 0x42 not released before the shutdown of the arena module."}));
    EXPECT_EQ(qv_GetNumArenas(), 0u);
    EXPECT_EQ(forgotten->GetArenaGroup(), nullptr);
    EXPECT_EQ(ArenaManager().Data().GetNullArena(), nullptr);

    // Cleared so that the final check covers only the refused reopen and the second close.
    capture.Clear();
    alignas(16) static uint8_t otherBuffer[1024];
    EXPECT_FALSE(qvArenaOpen(otherBuffer, sizeof otherBuffer, GetDefaultArenaIdMap())) << "closing is final";
    // The registry still lies in the first buffer, so that buffer has to outlive the close, and
    // the refused open must not switch to the new one.
    EXPECT_EQ(GetArenaTypeRegistry(), registry);
    EXPECT_EQ(qv_GetNumArenas(), 0u);
    qvArenaClose();
    EXPECT_TRUE(capture.messages.empty());
    // Released only after closing, when the arena no longer has a group.
    forgotten->Release();
}

}  // namespace
