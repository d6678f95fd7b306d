// The SDK's own web-offer environment: the facade's modules and the local user.
#include "quib/weboffer/weboffer_environment.h"

#include "quib/core/base/facade_link.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/state/facade_services.h"
#include "quib/login/login_slot_abstract.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"

namespace Quib {
namespace {

class SdkEnvironment final : public WebOfferEnvironment {
  public:
    bool HasFacade() override { return IsQuibAvailable(); }
    bool IsLocalUserAvailable() override { return HasFacade() && GetUserLocal() != nullptr; }
    uint32_t GetLocalUserWebOfferTime() override {
        UserLocal* user = GetUserLocal();
        return user != nullptr ? static_cast<uint32_t>(user->GetValue()) : 0;
    }
    const char* GetLocalUserName() override {
        UserLocal* user = GetUserLocal();
        const char* name = user != nullptr ? user->GetLoginName() : nullptr;
        return name != nullptr ? name : "";
    }
    // The text the local user keeps: the lobby configuration's "LKEY".
    const char* GetLocalUserText() override {
        UserLocal* user = GetUserLocal();
        return user != nullptr ? user->GetName() : "";
    }
    bool LocalUserMayPurchase() override { return true; }
    uint32_t GetLocalUserLocality() override {
        UserLocal* user = GetUserLocal();
        User* self = user != nullptr ? user->GetUser() : nullptr;
        return self != nullptr ? static_cast<uint32_t>(self->GetLocale()) : 0;
    }
    // The lobby login slot's index.
    int32_t GetLoginSlotValue() override {
        Facade* facade = HasFacade() ? Facade::GetInstance() : nullptr;
        auto* slot = facade != nullptr ? dynamic_cast<LoginSlotAbstract*>(facade->GetLobbyLoginSlot()) : nullptr;
        return slot != nullptr ? slot->GetIndex() : 0;
    }
    const char* GetPersona() override {
        if (!HasFacade()) return "";
        return static_cast<FacadeConcrete*>(Facade::GetInstance())->GetPersona();
    }
    Dictionary* GetConfiguration() override {
        FacadeServices* services = GetFacadeServices();
        return services != nullptr ? services->GetDictionaryCollection() : nullptr;
    }
    LobbyApiRefT* GetLobbyApi() override { return GetLobbyHandle(); }
    CoreGameParameters* GetCoreGameParameters() override { return Quib::GetCoreGameParameters(); }
    OperationManager* GetOperationManager() override { return Quib::GetOperationManager(); }
};

SdkEnvironment s_SdkEnvironment;
WebOfferEnvironment* s_pEnvironment = nullptr;
WebOfferTestSwitches s_Switches;

}  // namespace

WebOfferEnvironment& GetWebOfferEnvironment() {
    return s_pEnvironment != nullptr ? *s_pEnvironment : static_cast<WebOfferEnvironment&>(s_SdkEnvironment);
}

void SetWebOfferEnvironment(WebOfferEnvironment* environment) { s_pEnvironment = environment; }

WebOfferTestSwitches& GetWebOfferTestSwitches() { return s_Switches; }

}  // namespace Quib
