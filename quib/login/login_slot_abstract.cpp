// The login slot's base: starting a login and the login state.
#include "quib/login/login_slot_abstract.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/util/safe_string.h"
#include "quib/login/login.h"
#include "quib/login/login_strategy.h"

namespace Quib {

LoginSlotAbstract* GetLoginSlotAbstract(uint32_t index) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    return facade != nullptr ? static_cast<LoginSlotAbstract*>(facade->GetLoginSlot(index)) : nullptr;
}

LoginSlotAbstract::LoginSlotAbstract(int32_t index, MemoryStrategy* strategy)
    : m_Observers(kLoginSlotObserverCapacity, strategy), m_iIndex(index) {}

LoginSlotAbstract::~LoginSlotAbstract() = default;

Login* LoginSlotAbstract::StartLogin(UserLocalObserver* observer, int32_t targetState) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (!QUIB_CHECK(facade != NULL, kNullObjectMessage)) return nullptr;
    facade->SetLoginTargetState(targetState);
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    auto* strategy = new (__FILE__, __LINE__, 0, persistent) LoginStrategy(this, observer);
    if (strategy == nullptr) {
        if (observer != nullptr) observer->UserLocalLoginFailure(LOGIN_FAILURE_STAGE_FAILED, m_iIndex);
        return nullptr;
    }
    AutoRelease(strategy);
    OperationManager* manager = facade->GetOperationManager();
    Operation* operation = manager != nullptr ? manager->CreateOperation(0, strategy, persistent) : nullptr;
    auto* login = operation != nullptr ? new (__FILE__, __LINE__, 0, persistent) LoginConcrete(operation) : nullptr;
    if (login == nullptr) {
        // Nothing would drive this login or answer for it: it fails now.
        if (operation != nullptr)
            operation->Cancel();
        else
            strategy->OperationCancel(nullptr);
        if (observer != nullptr) observer->UserLocalLoginFailure(LOGIN_FAILURE_STAGE_FAILED, m_iIndex);
        return nullptr;
    }
    return AutoRelease(login);
}

int32_t LoginSlotAbstract::GetLoginState() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    const int32_t state = facade != nullptr ? facade->GetQuibState() : QUIB_STATE_NONE;
    const char* name = GetLoginName();
    int32_t result;
    if (state >= QUIB_STATE_CONNECTED_TO_LOBBY && name != nullptr && name[0] != '\0' &&
        Facade::IsSameUser(name, facade->GetPersona())) {
        result = state == QUIB_STATE_FRONT_END ? LOGIN_STATE_LOBBY
                 : state == QUIB_STATE_PASSIVE ? LOGIN_STATE_PASSIVE
                                               : LOGIN_STATE_NETWORK;
    } else {
        result = GetPlatformLoginState();
    }
    QUIB_CHECK_AS(result != LOGIN_STATE_UNKNOWN, "eState != LOGIN_STATE_UNKNOWN", "Unknown user login state.");
    return result;
}

const char* LoginSlotAbstract::GetLocale() {
    if (m_strLocale[0] != '\0') return m_strLocale;
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    const char* locality = facade != nullptr ? facade->GetCoreGameParameters()->m_Client.m_pGameParametersLocality : "";
    return locality != nullptr ? locality : "";
}

void LoginSlotAbstract::SetLocale(const char* locale) {
    if (!QUIB_CHECK(locale != NULL, kNullObjectMessage)) return;
    if (!QUIB_CHECK_AS(locale[0] == '\0' || strlen(locale) == 4, "strlen(pLocale) == 4",
                       "Locale should be in the form \"enUS\""))
        return;
    StringnCopyTerminated(m_strLocale, locale, sizeof m_strLocale);
}

void LoginSlotAbstract::HoldInvitations() {
    PrintText("LoginSlotAbstract::HoldInvitations\n");
    m_bHoldInvitations = true;
}

void LoginSlotAbstract::ReleaseInvitations() {
    PrintText("LoginSlotAbstract::ReleaseInvitations\n");
    m_bHoldInvitations = false;
}

}  // namespace Quib
