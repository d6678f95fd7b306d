// The Disconnected group's login modules.
#include "quib/login/login_install.h"

#include "quib/core/base/ref_ptr.h"
#include "quib/core/facade/group_modules.h"
#include "quib/login/hud_concrete.h"
#include "quib/login/login_slot_concrete.h"
#include "quib/login/silent_signin.h"

namespace Quib {
namespace {

template <class T, class... Args>
Module* Make(MemoryStrategy* strategy, Args... args) {
    auto* module = new (__FILE__, __LINE__, 0, strategy) T(args...);
    return module != nullptr ? AutoRelease(module) : nullptr;
}

Module* CreateLoginSlot(MemoryStrategy* strategy, uint32_t index) {
    return Make<LoginSlotConcrete>(strategy, static_cast<int32_t>(index), strategy);
}
Module* CreateHud(MemoryStrategy* strategy, uint32_t) { return Make<HudConcrete>(strategy, strategy); }
Module* CreateSilentSignin(MemoryStrategy* strategy, uint32_t) {
    return Make<SilentSigninManagerConcrete>(strategy, strategy);
}

}  // namespace

void InstallLoginModules() {
    SetGroupModuleFactory(GroupModuleId::LoginSlot, GroupModuleFactory{&CreateLoginSlot});
    SetGroupModuleFactory(GroupModuleId::Hud, GroupModuleFactory{&CreateHud});
    SetGroupModuleFactory(GroupModuleId::SilentSigninManager, GroupModuleFactory{&CreateSilentSignin});
}

}  // namespace Quib
