// FacadeConcrete: construction, destruction, module getters, credentials and
// the reactions to state changes. The frame step and the disconnect check
// live in facade_process.cpp.
#include "quib/core/facade/facade_concrete.h"

#include "pellnet/lobbyapi.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/netlib/network_library.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/util/safe_memory.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Holds the one facade instance and routes callers to modules owned by the state machine's groups.
// The constructor publishes the instance and its links, Initialize then builds the collector and
// the state machine and enters Disconnected, and the destructor takes these down again. Getters
// look the module up in its group at the time of the call, so what they answer changes with the
// state. The facade also observes its own state machine: StateChanging and StateChanged attach it
// to the Hud, send lobby requests, switch the state memory strategy and drop data tied to a
// connection.
FacadeConcrete* s_pInstance = nullptr;
constexpr uint32_t kRequestTextSize = 256;
constexpr uint32_t kMessageTypes = 0x06010084;

// Without a lobby handle the request is dropped silently, so the state reactions below can send
// without testing for a lobby first. No callback is passed, so the outcome of the request is not
// seen here.
void SendLobbyRequest(uint32_t command, const char* text) {
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiRequestCB(lobby, command, text, nullptr, nullptr);
}

}  // namespace

bool FacadeConcrete::s_bSimulateIspDisconnect = false;

FacadeConcrete* FacadeConcrete::GetInstanceConcrete() { return s_pInstance; }

FacadeConcrete::FacadeConcrete() {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    // Made before the collector exists: the facade takes the first reference.
    m_pDictionaryCollection =
        new (__FILE__, __LINE__, 0, persistent) DictionaryCollection(kDictionaryCollectionSize, persistent);
    // Either collection may come back null when memory is refused; Initialize and the state
    // reactions test for that before using them.
    m_pConfigFileCollection = CreateNewsFileCollection(kConfigFileCount, persistent);
    m_pTickerFileCollection = CreateNewsFileCollection(kTickerFileCount, persistent);
    // Must be set before Initialize runs, since what is built there may look the facade up through
    // GetInstance.
    s_pInstance = this;
    SetQuibAvailable(true);
    SetProcessObservers(&m_ProcessObservers);
    SetCoreGameParameters(&m_CoreGameParameters);
    SetFacadeServices(this);
    // Only a starting value: StateChanged replaces it after state changes, according to
    // GetStateMemoryStrategy.
    SetStateMemoryStrategy(persistent);
}

void FacadeConcrete::Initialize() {
    // Filled before anything else because the state machine below takes its extension count from
    // these parameters. Without a game facade they keep the values they were constructed with, and
    // are still printed and validated.
    if (GameFacade* game = GameFacade::GetInstance()) game->FillGameParameters(m_CoreGameParameters.m_Client);
    m_CoreGameParameters.m_Client.Print();
    m_CoreGameParameters.m_Client.Validate();

    // Has to exist before the state machine is made, because AutoRelease hands the new object to
    // the collector.
    GarbageCollector::Create();

    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    m_pStateMachine = AutoRelease(new (__FILE__, __LINE__, 0, persistent) QuibStateMachine(
        m_CoreGameParameters.m_Client.m_uFacadeParametersMaxExtentionCount));
    // Joined before the first state is entered, so the facade hears the change to Disconnected as
    // well.
    if (m_pStateMachine != nullptr) m_pStateMachine->AddStateObserver(this);

    // Goes through the facade's own SetQuibState, which does nothing when the state machine could
    // not be allocated. CreateFacade notices the refused allocation afterwards and destroys the
    // facade.
    SetQuibState(QUIB_STATE_DISCONNECTED);

    if (m_pConfigFileCollection != nullptr) {
        m_pConfigFileCollection->Register(PELL_FOURCC('c', 'o', 'r', 'e'), "quib_core.cfg");
        m_pConfigFileCollection->Register(PELL_FOURCC('k', 'o', 'v', 'a'), "quib_kernova.cfg");
        m_pConfigFileCollection->Register(PELL_FOURCC('w', 'e', 'b', 'o'), "quib_weboffer.cfg");
    }
    if (m_pTickerFileCollection != nullptr)
        m_pTickerFileCollection->Register(PELL_FOURCC('t', 'i', 'c', 'k'), "quib_ticker.cfg");
}

FacadeConcrete::~FacadeConcrete() {
    // Requests still running (a login, say) end while the modules they use,
    // the lobby above all, are still there.
    if (OperationManagerConcrete* operations = GetOperationManagerConcrete()) operations->CancelAll();
    // The facade stops listening before the last change, so StateChanging and StateChanged do not
    // run on an object that is being destroyed. The cleanup they would have done is therefore not
    // to be relied on here.
    if (m_pStateMachine != nullptr) m_pStateMachine->RemoveStateObserver(this);
    SetQuibState(QUIB_STATE_NONE);
    // The state machine's destructor leaves to None whatever the ignore flag.
    m_pStateMachine = nullptr;
    // Comes after the state machine is let go but before the links below are cleared, so
    // destructors run by the collector can still reach the facade and the game parameters.
    GarbageCollector::Destroy();
    // From here the constructor's links are undone. They point into this object, whose block
    // DestroyFacade gives back right after the destructor, so one left set would dangle.
    s_pInstance = nullptr;
    SetQuibAvailable(false);
    SetProcessObservers(nullptr);
    SetCoreGameParameters(nullptr);
    SetFacadeServices(nullptr);
    SetStateMemoryStrategy(nullptr);
    m_pTickerFileCollection = nullptr;
    m_pConfigFileCollection = nullptr;
    m_pDictionaryCollection = nullptr;
    // SetQuibState may have returned early because of the ignore flag, and then the configuration
    // is still held.
    m_pLobbyConfiguration = nullptr;
    // Wiped while the memory still belongs to the facade, before the block returns to the
    // persistent strategy.
    MemClear(m_strPassword, sizeof m_strPassword);
}

// ---- Module getters ------------------------------------------------------

const GroupModuleSet* FacadeConcrete::FindModuleSet(GroupModuleId id) const {
    // True before Initialize has made the machine and after the destructor has dropped it. The
    // lookup then answers null like a missing group.
    if (m_pStateMachine == nullptr) return nullptr;
    // Ties a module id to the group that owns it. GroupMemberName repeats the same split for its
    // messages, so an id moved to another group must be moved in both switches or the reports name
    // the wrong group.
    switch (id) {
        case GroupModuleId::LoginSlot:
        case GroupModuleId::Hud:
        case GroupModuleId::SilentSigninManager:
            return m_pStateMachine->GetDisconnectedModules() ? &m_pStateMachine->GetDisconnectedModules()->m_Modules
                                                             : nullptr;
        case GroupModuleId::Voip:
        case GroupModuleId::PeerConnectionManager:
        case GroupModuleId::ProductUpdateManager:
            return m_pStateMachine->GetConnectedToIspModules() ? &m_pStateMachine->GetConnectedToIspModules()->m_Modules
                                                               : nullptr;
        case GroupModuleId::LobbySetup:
        case GroupModuleId::LobbySettingStorage:
        case GroupModuleId::StatsManager:
        case GroupModuleId::ResourceManager:
        case GroupModuleId::RoomList:
            return m_pStateMachine->GetUnsuspendingModules() ? &m_pStateMachine->GetUnsuspendingModules()->m_Modules
                                                             : nullptr;
        // Ids not listed above count as Suspended modules. A new id for another group needs its
        // own case, or it would be looked for in the Suspended set and reported missing.
        default:
            return m_pStateMachine->GetSuspendedModules() ? &m_pStateMachine->GetSuspendedModules()->m_Modules
                                                          : nullptr;
    }
}

// Gives the group name for a report even when the group itself does not exist. Voip, for example,
// yields "m_pConnectedToIspModules", matching the set FindModuleSet searches for it.
const char* FacadeConcrete::GroupMemberName(GroupModuleId id) {
    switch (id) {
        case GroupModuleId::LoginSlot:
        case GroupModuleId::Hud:
        case GroupModuleId::SilentSigninManager: return "m_pDisconnectedModules";
        case GroupModuleId::Voip:
        case GroupModuleId::PeerConnectionManager:
        case GroupModuleId::ProductUpdateManager: return "m_pConnectedToIspModules";
        case GroupModuleId::LobbySetup:
        case GroupModuleId::LobbySettingStorage:
        case GroupModuleId::StatsManager:
        case GroupModuleId::ResourceManager:
        case GroupModuleId::RoomList: return "m_pUnsuspendingModules";
        default: return "m_pSuspendedModules";
    }
}

namespace {
void ReportMissing(const char* group, const char* member) {
    QUIB_FAIL("false", "Attempt to use %s from %s while either is NULL.", group, member);
}
}  // namespace

// A missing group and an empty place in an existing group end the same way: one report naming
// both, then null. Callers for whom absence is normal should ask IsGroupModuleAvailable first,
// which does the same lookup without reporting.
Module* FacadeConcrete::GetGroupModule(GroupModuleId id) {
    const GroupModuleSet* set = FindModuleSet(id);
    Module* module = set != nullptr ? set->Get(id) : nullptr;
    if (module == nullptr) ReportMissing(GroupMemberName(id), GetGroupModuleMemberName(id));
    return module;
}

bool FacadeConcrete::IsGroupModuleAvailable(GroupModuleId id) {
    const GroupModuleSet* set = FindModuleSet(id);
    return set != nullptr && set->Get(id) != nullptr;
}

// With no state machine the observer is not kept for later; it has to be added again once the
// machine exists.
void FacadeConcrete::AddStateObserver(QuibStateChangeObserver* observer) {
    if (m_pStateMachine != nullptr) m_pStateMachine->AddStateObserver(observer);
}

void FacadeConcrete::RemoveStateObserver(QuibStateChangeObserver* observer) {
    if (m_pStateMachine != nullptr) m_pStateMachine->RemoveStateObserver(observer);
}

bool FacadeConcrete::IsResourceManagerAvailable() { return IsGroupModuleAvailable(GroupModuleId::ResourceManager); }
bool FacadeConcrete::IsUserManagerAvailable() { return IsGroupModuleAvailable(GroupModuleId::UserManager); }
bool FacadeConcrete::IsInvitationManagerAvailable() {
    return IsGroupModuleAvailable(GroupModuleId::InvitationManager);
}
bool FacadeConcrete::IsLocalUserAvailable() { return IsGroupModuleAvailable(GroupModuleId::UserLocal); }
bool FacadeConcrete::IsTickerAvailable() { return IsGroupModuleAvailable(GroupModuleId::Ticker); }
bool FacadeConcrete::IsLobbyAvailable() { return IsGroupModuleAvailable(GroupModuleId::Lobby); }
bool FacadeConcrete::IsLobbyPersistentAvailable() { return IsGroupModuleAvailable(GroupModuleId::LobbyPersistent); }
// The setting manager is a field of its group and not an entry of the module set, so it is looked
// up directly and not by GroupModuleId. The activity, operation, debug, marketplace, logger and
// text getters work the same way.
bool FacadeConcrete::IsSettingManagerAvailable() {
    UnsuspendingModules* group = m_pStateMachine ? m_pStateMachine->GetUnsuspendingModules() : nullptr;
    return group != nullptr && group->m_pSettingManager != nullptr;
}

SettingManager* FacadeConcrete::GetSettingManager() {
    if (!IsSettingManagerAvailable()) {
        ReportMissing("m_pUnsuspendingModules", "m_pSettingManager");
        return nullptr;
    }
    return m_pStateMachine->GetUnsuspendingModules()->m_pSettingManager;
}
bool FacadeConcrete::IsGameSessionManagerAvailable() {
    return IsGroupModuleAvailable(GroupModuleId::GameSessionManager);
}
bool FacadeConcrete::IsSilentSigninManagerAvailable() {
    return IsGroupModuleAvailable(GroupModuleId::SilentSigninManager);
}

// Answers None without a report when there is no machine, so it can be called at any point of
// start-up and shutdown.
int32_t FacadeConcrete::GetQuibState() {
    return m_pStateMachine != nullptr ? m_pStateMachine->GetQuibState() : QUIB_STATE_NONE;
}

ActivityManager* FacadeConcrete::GetActivityManager() {
    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    if (group == nullptr || group->m_pActivityManager == nullptr) {
        ReportMissing("m_pDisconnectedModules", "m_pActivityManager");
        return nullptr;
    }
    return group->m_pActivityManager;
}

OperationManager* FacadeConcrete::GetOperationManager() {
    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    if (group == nullptr || group->m_pOperationManager == nullptr) {
        ReportMissing("m_pDisconnectedModules", "m_pOperationManager");
        return nullptr;
    }
    return group->m_pOperationManager;
}

bool FacadeConcrete::IsDebugManagerAvailable() {
    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    return group != nullptr && group->m_pDebugManager != nullptr;
}

DebugManager* FacadeConcrete::GetDebugManager() {
    if (!IsDebugManagerAvailable()) {
        ReportMissing("m_pDisconnectedModules", "m_pDebugManager");
        return nullptr;
    }
    return m_pStateMachine->GetDisconnectedModules()->m_pDebugManager;
}

Marketplace* FacadeConcrete::GetMarketplace() {
    ConnectedToIspModules* group = m_pStateMachine ? m_pStateMachine->GetConnectedToIspModules() : nullptr;
    if (group == nullptr || group->m_pMarketplace == nullptr) {
        ReportMissing("m_pConnectedToIspModules", "m_pMarketplace");
        return nullptr;
    }
    return group->m_pMarketplace;
}

Logger* FacadeConcrete::GetLogger() {
    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    if (group == nullptr || group->m_pLogger == nullptr) {
        ReportMissing("m_pDisconnectedModules", "m_pLogger");
        return nullptr;
    }
    return group->m_pLogger;
}

TextFilter* FacadeConcrete::GetTextFilter() {
    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    if (group == nullptr || group->m_pTextFilter == nullptr) {
        ReportMissing("m_pDisconnectedModules", "m_pTextFilter");
        return nullptr;
    }
    return group->m_pTextFilter;
}

TextLocalize* FacadeConcrete::GetTextLocalize() {
    ConnectedToIspModules* group = m_pStateMachine ? m_pStateMachine->GetConnectedToIspModules() : nullptr;
    if (group == nullptr || group->m_pTextLocalize == nullptr) {
        ReportMissing("m_pConnectedToIspModules", "m_pTextLocalize");
        return nullptr;
    }
    return group->m_pTextLocalize;
}

LobbyApiRefT* FacadeConcrete::GetLobbyApi() {
    ConnectedToIspModules* group = m_pStateMachine ? m_pStateMachine->GetConnectedToIspModules() : nullptr;
    if (group == nullptr || group->m_pLobbyApi == nullptr) {
        ReportMissing("m_pConnectedToIspModules", "m_pLobbyApi");
        return nullptr;
    }
    return group->m_pLobbyApi;
}

GameManagerRefT* FacadeConcrete::GetGameManagerApi() {
    SuspendedModules* group = m_pStateMachine ? m_pStateMachine->GetSuspendedModules() : nullptr;
    if (group == nullptr || group->m_pGameManagerApi == nullptr) {
        ReportMissing("m_pSuspendedModules", "m_pGameManagerApi");
        return nullptr;
    }
    return group->m_pGameManagerApi;
}

void FacadeConcrete::Relaunch(int32_t mode, const char* invitation) {
    PrintText("FacadeConcrete::Relaunch [%d][%s]: the game cannot be started again from here.", mode,
              invitation != nullptr ? invitation : "");
}

// Unlike the getters around it, this one stays silent when the group is missing, so null is an
// ordinary answer that callers must expect.
HLBApiRefT* FacadeConcrete::GetBuddyApi() {
    SuspendedModules* group = m_pStateMachine ? m_pStateMachine->GetSuspendedModules() : nullptr;
    return group != nullptr ? group->m_pHLBudApi : nullptr;
}

Module* FacadeConcrete::GetLobby() { return GetGroupModule(GroupModuleId::Lobby); }
Module* FacadeConcrete::GetLobbyPersistent() { return GetGroupModule(GroupModuleId::LobbyPersistent); }
Module* FacadeConcrete::GetUserLocal() { return GetGroupModule(GroupModuleId::UserLocal); }
Module* FacadeConcrete::GetResourceManager() { return GetGroupModule(GroupModuleId::ResourceManager); }
Module* FacadeConcrete::GetPeerConnectionManager() { return GetGroupModule(GroupModuleId::PeerConnectionManager); }
Module* FacadeConcrete::GetStatsManager() { return GetGroupModule(GroupModuleId::StatsManager); }
Module* FacadeConcrete::GetUserManager() { return GetGroupModule(GroupModuleId::UserManager); }
Module* FacadeConcrete::GetChatStreamManager() { return GetGroupModule(GroupModuleId::ChatStreamManager); }
Module* FacadeConcrete::GetGameSessionManager() { return GetGroupModule(GroupModuleId::GameSessionManager); }
Module* FacadeConcrete::GetTicker() { return GetGroupModule(GroupModuleId::Ticker); }
Module* FacadeConcrete::GetGameSetup() { return GetGroupModule(GroupModuleId::GameSetup); }
Module* FacadeConcrete::GetVoip() { return GetGroupModule(GroupModuleId::Voip); }
Module* FacadeConcrete::GetMessenger() { return GetGroupModule(GroupModuleId::Messenger); }
Module* FacadeConcrete::GetInvitationManager() { return GetGroupModule(GroupModuleId::InvitationManager); }
Module* FacadeConcrete::GetSilentSigninManager() { return GetGroupModule(GroupModuleId::SilentSigninManager); }
// The cast relies on the Hud entry of the set holding nothing but a Hud. A missing one is reported
// by GetGroupModule and stays null through the cast.
Hud* FacadeConcrete::GetHud() { return static_cast<Hud*>(GetGroupModule(GroupModuleId::Hud)); }

// An index for which the group has no slot is reported with the same message as a missing group,
// and answers null.
LoginSlot* FacadeConcrete::GetLoginSlot(uint32_t uIndex) {
    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    LoginSlot* slot = group != nullptr ? group->GetLoginSlot(uIndex) : nullptr;
    if (slot == nullptr)
        QUIB_FAIL("false", "Attempt to use %s from %s while either is NULL.", "m_pDisconnectedModules",
                  "m_pLoginSlots->GetElementAt(uIndex)");
    return slot;
}

// Joins two groups: the index is kept in the ConnectedToLobby group, while the slots themselves
// live in the Disconnected group. Both the state and the group are tested, and the group test also
// guards the dereference below.
LoginSlot* FacadeConcrete::GetLobbyLoginSlot() {
    ConnectedToLobbyModules* group = m_pStateMachine ? m_pStateMachine->GetConnectedToLobbyModules() : nullptr;
    if (!QUIB_CHECK_AS(GetQuibState() >= QUIB_STATE_CONNECTED_TO_LOBBY && group != nullptr, "false",
                       "Calling GetLobbyLoginSlot when we aren't connected to the lobby yet."))
        return nullptr;
    return GetLoginSlot(group->m_uLobbyLoginSlotIndex);
}

// The index is stored as given, without a range check; a wrong one shows up only when
// GetLobbyLoginSlot looks it up. It lives in the group, so it must be set again after the group
// has been rebuilt.
void FacadeConcrete::SetLobbyLoginSlotIndex(uint32_t index) {
    ConnectedToLobbyModules* group = m_pStateMachine ? m_pStateMachine->GetConnectedToLobbyModules() : nullptr;
    if (QUIB_CHECK(group != NULL, kNullObjectMessage)) group->m_uLobbyLoginSlotIndex = index;
}

// Picks the lowest-numbered slot that has an invite session id but is not marked invited. With
// slot 0 invited and slot 1 holding an id and not invited, slot 1 is returned. No match, or no
// slots at all, gives null without a report.
LoginSlot* FacadeConcrete::GetFirstAvailableLoginSlot() {
    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    if (group == nullptr || group->m_pLoginSlots == nullptr) return nullptr;
    for (uint32_t i = 0; i < group->m_pLoginSlots->GetNumberOfElements(); ++i) {
        LoginSlot* slot = group->m_pLoginSlots->GetElementAt(i);
        if (slot != nullptr && slot->GetInviteSessionId() != nullptr && !slot->IsInvited()) return slot;
    }
    return nullptr;
}

// ---- Destroy steps of the Suspended group --------------------------------

namespace {
// Takes a null machine too, which lets the destroy steps below do nothing when the machine or its
// Suspended group is already gone. They can thus be called in any state.
SuspendedModules* Suspended(QuibStateMachine* machine) {
    return machine != nullptr ? machine->GetSuspendedModules() : nullptr;
}
}  // namespace

void FacadeConcrete::DestroyGameSessionManager() {
    if (SuspendedModules* group = Suspended(m_pStateMachine)) group->RemoveModule(SuspendedModules::kGameSessionManager);
}
void FacadeConcrete::DestroyInvitationManager() {
    if (SuspendedModules* group = Suspended(m_pStateMachine)) group->RemoveModule(SuspendedModules::kInvitationManager);
}
void FacadeConcrete::DestroyGameSetup() {
    if (SuspendedModules* group = Suspended(m_pStateMachine)) group->RemoveModule(SuspendedModules::kGameSetup);
}
void FacadeConcrete::DestroyTicker() {
    if (SuspendedModules* group = Suspended(m_pStateMachine)) group->RemoveModule(SuspendedModules::kTicker);
}
void FacadeConcrete::DestroyMessenger() {
    if (SuspendedModules* group = Suspended(m_pStateMachine)) group->RemoveModule(SuspendedModules::kMessenger);
}
void FacadeConcrete::DestroyUserManager() {
    if (SuspendedModules* group = Suspended(m_pStateMachine)) group->RemoveModule(SuspendedModules::kUserManager);
}
void FacadeConcrete::DestroyLobby() {
    if (SuspendedModules* group = Suspended(m_pStateMachine)) group->RemoveModule(SuspendedModules::kLobby);
}

// ---- Credentials and server information ----------------------------------

void FacadeConcrete::SetLobbyServerInfo(int32_t port, const char* address, const char* name) {
    m_uLobbyServerPort = port;
    // Null empties the stored text here, whereas null credentials and form values below are
    // reported and leave the old text in place.
    if (address != nullptr)
        StringnCopyTerminated(m_strLobbyServerAddress, address, kLobbyServerAddressSize);
    else
        m_strLobbyServerAddress[0] = '\0';
    if (name != nullptr)
        StringnCopyTerminated(m_strLobbyServerName, name, kLobbyServerNameSize);
    else
        m_strLobbyServerName[0] = '\0';
}

// The four values are handled independently: a null one is reported and keeps its earlier text,
// and the others are still stored. A new name or password recomputes its refused mark, so one that
// fits clears the mark left by one that did not. Persona and locality have no such mark and are
// simply cut to their buffers.
void FacadeConcrete::SetUserNamePasswordPersona(const char* name, const char* password, const char* persona,
                                                const char* locality) {
    // A name or password cut to its buffer would sign in to another account
    // (or never): one that does not fit is kept empty and marked, and the
    // sign-in refuses it in words.
    if (QUIB_CHECK_AS(name != NULL, "strName != NULL", "FacadeConcrete::SetUserNamePasswordPersona: Name is NULL.")) {
        m_bUserNameRefused = !StringFitsWhole(name, kUserNameSize);
        StringnCopyTerminated(m_strUserName, m_bUserNameRefused ? "" : name, kUserNameSize);
    }
    if (QUIB_CHECK_AS(password != NULL, "strPassword != NULL",
                      "FacadeConcrete::SetUserNamePasswordPersona: Password is NULL.")) {
        m_bPasswordRefused = !StringFitsWhole(password, kPasswordSize);
        StringnCopyTerminated(m_strPassword, m_bPasswordRefused ? "" : password, kPasswordSize);
    }
    if (QUIB_CHECK_AS(persona != NULL, "strPersona != NULL",
                      "FacadeConcrete::SetUserNamePasswordPersona: Persona is NULL."))
        StringnCopyTerminated(m_strPersona, persona, kPersonaSize);
    if (QUIB_CHECK_AS(locality != NULL, "strLocality != NULL",
                      "FacadeConcrete::SetUserNamePasswordPersona: Locality is NULL."))
        StringnCopyTerminated(m_strLocality, locality, kLocalitySize);
}

void FacadeConcrete::SetServerFormVerURL(const char* version, const char* url) {
    if (QUIB_CHECK_AS(version != NULL, "strVersion != NULL", "FacadeConcrete::SetServerFormVerURL: version is NULL."))
        StringnCopyTerminated(m_strServerFormVersion, version, kServerFormVersionSize);
    if (QUIB_CHECK_AS(url != NULL, "strURL != NULL", "FacadeConcrete::SetServerFormVerURL: url is NULL."))
        StringnCopyTerminated(m_strServerFormUrl, url, kServerFormUrlSize);
}

// Kept in buffers of its own, so this pair and the one from SetServerFormVerURL do not overwrite
// each other.
void FacadeConcrete::SetServerFormVerURL2(const char* version, const char* url) {
    if (QUIB_CHECK_AS(version != NULL, "strVersion != NULL", "FacadeConcrete::SetServerFormVerURL: version is NULL."))
        StringnCopyTerminated(m_strServerFormVersion2, version, kServerFormVersionSize);
    if (QUIB_CHECK_AS(url != NULL, "strURL != NULL", "FacadeConcrete::SetServerFormVerURL: url is NULL."))
        StringnCopyTerminated(m_strServerFormUrl2, url, kServerFormUrlSize);
}

// The switch is a plain flag and not a counter: two calls in a row report the second, and a single
// EnableDisconnectChecks still turns the checks back on.
void FacadeConcrete::DisableDisconnectChecks() {
    QUIB_CHECK_AS(m_bDisconnectChecksEnabled, "m_bDisconnectChecksEnabled", "Disconnect Checks already disabled");
    m_bDisconnectChecksEnabled = false;
}

void FacadeConcrete::EnableDisconnectChecks() {
    QUIB_CHECK_AS(!m_bDisconnectChecksEnabled, "!m_bDisconnectChecksEnabled", "Disconnect Checks already enabled");
    m_bDisconnectChecksEnabled = true;
}

// ---- State ---------------------------------------------------------------

void FacadeConcrete::SetQuibState(int32_t state) {
    // While changes are ignored the whole request is dropped, not postponed, and the lobby
    // configuration is kept as well.
    if (m_bIgnoreStateChanges || m_pStateMachine == nullptr) return;
    // The configuration belongs to a lobby connection, so it is let go before the machine moves to
    // a state below that.
    if (state < QUIB_STATE_CONNECTED_TO_LOBBY) m_pLobbyConfiguration = nullptr;
    m_pStateMachine->SetQuibState(state);
}

void FacadeConcrete::SetLoginSlotInProgress(LoginSlot* slot) {
    m_pActiveLoginSlot = slot;
    // A null slot ends the login but leaves the locality at its last value, so the parameters keep
    // the locale of the latest slot.
    if (slot != nullptr) m_CoreGameParameters.m_Client.m_pGameParametersLocality = slot->GetLocale();
}

void FacadeConcrete::SetLobbyConfiguration(Dictionary* configuration) { m_pLobbyConfiguration = configuration; }

// Validation follows the read because it has to judge the values that came from the dictionary.
void FacadeConcrete::UpdateServerGameParameters(Dictionary* dictionary) {
    m_CoreGameParameters.m_Server.ReadFromDictionary(dictionary);
    m_CoreGameParameters.m_Server.Validate();
}

const char* FacadeConcrete::GetPersona() {
    // The buffer is shared by all calls and outlives them: the returned pointer stays valid, but
    // its text changes with the next successful call. Without a lobby the result is the last
    // persona read, or an empty string if there was none.
    static char s_strPersona[kPersonaSize];
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (!QUIB_CHECK_AS(lobby != NULL, "pLobbyApi != NULL", "Can't call this function when LobbyApi isn't active yet."))
        return s_strPersona;
    LobbyApiStatus(lobby, PELL_FOURCC('p', 'e', 'r', 's'), s_strPersona, sizeof s_strPersona);
    // Ends the text within the buffer even if the status call filled it to the last byte.
    s_strPersona[kPersonaSize - 1] = '\0';
    return s_strPersona;
}

// The leading :: selects the global function; without it the method would call itself without end.
uint32_t FacadeConcrete::NetTick() { return ::NetTick(); }

Operation* FacadeConcrete::StartLatencyOperation(uint32_t timeoutMs, LatencyObserver* observer) {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    ConnectedToIspModules* lobbyOwner = m_pStateMachine != nullptr ? m_pStateMachine->GetConnectedToIspModules() : nullptr;
    auto* strategy =
        new (__FILE__, __LINE__, 0, persistent) LatencyOperationStrategy(timeoutMs, lobbyOwner, observer);
    // The qualified name selects the free function and not this class's GetOperationManager, which
    // reports a missing manager on its own.
    OperationManager* manager = Quib::GetOperationManager();
    if (!QUIB_CHECK(strategy != NULL && manager != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(strategy);
    return manager->CreateOperation(0, strategy, persistent);
}

// Modules of Suspended persistence use the default strategy and the rest use the persistent one.
// GetMemoryGroupForModule applies the same test, and the two must stay in step so that a module's
// strategy and memory group agree.
MemoryStrategy* FacadeConcrete::GetMemoryStrategyForModule(int32_t persistence) {
    return persistence == MODULE_SUSPENDED ? GetDefaultMemoryStrategy() : GetPersistentMemoryStrategy();
}

uint32_t FacadeConcrete::GetMemoryGroupForModule(int32_t persistence) {
    return persistence == MODULE_SUSPENDED ? kNetMemGroupDefault : kNetMemGroupPersistent;
}

// Only Front End uses the default strategy; other states, including None, get the persistent one.
// The state is read from the machine, so the answer holds until the next change.
MemoryStrategy* FacadeConcrete::GetStateMemoryStrategy() {
    return GetQuibState() == QUIB_STATE_FRONT_END ? GetDefaultMemoryStrategy() : GetPersistentMemoryStrategy();
}

// ---- Observer parts ------------------------------------------------------

void FacadeConcrete::LobbySetupComplete(bool bSuccess) {
    // A failed setup leaves the state as it is. Success can still have no effect if state changes
    // are being ignored.
    if (bSuccess) SetQuibState(m_eLoginTargetState);
}

// Remembers who was signed in as the Hud opens, for HudClosed to compare with. With no watched
// slot the earlier name stays.
void FacadeConcrete::HudOpened() {
    if (m_pHudLoginSlot != nullptr)
        StringnCopyTerminated(m_strHudUserName, m_pHudLoginSlot->GetLoginName(), kHudUserNameSize);
}

// Marks a user change only if the watched slot is still the active one and a name was recorded. If
// "Ann" was recorded and the slot now says "Bob", IsSameUser is false and the mark is set; closing
// with "Ann" still signed in leaves it alone. The mark is not cleared here, but when the Internet
// connection state is entered or left.
void FacadeConcrete::HudClosed() {
    if (m_pHudLoginSlot == nullptr || m_pHudLoginSlot != m_pActiveLoginSlot || m_strHudUserName[0] == '\0') return;
    if (IsSameUser(m_pHudLoginSlot->GetLoginName(), m_strHudUserName)) return;
    m_bUserChanged = true;
}

void FacadeConcrete::WatchLoginSlot(LoginSlot* slot) {
    m_pHudLoginSlot = slot;
    // A slot without a name yet does not erase the recorded one. StateChanged therefore empties
    // the record itself before it starts watching for a new connection.
    if (slot != nullptr && slot->GetLoginName()[0] != '\0')
        StringnCopyTerminated(m_strHudUserName, slot->GetLoginName(), kHudUserNameSize);
}

void FacadeConcrete::StateChanging(int32_t oldState, int32_t newState) {
    // The boundary tests here and in StateChanged look at both states, so a block runs only when
    // its boundary is crossed. A move between two states that are both connected to the ISP skips
    // this one.
    if (newState < QUIB_STATE_CONNECTED_TO_ISP && oldState >= QUIB_STATE_CONNECTED_TO_ISP) {
        // Balances the AddHudObserver in StateChanged; the availability test keeps GetHud from
        // reporting a missing Hud and returning null.
        if (IsGroupModuleAvailable(GroupModuleId::Hud)) GetHud()->RemoveHudObserver(this);
        m_pActiveLoginSlot = nullptr;
        m_pHudLoginSlot = nullptr;
        m_bUserChanged = false;
    }
    // Coming back from Front End, the old slot is dropped first. StateChanged watches the active
    // slot again only if it has a login name, so with an empty name nothing is watched and
    // HudClosed returns early.
    if (newState == QUIB_STATE_CONNECTED_TO_ISP && oldState == QUIB_STATE_FRONT_END) m_pHudLoginSlot = nullptr;
    if (newState >= QUIB_STATE_PASSIVE && oldState < QUIB_STATE_PASSIVE) {
        // Zero-filled so that the first tag is added to an empty string.
        char text[kRequestTextSize] = {};
        TagFieldSetNumber(text, kRequestTextSize, "MESGS", 1);
        TagFieldSetFlags(text, kRequestTextSize, "MESGTYPES", kMessageTypes);
        SendLobbyRequest(PELL_FOURCC('s', 'e', 'l', 'e'), text);
        SendLobbyRequest(PELL_FOURCC('p', 'r', 'i', 'v'), "MODE=on");
    }
    // Extends the subscription only on the way up into Front End; falling back into it from a
    // higher state sends nothing.
    if (newState == QUIB_STATE_FRONT_END && oldState < QUIB_STATE_FRONT_END) {
        char text[kRequestTextSize] = {};
        TagFieldSetNumber(text, kRequestTextSize, "MYGAME", 1);
        TagFieldSetNumber(text, kRequestTextSize, "STATS", 1);
        SendLobbyRequest(PELL_FOURCC('s', 'e', 'l', 'e'), text);
    }
    // Downloads still running are cancelled when the lobby modules are about to be left; the
    // registered files stay in the collection.
    if (newState < QUIB_STATE_UNSUSPENDING && oldState >= QUIB_STATE_UNSUSPENDING && m_pTickerFileCollection != nullptr)
        m_pTickerFileCollection->CancelDownloads();
}

void FacadeConcrete::StateChanged(int32_t oldState, int32_t newState) {
    // Comes first so that allocations made by the rest of this reaction already use the strategy
    // of the new state.
    SetStateMemoryStrategy(GetStateMemoryStrategy());
    if (newState >= QUIB_STATE_CONNECTED_TO_ISP && oldState < QUIB_STATE_CONNECTED_TO_ISP) {
        QUIB_CHECK_AS(m_pActiveLoginSlot != NULL, "m_pActiveLoginSlot != NULL", "No active slot");
        // Slot and name are both reset before watching starts, so a name recorded during an
        // earlier connection cannot later look like a user change.
        m_pHudLoginSlot = nullptr;
        m_strHudUserName[0] = '\0';
        WatchLoginSlot(m_pActiveLoginSlot);
        m_bUserChanged = false;
        if (IsGroupModuleAvailable(GroupModuleId::Hud)) GetHud()->AddHudObserver(this);
    }
    // Unlike the block above, this also runs when the state is reached from above, and it
    // refreshes the recorded name from the active slot.
    if (newState == QUIB_STATE_CONNECTED_TO_ISP) {
        QUIB_CHECK_AS(m_pActiveLoginSlot != NULL, "m_pActiveLoginSlot != NULL", "No active slot");
        if (m_pActiveLoginSlot != nullptr && m_pActiveLoginSlot->GetLoginName()[0] != '\0')
            WatchLoginSlot(m_pActiveLoginSlot);
    }
    // Collected dictionaries do not outlive the lobby connection. The collection object itself
    // stays and is filled again after the next one.
    if (newState < QUIB_STATE_CONNECTED_TO_LOBBY && oldState >= QUIB_STATE_CONNECTED_TO_LOBBY &&
        m_pDictionaryCollection != nullptr)
        m_pDictionaryCollection->Clear();
}

}  // namespace Quib
