#include "engine/arena/callbacks/arena_callbacks.h"

#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_passes.h"
#include "engine/bittable/bit_table.h"
#include "engine/core/debug/assert.h"

namespace qv::core::arena {
namespace {

qv_ArenaTypeRegistry* RegistryOr(qv_ArenaTypeRegistry* registry) {
    if (registry == nullptr) registry = GetArenaTypeRegistry();
    QV_ASSERT_MSG(registry, "The arena module is not open: no type registry to register into");
    return registry;
}

}  // namespace

bool RegisterArenaReadCallbacks(qv_ArenaTypeRegistry* registry) {
    registry = RegistryOr(registry);
    if (registry == nullptr) return false;
    bool registered = ArenaRegisterSectionFixupCallbacks(registry);
    registered &= qv::BitTable::RegisterFixupCallbacks(registry);
    return registered;
}

bool RegisterArenaWriteCallbacks(qv_ArenaTypeRegistry* registry) {
    registry = RegistryOr(registry);
    if (registry == nullptr) return false;
    bool registered = ArenaRegisterSectionUnfixCallbacks(registry);
    registered &= qv::BitTable::RegisterUnfixCallbacks(registry);
    return registered;
}

}  // namespace qv::core::arena
