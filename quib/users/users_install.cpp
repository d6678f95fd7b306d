// The Suspended group's factories for the user manager and the local user.
#include "quib/users/users_install.h"

#include "quib/core/base/ref_ptr.h"
#include "quib/core/facade/group_modules.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager_concrete.h"
#include "quib/users/voice_user.h"

namespace Quib {
namespace {

Module* CreateUserManager(MemoryStrategy* strategy, uint32_t) {
    auto* manager = new (__FILE__, __LINE__, 0, strategy) UserManagerConcrete(strategy);
    return manager != nullptr ? AutoRelease(manager) : nullptr;
}

Module* CreateUserLocal(MemoryStrategy* strategy, uint32_t) {
    auto* local = new (__FILE__, __LINE__, 0, strategy) UserLocalConcrete();
    return local != nullptr ? AutoRelease(local) : nullptr;
}

Module* CreateVoip(MemoryStrategy* strategy, uint32_t) {
    auto* voip = new (__FILE__, __LINE__, 0, strategy) VoipModule();
    return voip != nullptr ? AutoRelease(voip) : nullptr;
}

// The lobby configuration's "LKEY" and "LAST": the local user keeps both.
void SetLocalUserLobbyKey(Module* module, const char* key, int32_t last) {
    auto* local = static_cast<UserLocal*>(module);
    local->SetName(key);
    local->SetValue(last);
}

}  // namespace

void InstallUserModules() {
    GroupModuleFactory manager;
    manager.create = &CreateUserManager;
    SetGroupModuleFactory(GroupModuleId::UserManager, manager);
    GroupModuleFactory local;
    local.create = &CreateUserLocal;
    local.setLobbyKey = &SetLocalUserLobbyKey;
    SetGroupModuleFactory(GroupModuleId::UserLocal, local);
    SetGroupModuleFactory(GroupModuleId::Voip, GroupModuleFactory{&CreateVoip});
}

}  // namespace Quib
