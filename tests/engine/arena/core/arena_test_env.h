// Opens the arena module once for the suite (it cannot be reopened within a
// process) and registers the test's object types.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/arena/core/arena_manager.h"

namespace zqtest {

constexpr uint32_t kTypeMesh = 0x20009;
constexpr uint32_t kTypeLight = 0x20008;

struct DestructLog {
    static std::vector<void*>& Objects() {
        static std::vector<void*> objects;
        return objects;
    }
    static void Record(void* object) { Objects().push_back(object); }
};

class ArenaModuleEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        using namespace qv::core::arena;
        if (ArenaManager().Data().IsOpen()) return;
        ASSERT_TRUE(qvArenaOpen(sRegistry, sizeof sRegistry, GetDefaultArenaIdMap()));
        for (uint32_t type : {kTypeMesh, kTypeLight})
            ASSERT_TRUE(RegisterArenaType(GetArenaTypeRegistry(), type, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
                                          qv_PassThroughFixupCB, DestructLog::Record));
    }

  private:
    alignas(16) static inline uint8_t sRegistry[16384];
};

}  // namespace zqtest
