// Allocation failures swept over loading two images in place (one using the
// other as an external arena): each refused request of the memory hooks
// must end in a refused load that leaves its image byte for byte as it was
// and no arena in the group, or in a load that works, and every block the
// loads took comes back when they are released.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "tests/engine/arena/core/arena_test_env.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::core::arena;

zqtest::ImageSpec SweepSpec(uint32_t id) {
    zqtest::ImageSpec spec;
    spec.arenaId = id;
    spec.ownTypes = {zqtest::kTypeMesh, zqtest::kTypeLight};
    spec.objects = {{zqtest::kTypeLight, 20, 4, 0xA1}, {zqtest::kTypeMesh, 32, 16, 0xB2, 40, 8}};
    spec.subrefs = {{MakeObjectId(0, 0), 8}};
    return spec;
}

// Loads `bytes` into a fresh block; null when refused, which must leave the
// block untouched.
Arena* LoadChecked(const zqtest::BuiltImage& image, zqtest::AlignedImage& block, ArenaGroup* group) {
    Arena* arena = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group);
    if (arena == nullptr) {
        EXPECT_EQ(std::memcmp(block.data, image.bytes.data(), image.bytes.size()), 0)
            << "a refused image is left as it was";
    }
    return arena;
}

TEST(ArenaLoadSweep, ImagesLoadOrAreRefusedUntouched) {
    const zqtest::BuiltImage shared = zqtest::BuildArenaImage(SweepSpec(0xA00));
    zqtest::ImageSpec userSpec = SweepSpec(0xA01);
    userSpec.externalIds = {0xA00};
    userSpec.subrefs = {{MakeObjectId(3, 2), 4}};
    const zqtest::BuiltImage user = zqtest::BuildArenaImage(userSpec);
    ArenaGroupStorage storage(16);
    ArenaGroup* group = storage.GetGroup();
    {
        // The reference table keeps its page and block lists for the whole
        // process: one load first grows them, so the sweep sees only the
        // loads' own blocks.
        zqtest::AlignedImage sharedBlock(shared.bytes);
        zqtest::AlignedImage userBlock(user.bytes);
        Arena* first = Arena::InitializeFromMemoryDump(sharedBlock.data, sharedBlock.size, nullptr, group);
        Arena* second = Arena::InitializeFromMemoryDump(userBlock.data, userBlock.size, nullptr, group);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        second->Release();
        first->Release();
    }

    zqtest::FailurePlan plan;
    const auto counts = zqtest::SweepAllocationFailures("arena load", plan, [&](zqtest::FailurePlan& p) {
        zqtest::AlignedImage sharedBlock(shared.bytes);
        zqtest::AlignedImage userBlock(user.bytes);
        const size_t refBlocks = qv::core::ref::RefTable::GetNumBlocks();
        bool ok = false;
        {
            zqtest::FailingMemoryHooks hooks(&p);
            zqtest::DispatchCapture capture;
            Arena* first = LoadChecked(shared, sharedBlock, group);
            Arena* second = first != nullptr ? LoadChecked(user, userBlock, group) : nullptr;
            if (second != nullptr) {
                EXPECT_EQ(second->IdToObject(MakeObjectId(3, 2)), first->GetEntryObject(2));
                second->Release();
            }
            if (first != nullptr) first->Release();
            ok = second != nullptr;
            EXPECT_EQ(zqtest::FailingMemoryHooks::Live(), 0) << "arena memory left behind";
        }
        EXPECT_EQ(group->FindArena(0xA00), nullptr);
        EXPECT_EQ(group->FindArena(0xA01), nullptr);
        EXPECT_EQ(qv::core::ref::RefTable::GetNumBlocks(), refBlocks) << "the references are given back";
        return ok;
    });
    EXPECT_GT(counts.failed, 0);
}

}  // namespace
