// Arena groups resolve arena ids, refuse a second arena with a taken id,
// and the module's copy of its arena pointers stays within its array.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "tests/engine/arena/core/arena_test_env.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::core::arena;

// An arena laid over buffers held in the struct itself. The destructor body releases it while
// those buffers still exist, and a group has to be declared before the arenas put in it so that it
// outlives them.
struct SmallArena {
    SmallArena(uint32_t id, ArenaGroup* group) {
        // Comes first because Initialize is handed this block, with the same id in both places.
        WriteArenaSectionsBlock(sections, id, nullptr, 0, nullptr, 0);
        arena = Arena::Initialize(qv::Resource(memory), 2, false, id, sections, qv::ResourceDescriptor(), group);
    }
    ~SmallArena() {
        if (arena != nullptr && arena->GetNative() != nullptr) arena->Release();
    }
    alignas(16) uint8_t memory[512] = {};
    alignas(4) uint8_t sections[136];
    Arena* arena;
};

TEST(ArenaGroup, GroupsResolveArenaIds) {
    ArenaGroupStorage storage(16);
    ArenaGroup* group = storage.GetGroup();
    EXPECT_EQ(group->FindArena(QVARENA_ARENA_ID_NULL), ArenaManager().Data().GetNullArena())
        << "a new group holds the null arena";
    EXPECT_EQ(ArenaManager().Data().GetNullArena()->GetArenaGroup(), GetDefaultArenaGroup())
        << "which keeps its own group";
    // The third arena goes to the default group, so the lookups below can tell a group's own
    // search from the module's.
    SmallArena a(0x10, group), b(0x11, group), elsewhere(0x12, GetDefaultArenaGroup());
    EXPECT_EQ(group->FindArena(0x10), a.arena);
    EXPECT_EQ(group->FindArena(0x11), b.arena);
    EXPECT_EQ(group->FindArena(0x12), nullptr);
    EXPECT_EQ(qv_FindArena(0x12), elsewhere.arena);
    // The null arena, 0x10 and 0x11; 0x12 is not counted here.
    EXPECT_EQ(group->GetArenaIdMap()->Size(), 3u);
    EXPECT_TRUE(group->RemoveArena(a.arena));
    EXPECT_EQ(a.arena->GetArenaGroup(), nullptr);
    EXPECT_EQ(group->FindArena(0x10), nullptr);
    EXPECT_EQ(group->FindArena(0x11), b.arena);
}

TEST(ArenaGroup, ATakenIdOrASecondGroupIsRefused) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    ArenaGroupStorage storage(16);
    ArenaGroup* group = storage.GetGroup();
    // The twin starts in no group, so it can be built with the taken id and the refusal comes from
    // AddArena, on the id alone.
    SmallArena a(0x20, group), twin(0x20, nullptr);
    ASSERT_NE(twin.arena, nullptr);
    EXPECT_FALSE(group->AddArena(twin.arena));
    EXPECT_EQ(capture.messages, (std::vector<std::string>{"ArenaId 0x20 already in use."}));
    capture.Clear();
    // The id is taken here too, but by this very arena, which gets a different message from a
    // stranger with the same id.
    EXPECT_FALSE(group->DoAddArena(a.arena));
    EXPECT_EQ(capture.messages, (std::vector<std::string>{"Arena already in the ArenaGroup."}));
    EXPECT_FALSE(GetDefaultArenaGroup()->AddArena(a.arena)) << "an arena is in one group at a time";
    // Searched for rather than compared as a whole list, since the message before it was not
    // cleared.
    EXPECT_TRUE(capture.ReportedMessage("Arena 20 already has an ArenaGroup"));
    EXPECT_EQ(group->FindArena(0x20), a.arena);
}

TEST(ArenaManager, CopyArenaPtrsStaysWithinItsArray) {
    zqtest::DispatchCapture capture;
    SmallArena a(0x30, GetDefaultArenaGroup()), b(0x31, GetDefaultArenaGroup());
    const uint32_t count = qv_GetNumArenas();
    // A lower bound, as other arenas may be open; it also makes the capacity of 2 below certain to
    // be too small.
    ASSERT_GE(count, 3u);  // the null arena and the two above
    // The spare last slot stays null unless a copy of exactly count pointers runs over.
    std::vector<Arena*> all(count + 1, nullptr);
    EXPECT_EQ(qv_CopyArenaPtrs(all.data(), count), count);
    EXPECT_EQ(all[count], nullptr);
    EXPECT_NE(std::find(all.begin(), all.end(), a.arena), all.end());
    EXPECT_TRUE(capture.asserts.empty());

    // Only a recognisable non-null value, compared but never dereferenced.
    Arena* guard = reinterpret_cast<Arena*>(&capture);
    Arena* small[3] = {nullptr, nullptr, guard};
    EXPECT_EQ(qv_CopyArenaPtrs(small, 2), 2u);
    EXPECT_EQ(small[2], guard) << "nothing written past the capacity";
    // The full-size copy reported nothing, so what is counted here comes from the short one.
    EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u));

    std::vector<uint32_t> ids(GetNumRegisteredTypes());
    EXPECT_EQ(CopyRegisteredTypeIds(ids.data(), uint32_t(ids.size())), ids.size());
    // The null type holds the first place in the copied order.
    EXPECT_EQ(ids[0], QVOBJECTTYPE_NULL);
}

}  // namespace
