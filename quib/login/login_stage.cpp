// The stage base, the lobby stages' common step and the stage factory.
#include "quib/login/login_stage.h"

#include <cstdio>

#include "quib/core/activity/activity_manager.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/login/login_stages.h"
#include "quib/login/login_strategy.h"

namespace Quib {

LoginStage::LoginStage(LoginStrategy* strategy, int32_t type, const char* className)
    : m_pStrategy(strategy), m_iType(type), m_strClassName(className) {
    m_DebugClient.Print(0, "%s: Constructor.", m_strClassName);
}

LoginStage::~LoginStage() {
    NetworkActivityEnd();
    m_DebugClient.Print(0, "%s: Destructor.", m_strClassName);
}

void LoginStage::NetworkActivityStart() {
    if (m_bNetworkActivity) return;
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    ActivityManager* activity = facade != nullptr ? facade->GetActivityManager() : nullptr;
    if (activity == nullptr) return;
    activity->NetworkActivityBegin();
    m_bNetworkActivity = true;
    m_DebugClient.Print(0, "LoginStage: NetworkActivityStart.");
}

void LoginStage::NetworkActivityEnd() {
    if (!m_bNetworkActivity) return;
    m_bNetworkActivity = false;
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    ActivityManager* activity = facade != nullptr && facade->GetQuibState() >= QUIB_STATE_DISCONNECTED
                                    ? facade->GetActivityManager()
                                    : nullptr;
    if (activity != nullptr) activity->NetworkActivityEnd();
    m_DebugClient.Print(0, "LoginStage: NetworkActivityEnd.");
}

LoginStrategyInfo& LoginStage::Info() { return m_pStrategy->GetInfo(); }
UserLocalObserver* LoginStage::Observer() { return m_pStrategy->GetObserver(); }
LoginSlotAbstract* LoginStage::Slot() { return m_pStrategy->GetLoginSlot(); }
int32_t LoginStage::SlotIndex() { return m_pStrategy->GetLoginSlotIndex(); }

bool LoginStage::Submit(const char* text) {
    LobbyLoginRefT* login = Info().GetLobbyLogin();
    if (login == nullptr) return false;
    return LobbyLoginSubmitCB(login, Info().GetCurrentContext(), text != nullptr ? text : "",
                              &LoginStrategyInfo::SubmitCallback, &Info()) == 0;
}

LoginStageLobbyAbstract::LoginStageLobbyAbstract(LoginStrategy* strategy, int32_t type, const char* className)
    : LoginStage(strategy, type, className) {
    m_DebugClient.Print(0, "LoginStageLobbyAbstract: Constructor.");
}

LoginStageLobbyAbstract::~LoginStageLobbyAbstract() { m_DebugClient.Print(0, "LoginStageLobbyAbstract: Destructor."); }

int32_t LoginStageLobbyAbstract::ProcessLobby() {
    LobbyLoginRefT* login = Info().GetLobbyLogin();
    if (login == nullptr) return STAGE_RUNNING;
    switch (LobbyLoginGetStatus(login, Info().GetCurrentContext())) {
        case LOBBYLOGIN_STATUS_GOTO:
            m_DebugClient.Print(0, "LoginStageLobbyAbstract::Process: GOTO Triggered");
            Info().SetCurrentContext(LobbyLoginGetContext(login));
            return STAGE_COMPLETE;
        case LOBBYLOGIN_STATUS_ALERT:
            m_DebugClient.Print(0, "LoginStageLobbyAbstract::Process: ALERT Triggered");
            Info().SetAlertPending(true);
            return STAGE_COMPLETE;
        case LOBBYLOGIN_STATUS_OFFLINE:
            // The link went with no answer to tell of it (between requests,
            // while the configuration files come in): nothing more will come.
            if (Info().IsAlertPending()) return STAGE_RUNNING;
            m_DebugClient.Print(0, "LoginStageLobbyAbstract::Process: the lobby link went");
            Info().RaiseOwnAlert(&LoginStrategyInfo::kConnectionLost);
            return STAGE_COMPLETE;
        default:
            return STAGE_RUNNING;
    }
}

MemoryStrategy* LoginMemoryStrategy() { return GetPersistentMemoryStrategy(); }

namespace {

template <class Stage, class... Args>
LoginStage* NewStage(Args... args) {
    MemoryStrategy* heap = LoginMemoryStrategy();
    auto* stage = new (__FILE__, __LINE__, 0, heap) Stage(args...);
    return stage != nullptr ? AutoRelease(stage) : nullptr;
}

LoginStage* StageForContext(LoginStrategy* strategy, int32_t context, bool* unknown) {
    switch (context) {
        case LOBBYLOGIN_CONTEXT_CREATE: return NewStage<LoginStageLobbyForm>(strategy, int32_t(LOGINSTAGE_LOBBYCREATE));
        case LOBBYLOGIN_CONTEXT_LOGIN: return NewStage<LoginStageLobbyLogin>(strategy);
        case LOBBYLOGIN_CONTEXT_DUPACCT: return NewStage<LoginStageLobbyDupAcct>(strategy);
        case LOBBYLOGIN_CONTEXT_TOS: return NewStage<LoginStageLobbyTOS>(strategy);
        case LOBBYLOGIN_CONTEXT_SHARE: return NewStage<LoginStageLobbyShare>(strategy);
        case LOBBYLOGIN_CONTEXT_PMAIL:
            return NewStage<LoginStageLobbyForm>(strategy, int32_t(LOGINSTAGE_LOBBYPARENTALINFO));
        case LOBBYLOGIN_CONTEXT_PMAIL_RESEND:
            return NewStage<LoginStageLobbyForm>(strategy, int32_t(LOGINSTAGE_LOBBYPARENTALRESEND));
        case LOBBYLOGIN_CONTEXT_DEACTIVATED:
            return NewStage<LoginStageLobbyForm>(strategy, int32_t(LOGINSTAGE_LOBBYDEACTIVATED));
        case LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME: return NewStage<LoginStageLobbyKernovaWelcome>(strategy);
        case LOBBYLOGIN_CONTEXT_DONE: return NewStage<LoginStageLobbyComplete>(strategy);
        default:
            QUIB_FAIL("false", "LoginStageFactory: Unknown login context [%d].", context);
            *unknown = true;
            return nullptr;
    }
}

void LogToLoginModule(const char* text) {
    if (ModuleLogFunction log = GetDebugManagerLog()) log("LoginModule", text);
}

}  // namespace

LoginStage* LoginAlertStage(LoginStrategy* strategy) { return NewStage<LoginStageLobbyAlert>(strategy); }

LoginStage* LoginStageFactory(LoginStrategy* strategy, bool* failedNext) {
    bool unknown = false;
    bool due = true;  // false where the login is complete
    LoginStage* current = strategy->GetLoginStage();
    const int32_t type = current != nullptr ? current->GetStageType() : LOGINSTAGE_NONE;
    LoginStage* next = nullptr;
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    switch (type) {
        case LOGINSTAGE_NONE: next = NewStage<LoginStageHud>(strategy); break;
        case LOGINSTAGE_HUD:
            if (facade == nullptr || facade->GetQuibState() <= QUIB_STATE_PASSIVE)
                next = NewStage<LoginStageLobbyStartup>(strategy);
            else
                due = false;
            break;
        case LOGINSTAGE_LOBBYCOMPLETE: next = NewStage<LoginStageProductUpdate>(strategy); break;
        case LOGINSTAGE_PRODUCTUPDATE: next = NewStage<LoginStageUnsuspend>(strategy); break;
        case LOGINSTAGE_UNSUSPEND: next = NewStage<LoginStagePostLogin>(strategy, int32_t(LOGINSTAGE_NEWS)); break;
        case LOGINSTAGE_NEWS: next = NewStage<LoginStagePostLogin>(strategy, int32_t(LOGINSTAGE_RECENTOFFERS)); break;
        case LOGINSTAGE_RECENTOFFERS: due = false; break;
        default:
            if (type >= LOGINSTAGE_LOBBYSTARTUP && type <= LOGINSTAGE_LOBBYKERNOVAWELCOME) {
                if (strategy->GetInfo().IsAlertPending()) {
                    next = NewStage<LoginStageLobbyAlert>(strategy);
                } else {
                    const int32_t context = strategy->GetInfo().GetCurrentContext();
                    char text[128];
                    snprintf(text, sizeof text,
                             "LoginStageFactory::GetNextStage() ---> Trying to find matching stage for context [%d]",
                             context);
                    LogToLoginModule(text);
                    next = StageForContext(strategy, context, &unknown);
                }
            } else {
                QUIB_FAIL("false", "LoginStageFactory: Unhandled state.  Aborting login process.");
                unknown = true;
            }
            break;
    }
    char text[96];
    snprintf(text, sizeof text, "LoginStageFactory: Current Stage [%d] New Stage [%d]", type,
             next != nullptr ? next->GetStageType() : -1);
    LogToLoginModule(text);
    if (failedNext != nullptr) *failedNext = unknown || (due && next == nullptr);
    return next;
}

}  // namespace Quib
