// The game setup as a module of the Suspended group.
#include "quib/core/facade/group_modules.h"
#include "quib/game/setup/game_setup.h"

namespace Quib {
namespace {

Module* CreateGameSetup(MemoryStrategy* strategy, uint32_t) {
    auto* setup = new (__FILE__, __LINE__, 0, strategy) GameSetupConcrete(strategy);
    return setup != nullptr ? AutoRelease(static_cast<GameSetup*>(setup)) : nullptr;
}

}  // namespace

void InstallGameSetupModules() { SetGroupModuleFactory(GroupModuleId::GameSetup, GroupModuleFactory{&CreateGameSetup}); }

}  // namespace Quib
