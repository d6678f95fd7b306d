// The game session manager as a module of the Suspended group.
#include "quib/game/session/game_session_install.h"

#include "quib/core/base/ref_ptr.h"
#include "quib/core/facade/group_modules.h"
#include "quib/game/session/game_session_manager.h"

namespace Quib {
namespace {

Module* CreateGameSessionManager(MemoryStrategy* strategy, uint32_t) {
    auto* manager = new (__FILE__, __LINE__, 0, strategy) GameSessionManagerConcrete(strategy);
    return manager != nullptr ? AutoRelease(static_cast<GameSessionManager*>(manager)) : nullptr;
}

}  // namespace

void InstallGameSessionModules() {
    SetGroupModuleFactory(GroupModuleId::GameSessionManager, GroupModuleFactory{&CreateGameSessionManager});
}

}  // namespace Quib
