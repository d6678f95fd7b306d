// The stages that connect the user: network sign-in through the HUD, the
// lobby login's start, the credentials, server alerts and the lobby's
// completion.
#include <cstring>

#include "pellnet/memgroup.h"
#include "pellnet/netconn.h"
#include "quib/core/activity/alert.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/facade/news_file_collection.h"
#include "quib/core/util/safe_memory.h"
#include "quib/login/login_stages.h"
#include "quib/login/login_strategy.h"
#include "quib/login/user_local_observer.h"

namespace Quib {

namespace {
FacadeConcrete* TheFacade() { return FacadeConcrete::GetInstanceConcrete(); }
int32_t SdkState() { return TheFacade() != nullptr ? TheFacade()->GetQuibState() : QUIB_STATE_NONE; }
void SetSdkState(int32_t state) {
    if (TheFacade() != nullptr) TheFacade()->SetQuibState(state);
}
constexpr uint32_t kOnline = PELL_FOURCC('+', 'o', 'n', 'l');
}  // namespace

// ---- HUD ------------------------------------------------------------------

LoginStageHud::LoginStageHud(LoginStrategy* strategy)
    : LoginStageLobbyAbstract(strategy, LOGINSTAGE_HUD, "LoginStageHud") {}

LoginStageHud::~LoginStageHud() { StopWatchingHud(); }

void LoginStageHud::StopWatchingHud() {
    if (!m_bWatchingHud) return;
    m_bWatchingHud = false;
    if (TheFacade() != nullptr && SdkState() >= QUIB_STATE_DISCONNECTED)
        if (Hud* hud = TheFacade()->GetHud()) hud->RemoveHudObserver(this);
}

int32_t LoginStageHud::Process() {
    switch (m_iState) {
        case kStart: {
            m_DebugClient.Print(0, "LoginStageHud: Process: First check to see if this is a guest account.");
            if (Slot()->IsGuest()) {
                m_DebugClient.Print(0, "LoginStageHud: Process: Guest accounts aren't allowed to sign in.");
                Observer()->UserLocalLoginFailure(LOGIN_FAILURE_GUEST, SlotIndex());
                return STAGE_PREEMPTED;
            }
            const int32_t loginState = Slot()->GetLoginState();
            if (loginState == LOGIN_STATE_LOBBY) {
                m_DebugClient.Print(0, "LoginStageHud: Process: Slot already logged into the lobby.");
                m_iState = kSuccess;
                break;
            }
            if (loginState == LOGIN_STATE_PASSIVE) {
                m_DebugClient.Print(0, "LoginStageHud: Process: Slot already logged in passively.");
                SetSdkState(QUIB_STATE_FRONT_END);
                m_iState = kSuccess;
                break;
            }
            m_DebugClient.Print(0, "LoginStageHud: Process: Slot not yet logged in.");
            if (SdkState() >= QUIB_STATE_CONNECTED_TO_LOBBY) {
                m_DebugClient.Print(0,
                                    "LoginStageHud: Process: Someone is already logged in, setting state to CONNECTED_TO_ISP");
                SetSdkState(QUIB_STATE_CONNECTED_TO_ISP);
                SetSdkState(QUIB_STATE_CONNECTING_TO_LOBBY);
            }
            if (loginState == LOGIN_STATE_OFFLINE || loginState == LOGIN_STATE_LOCAL) {
                m_DebugClient.Print(0,
                                    "LoginStageHud: Process: LoginSlot is OFFLINE/LOGGED IN LOCALLY.  Initiating HUD to log in.");
                Hud* hud = TheFacade() != nullptr ? TheFacade()->GetHud() : nullptr;
                if (hud != nullptr) {
                    hud->AddHudObserver(this);
                    m_bWatchingHud = true;
                }
                if (hud == nullptr || hud->ShowLogin(1, 0) != 0) {
                    QUIB_FAIL("false", "LoginStageHud: Process: Could not display the login HUD!");
                    m_DebugClient.Print(0, "LoginStageHud: Process: ShowLogin could not display the login HUD!");
                    m_iState = kFailure;
                } else {
                    m_iState = kWaitingForHud;
                }
            } else if (loginState == LOGIN_STATE_NETWORK) {
                m_DebugClient.Print(0, "LoginStageHud: Process: LoginSlot is logged into the network already.");
                m_iState = kSignedIn;
            } else {
                QUIB_FAIL("false", "Unknown login state");
                Observer()->UserLocalLoginFailure(LOGIN_FAILURE_INVALID_STATE, SlotIndex());
                m_DebugClient.Print(0,
                                    "LoginStageHud: Process: LoginSlot in an invalid state [%d] - Could not display the login HUD!",
                                    loginState);
                m_iState = kFailure;
            }
            break;
        }
        case kWaitingForHud: break;
        case kSignedIn: {
            m_DebugClient.Print(0, "LoginStageHud: Process: Checking to see if this is a guest account.");
            if (Slot()->IsGuest()) {
                m_DebugClient.Print(0, "LoginStageHud: Process: Guest accounts aren't allowed to sign in.");
                Observer()->UserLocalLoginFailure(LOGIN_FAILURE_GUEST, SlotIndex());
                return STAGE_FAILED;
            }
            m_DebugClient.Print(0, "LoginStageHud: Process: Not a guest account.");
            const int32_t online = NetConnStatus(PELL_FOURCC('o', 'n', 'l', 'n'), 0, nullptr, 0);
            m_DebugClient.Print(0, "LoginStrategy::OperationProcess iConnectionStatus('onln'):%d", online);
            m_iState = kWaitingForConnection;
            NetworkActivityStart();
            break;
        }
        case kWaitingForConnection: {
            const uint32_t status = static_cast<uint32_t>(NetConnStatus(PELL_FOURCC('c', 'o', 'n', 'n'), 0, nullptr, 0));
            if (status == kOnline) {
                m_iState = kSuccess;
            } else if ((status >> 24) == '-') {
                char code[5];
                FormatFourCharacters(status, code);
                m_DebugClient.Print(0, "LoginStageHud: Process: [%s] caused LOGINSTAGEHUDSTATE_FAILURE", code);
                m_iState = kFailure;
            }
            break;
        }
        case kSuccess: {
            m_DebugClient.Print(0, "LoginStageHud: Process: HUD Login success.");
            NetworkActivityEnd();
            const int32_t state = SdkState();
            if (state < QUIB_STATE_CONNECTED_TO_ISP) {
                m_DebugClient.Print(0, "LoginStageHud: Setting state to CONNECTED_TO_ISP.");
                SetSdkState(QUIB_STATE_CONNECTED_TO_ISP);
                Observer()->UserLocalConnectedToNetwork();
            }
            if (state <= QUIB_STATE_CONNECTED_TO_ISP) SetSdkState(QUIB_STATE_CONNECTING_TO_LOBBY);
            return STAGE_COMPLETE;
        }
        case kFailure:
            m_DebugClient.Print(0, "LoginStageHud: Process: HUD Login failure.");
            NetworkActivityEnd();
            return STAGE_FAILED;
        default:
            QUIB_FAIL("false", "LoginStageHud: Unknown login state");
            return STAGE_FAILED;
    }
    return STAGE_RUNNING;
}

void LoginStageHud::HudOpened() { m_DebugClient.Print(0, "LoginStageHud::HudOpened."); }

void LoginStageHud::HudClosed() {
    m_DebugClient.Print(0, "LoginStageHud::HudClosed.");
    StopWatchingHud();
    if (Slot()->GetLoginState() == LOGIN_STATE_NETWORK) {
        m_DebugClient.Print(0, "LoginStageHud::HudClosed.  User logged into network.");
        m_iState = kSignedIn;
    } else {
        m_DebugClient.Print(0, "LoginStageHud::HudClosed, and user isn't connected to network.  Failure.");
        Observer()->UserLocalLoginFailure(LOGIN_FAILURE_INVALID_STATE, SlotIndex());
        m_iState = kFailure;
    }
}

// ---- Lobby start-up -------------------------------------------------------

LoginStageLobbyStartup::LoginStageLobbyStartup(LoginStrategy* strategy)
    : LoginStageLobbyAbstract(strategy, LOGINSTAGE_LOBBYSTARTUP, "LoginStageLobbyStartup") {}

int32_t LoginStageLobbyStartup::Process() {
    if (m_iState == 1) return ProcessLobby();
    if (m_iState != 0) {
        QUIB_FAIL("false", "LoginStageLobbyStartup: Unknown state.");
        return STAGE_RUNNING;
    }
    m_DebugClient.Print(0, "LoginStageLobbyStartup::Process: Handling lobby connected tasks");
    Observer()->UserLocalConnectingToLobby();
    // A restarted login replaces its lobby login: the old one goes first.
    Info().DestroyLobbyLogin();
    // A name or password the game gave longer than its buffer was kept
    // empty: the player reads why, and no server is asked.
    if (TheFacade()->IsUserNameRefused() || TheFacade()->IsPasswordRefused()) {
        m_DebugClient.Print(0, "LoginStageLobbyStartup: the game's %s does not fit its buffer; not signing in.",
                            TheFacade()->IsUserNameRefused() ? "user name" : "password");
        Info().RaiseOwnAlert(TheFacade()->IsUserNameRefused() ? &LoginStrategyInfo::kUserNameTooLong
                                                              : &LoginStrategyInfo::kPasswordTooLong);
        return STAGE_COMPLETE;
    }
    PellMemGroupEnter(PELL_FOURCC('m', 'p', 'e', 'r'));
    LobbyLoginRefT* login = LobbyLoginCreate(TheFacade()->GetLobbyApi(), LoginStrategyInfo::GetAlertTable());
    PellMemGroupLeave();
    Info().SetLobbyLogin(login);
    if (!QUIB_CHECK_AS(login != NULL, "m_pLobbyLogin != NULL", "LoginStageLobbyStartup: LobbyLoginCreate failed"))
        return STAGE_FAILED;
    LobbyLoginSetContextCB(login, LOBBYLOGIN_CONTEXT_CONNECT, nullptr, nullptr);
    Info().SetCurrentContext(LobbyLoginGetContext(login));
    m_DebugClient.Print(0, "LoginStageLobbyStartup: Kicking off the login process.");
    char address[LoginStrategyInfo::kServerAddressSize];
    Info().GetServerAddress(address, sizeof address);
    const CoreGameParametersClient& client = TheFacade()->GetCoreGameParameters()->m_Client;
    DictionaryConcrete parameters(512, LoginMemoryStrategy());
    // Without the server's address the lobby login would wait for good.
    if (parameters.GetCapacity() == 0) return STAGE_FAILED;
    parameters.SetString("NAME", address);
    parameters.SetInteger("PORT", static_cast<int32_t>(client.m_uLoginParametersServerPort));
    parameters.SetInteger("TIME", static_cast<int32_t>(client.m_uLoginParametersTransactionTimeout));
    Submit(parameters.GetData());
    m_iState = 1;
    return STAGE_RUNNING;
}

// ---- Credentials ----------------------------------------------------------

LoginStageLobbyLogin::LoginStageLobbyLogin(LoginStrategy* strategy)
    : LoginStageLobbyAbstract(strategy, LOGINSTAGE_LOBBYLOGIN, "LoginStageLobbyLogin") {}

LoginStageLobbyLogin::~LoginStageLobbyLogin() {
    NewsFileCollection* files = TheFacade() != nullptr ? TheFacade()->GetConfigFileCollection() : nullptr;
    if (m_iState >= 1 && files != nullptr && !files->AreAllDownloaded()) files->CancelDownloads();
}

int32_t LoginStageLobbyLogin::Process() {
    FacadeConcrete* facade = TheFacade();
    switch (m_iState) {
        case 0: {
            m_DebugClient.Print(0, "LoginStageLobbyLogin: Starting initial login");
            const char* configuration = LobbyApiInfo(facade->GetLobbyApi(), PELL_FOURCC('c', 'o', 'n', 'f'));
            MemoryStrategy* persistent = GetPersistentMemoryStrategy();
            DictionaryConcrete* client = DictionaryConcrete::CreateFromText(
                static_cast<uint32_t>(strlen(configuration != nullptr ? configuration : "")) + 1,
                configuration != nullptr ? configuration : "", persistent);
            if (auto* collection = static_cast<DictionaryCollection*>(facade->GetDictionaryCollection()))
                collection->SetDictionary(PELL_FOURCC('c', 'l', 'n', 't'), client);
            if (NewsFileCollection* files = facade->GetConfigFileCollection()) files->StartDownloads(persistent);
            m_iState = 1;
            return STAGE_RUNNING;
        }
        case 1: {
            NewsFileCollection* files = facade->GetConfigFileCollection();
            if (files != nullptr && !files->AreAllDownloaded()) {
                m_DebugClient.Print(0, "LoginStageLobbyLogin: Waiting for news file downloads to complete.");
                // A link lost meanwhile ends the wait in its alert.
                return ProcessLobby();
            }
            RefPtr<Dictionary> parameters = Info().GetParametersForLoginContext(SlotIndex());
            m_DebugClient.Print(0, "LoginStageLobbyLogin: Initiating login request");
            Submit(parameters != nullptr ? parameters->GetData() : "");
            // The text holds the password: it does not outlive the submission.
            // A dictionary without storage answers a shared empty text, which
            // is left alone.
            if (parameters != nullptr && parameters->GetSize() > 1)
                MemClear(const_cast<char*>(parameters->GetData()), parameters->GetSize());
            m_iState = 2;
            return STAGE_RUNNING;
        }
        case 2: return ProcessLobby();
        default:
            QUIB_FAIL("false", "LoginStageLobbyLogin: Unknown login state.");
            return STAGE_FAILED;
    }
}

// ---- Alerts ---------------------------------------------------------------

LoginStageLobbyAlert::LoginStageLobbyAlert(LoginStrategy* strategy)
    : LoginStageLobbyAbstract(strategy, LOGINSTAGE_LOBBYALERT, "LoginStageLobbyAlert") {}

int32_t LoginStageLobbyAlert::Process() {
    switch (m_iState) {
        case kCheck:
            ProcessLobby();
            if (Info().IsAlertPending()) {
                m_DebugClient.Print(1, "LoginStageLobbyAlert::Process: Alert has occurred.");
                m_iState = kShow;
            } else {
                m_DebugClient.Print(1, "LoginStageLobbyAlert::Process: Done processing alerts.");
                m_iState = kDone;
            }
            return STAGE_RUNNING;
        case kShow: {
            RefPtr<Alert> alert = Info().GetAlert(m_pStrategy);
            if (QUIB_CHECK(alert != NULL, kNullObjectMessage)) {
                m_DebugClient.Print(1, "LoginStageLobbyAlert::Process: Alert Occurred \n\t[%s]\n\t[%s]\n\t[%s]\n",
                                    alert->GetHeader()->GetString(), alert->GetBody()->GetString(),
                                    alert->GetFooter()->GetString());
                m_iState = kWaiting;
                Observer()->UserLocalAlert(alert);
            } else {
                m_iState = kWaiting;
            }
            return STAGE_RUNNING;
        }
        case kWaiting: return STAGE_RUNNING;
        case kContinued:
            m_DebugClient.Print(1, "LoginStageLobbyAlert::Process: Setting alert handled, continuing past the alert.");
            Info().ClearAlertFlags();
            m_iState = kCheck;
            return STAGE_RUNNING;
        case kDone: return STAGE_COMPLETE;
        default:
            QUIB_FAIL("false", "LoginStageLobbyAlert: Unknown state.");
            return STAGE_RUNNING;
    }
}

bool LoginStageLobbyAlert::Continue() {
    if (m_iState != kWaiting) return false;
    m_DebugClient.Print(1, "LoginStageLobbyAlert::Continue");
    m_iState = kContinued;
    return true;
}

// ---- Completion -----------------------------------------------------------

LoginStageLobbyComplete::LoginStageLobbyComplete(LoginStrategy* strategy)
    : LoginStageLobbyAbstract(strategy, LOGINSTAGE_LOBBYCOMPLETE, "LoginStageLobbyComplete") {}

int32_t LoginStageLobbyComplete::Process() {
    if (m_iState == 1) {
        m_DebugClient.Print(0, "LoginStageLobbyComplete::Process: Done.");
        return STAGE_COMPLETE;
    }
    if (m_iState != 0) {
        QUIB_FAIL("false", "LoginStageLobbyComplete::Process: Unknown state.");
        return STAGE_FAILED;
    }
    FacadeConcrete* facade = TheFacade();
    m_DebugClient.Print(0, "LoginStageLobbyComplete::Process: Getting lobby server config");
    const LobbyMsgT* response = LobbyLoginGetLastResponse(Info().GetLobbyLogin());
    QUIB_CHECK_AS(response != NULL && response->uKind == PELL_FOURCC('p', 'e', 'r', 's'), "false",
                  "Wrong response used to build server config");
    const char* text = response != nullptr && response->pData != nullptr ? response->pData : "";
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    DictionaryConcrete* configuration =
        DictionaryConcrete::CreateFromText(static_cast<uint32_t>(strlen(text)) + 1, text, persistent);
    facade->SetLobbyConfiguration(configuration);
    facade->UpdateServerGameParameters(facade->GetDictionaryCollection());
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    facade->SetLobbyLoginSlotIndex(static_cast<uint32_t>(SlotIndex()));
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    LogTelemetryEvent(PELL_FOURCC('S', 'E', 'R', 'V'), PELL_FOURCC('V', 'Y', 'L', 'G'), "LoggedIn");
    m_iState = 1;
    return STAGE_COMPLETE;
}

}  // namespace Quib
