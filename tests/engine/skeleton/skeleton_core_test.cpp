/*
 * Starts the whole skeleton core once with cleared application data, checks that the debug
 * manager, window, arena type registry and atom table are up, then stops it and checks that the
 * manager and the window are gone.
 */
#include <gtest/gtest.h>

#include "engine/arena/core/arena_manager.h"
#include "engine/atom/process_atom_table.h"
#include "engine/bittable/bit_table.h"
#include "engine/core/debug/manager/manager.h"
#include "engine/skeleton/skeleton.h"

namespace {

TEST(SkeletonCore, StartBringsUpTheManagerTheWindowAndTheArenasAndStopTakesThemDown) {
  *sk::SKGetAppInfo() = sk::SKAppInfo{};
  sk::SKGetAppInfo()->errorBoxes = 0;
  ASSERT_EQ(sk::SKCoreStart(nullptr), 1);
  EXPECT_NE(qv::core::debug::Manager::GetAllocator(), nullptr);
  EXPECT_NE(sk::SKGetAppInfo()->window, 0u);
  ASSERT_NE(qv::core::arena::GetArenaTypeRegistry(), nullptr);
  // The bit table loads and saves through the registry the start-up fills.
  const qv::core::arena::ArenaTypeReg* bitTable =
      qv::core::arena::GetArenaTypeRegistry()->Find(qv::core::arena::QVOBJECTTYPE_BITTABLE);
  ASSERT_NE(bitTable, nullptr);
  EXPECT_EQ(bitTable->fixup, qv::BitTable::Fixup);
  EXPECT_EQ(bitTable->unfix, qv::BitTable::Unfix);
  EXPECT_EQ(bitTable->refix, qv::BitTable::Refix);
  EXPECT_TRUE(qv::core::atom::GetProcessAtomTable()->IsInitialized());
  // The handle is copied first because the stop sets the field to 0, and the test still has to ask
  // about the old window.
  platform::WindowHandle window = sk::SKGetAppInfo()->window;
  ASSERT_EQ(sk::SKCoreStop(), 1);
  EXPECT_FALSE(platform::IsWindow(window)) << "a window made by the skeleton goes with it";
  EXPECT_EQ(sk::SKGetAppInfo()->window, 0u);
  EXPECT_EQ(qv::core::debug::Manager::GetAllocator(), nullptr);
  platform::ShutdownWindowing();
}

}  // namespace
