// Building and destroying the module groups of the SDK states.
#include "quib/core/facade/module_groups.h"

#include <iterator>

#include "pellnet/netconn.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/facade/quib_state_machine.h"
#include "quib/core/netlib/network_library.h"
#include "quib/core/settings/setting_manager_link.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

constexpr int32_t kLoginTextSize = 256;
constexpr uint32_t kNumberOfLoginSlots = 1;
constexpr int32_t kDebugTextLimit = 128;
constexpr int32_t kPartitionSize = 36;
constexpr int32_t kLobbyKeySize = 65;

FacadeConcrete* TheFacade() { return FacadeConcrete::GetInstanceConcrete(); }

const CoreGameParametersClient& ClientParameters() { return TheFacade()->GetCoreGameParameters()->m_Client; }

// The lobby interface's own diagnostics, printed as they come (without a
// final newline of ours); long texts are cut.
void LobbyDebugCallback(void*, const char* text) {
    if (text == nullptr) return;
    if (!QUIB_CHECK_AS(StringLength(text) <= static_cast<size_t>(kDebugTextLimit), "false", "Message too large")) {
        char cut[kDebugTextLimit + 1];
        StringnCopyTerminated(cut, text, sizeof cut);
        PrintText("%s", cut);
        return;
    }
    PrintText("%s", text);
}

void AddLoginField(char* text, int32_t size, const char* key, const char* value) {
    QUIB_CHECK_AS(TagFieldSetString(text, size, key, value) >= 0, "false", "Tagfield buffer too small.");
}

// LOC: the user's locality as given, or with "NA" a token made of the login
// slot's two language letters (lower case) and the country of "enUS".
void LocaleToken(char token[5]) {
    const char* locality = TheFacade()->GetUserLocality();
    if (StringCompare(locality, "NA") != 0) {
        StringnCopyTerminated(token, locality, 5);
        return;
    }
    StringnCopyTerminated(token, "enUS", 5);
    LoginSlot* slot = TheFacade()->GetLoginSlotInProgress();
    if (!QUIB_CHECK_AS(slot != NULL, "false", "Connected to ISP without a login slot")) return;
    const char* locale = slot->GetLocale();
    for (int i = 0; i < 2 && locale != nullptr && locale[i] != '\0'; ++i)
        token[i] = (locale[i] >= 'A' && locale[i] <= 'Z') ? static_cast<char>(locale[i] - 'A' + 'a') : locale[i];
}

}  // namespace

void BuildLobbyLoginText(char* text, int32_t size) {
    const CoreGameParametersClient& client = ClientParameters();
    char locale[5];
    LocaleToken(locale);
    text[0] = '\0';
    AddLoginField(text, size, "VERS", client.m_pLobbyParametersVersionCode);
    AddLoginField(text, size, "SKU", "Windows");
    AddLoginField(text, size, "SLUS", client.m_pGameParametersProductSLUS);
    AddLoginField(text, size, "MID", NetConnMAC());
    AddLoginField(text, size, "LOC", locale);
}

void ReleaseHeldMember(RefPtr<Base>& member, const char* name) {
    if (member != nullptr)
        QUIB_CHECK_AS(member->GetReferenceCount() == 1, "pModule->GetReferenceCount() == 1",
                      "Someone else has a reference to %s.", name);
    member = nullptr;
}

void GroupModuleSet::Create(GroupModuleId id, MemoryStrategy* strategy, uint32_t index) {
    RefPtr<Module>& slot = m_apModules[static_cast<uint32_t>(id)];
    const GroupModuleFactory& factory = GetGroupModuleFactory(id);
    if (slot != nullptr || factory.create == nullptr) return;
    slot = factory.create(strategy, index);
    if (slot != nullptr && factory.start != nullptr) factory.start(slot);
}

void GroupModuleSet::Release(GroupModuleId id) {
    RefPtr<Module>& slot = m_apModules[static_cast<uint32_t>(id)];
    if (slot == nullptr) return;
    const GroupModuleFactory& factory = GetGroupModuleFactory(id);
    if (factory.stop != nullptr) factory.stop(slot);
    ReleaseGroupMember(slot, GetGroupModuleMemberName(id));
}

GroupModuleSet::~GroupModuleSet() {
    // Groups release their modules in their own order; whatever is left
    // goes last to first.
    for (uint32_t i = kGroupModuleCount; i-- > 0;) Release(static_cast<GroupModuleId>(i));
}

// ---- Disconnected --------------------------------------------------------

void DisconnectedModules::Build() {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    NetworkMemoryGroup group(kNetMemGroupPersistent);

    NetConnStartup(ClientParameters().m_strStartupString);
    m_bNetworkStarted = true;
    NetConnConnect(nullptr, 0);

    m_pDebugManager = AutoRelease(new (__FILE__, __LINE__, 0, persistent) DebugManagerConcrete());
    SetDebugManager(m_pDebugManager);
    SetDebugManagerLog(LogThroughDebugManager);
    m_pActivityManager = AutoRelease(new (__FILE__, __LINE__, 0, persistent) ActivityManager());
    SetNetworkActivityListener(m_pActivityManager);
    m_pOperationManager = AutoRelease(new (__FILE__, __LINE__, 0, persistent) OperationManagerConcrete());
    SetOperationManager(m_pOperationManager);

    m_pLoginSlots = AutoRelease(new (__FILE__, __LINE__, 0, persistent) List<LoginSlot>(kNumberOfLoginSlots, persistent));
    if (m_pLoginSlots != nullptr && GetGroupModuleFactory(GroupModuleId::LoginSlot).create != nullptr) {
        for (uint32_t i = 0; i < kNumberOfLoginSlots; ++i) {
            Module* slot = GetGroupModuleFactory(GroupModuleId::LoginSlot).create(persistent, i);
            if (slot != nullptr) m_pLoginSlots->AddElement(static_cast<LoginSlot*>(slot));
        }
    }

    m_Modules.Create(GroupModuleId::Hud, persistent);
    m_pLogger = AutoRelease(new (__FILE__, __LINE__, 0, persistent) LoggerConcrete());
    m_pTextFilter = AutoRelease(new (__FILE__, __LINE__, 0, persistent) TextFilterConcrete());
    m_Modules.Create(GroupModuleId::SilentSigninManager, persistent);
}

LoginSlot* DisconnectedModules::GetLoginSlot(uint32_t index) const {
    if (m_pLoginSlots == nullptr || index >= m_pLoginSlots->GetNumberOfElements()) return nullptr;
    return m_pLoginSlots->GetElementAt(index);
}

DisconnectedModules::~DisconnectedModules() {
    ReleaseGroupMember(m_pTextFilter, "m_pTextFilter");
    ReleaseGroupMember(m_pLogger, "m_pLogger");
    m_Modules.Release(GroupModuleId::Hud);
    ReleaseGroupMember(m_pLoginSlots, "m_pLoginSlots");
    SetOperationManager(nullptr);
    ReleaseGroupMember(m_pOperationManager, "m_pOperationManager");
    SetNetworkActivityListener(nullptr);
    ReleaseGroupMember(m_pActivityManager, "m_pActivityManager");
    SetDebugManagerLog(nullptr);
    SetDebugManager(nullptr);
    ReleaseGroupMember(m_pDebugManager, "m_pDebugManager");
    if (m_bNetworkStarted) {
        NetConnDisconnect();
        NetConnShutdown(0);
    }
    m_Modules.Release(GroupModuleId::SilentSigninManager);
}

// ---- Connected to ISP ----------------------------------------------------

void ConnectedToIspModules::Build() {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    {
        NetworkMemoryGroup group(kNetMemGroupPersistent);
        char text[kLoginTextSize];
        BuildLobbyLoginText(text, kLoginTextSize);
        m_pLobbyApi = LobbyApiCreate(text, nullptr, LobbyDebugCallback, nullptr);
        QUIB_CHECK_AS(m_pLobbyApi != NULL, "false", "The LobbyApi creation failed.");
        SetLobbyHandle(m_pLobbyApi);
        m_Modules.Create(GroupModuleId::Voip, persistent);
        m_Modules.Create(GroupModuleId::PeerConnectionManager, persistent);
    }
    m_pMarketplace = AutoRelease(new (__FILE__, __LINE__, 0, persistent) MarketplaceNull());
    m_pTextLocalize = AutoRelease(new (__FILE__, __LINE__, 0, persistent) TextLocalizeConcrete());
    m_Modules.Create(GroupModuleId::ProductUpdateManager, persistent);
}

ConnectedToIspModules::~ConnectedToIspModules() {
    m_Modules.Release(GroupModuleId::ProductUpdateManager);
    ReleaseGroupMember(m_pTextLocalize, "m_pTextLocalize");
    ReleaseGroupMember(m_pMarketplace, "m_pMarketplace");
    m_Modules.Release(GroupModuleId::PeerConnectionManager);
    m_Modules.Release(GroupModuleId::Voip);
    SetLobbyHandle(nullptr);
    if (QUIB_CHECK_AS(m_pLobbyApi != NULL, "false", "LobbyApi wasn't created?")) LobbyApiDestroy(m_pLobbyApi);
    m_pLobbyApi = nullptr;
}

// ---- Connected to Lobby --------------------------------------------------

void ConnectedToLobbyModules::Build() {
    NetworkMemoryGroup group(kNetMemGroupPersistent);
    m_uLobbyLoginSlotIndex = kNoLoginSlot;
}

ConnectedToLobbyModules::~ConnectedToLobbyModules() {
    const GroupModuleFactory& factory = GetGroupModuleFactory(GroupModuleId::PeerConnectionManager);
    QuibStateMachine* machine = TheFacade() != nullptr ? TheFacade()->GetStateMachine() : nullptr;
    ConnectedToIspModules* isp = machine != nullptr ? machine->GetConnectedToIspModules() : nullptr;
    Module* peers = isp != nullptr ? isp->m_Modules.Get(GroupModuleId::PeerConnectionManager) : nullptr;
    if (peers != nullptr && factory.disconnectPeers != nullptr) factory.disconnectPeers(peers, 0);
}

// ---- Suspended -----------------------------------------------------------

namespace {

constexpr GroupModuleId kLobbyModuleIds[SuspendedModules::kLobbyModuleCount] = {
    GroupModuleId::Lobby,  GroupModuleId::UserManager,        GroupModuleId::Messenger,
    GroupModuleId::Ticker, GroupModuleId::GameSessionManager, GroupModuleId::GameSetup,
    GroupModuleId::InvitationManager,
};

LobbyApiRefT* LobbyHandle() { return GetLobbyHandle(); }

}  // namespace

int32_t SuspendedModules::Persistence(LobbyModule module) {
    const CoreGameParametersClient& client = ClientParameters();
    switch (module) {
        case kLobby: return client.m_eModulePersistenceLobby;
        case kUserManager: return client.m_eModulePersistenceUserManager;
        case kMessenger: return client.m_eModulePersistenceMessenger;
        case kTicker: return client.m_eModulePersistenceTicker;
        case kGameSessionManager: return client.m_eModulePersistenceGameSessionManager;
        case kGameSetup: return client.m_eModulePersistenceGameSetup;
        case kInvitationManager: return client.m_eModulePersistenceInvitationManager;
        default: return MODULE_PERSISTENT;
    }
}

void SuspendedModules::Build() {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    NetworkMemoryGroup group(kNetMemGroupPersistent);
    LobbyApiRefT* lobby = LobbyHandle();
    char partition[kPartitionSize] = {};
    if (lobby != nullptr) LobbyApiStatus(lobby, PELL_FOURCC('p', 'a', 'r', 't'), partition, sizeof partition);
    m_pHLBudApi = lobby != nullptr ? HLBApiCreate(lobby) : nullptr;
    QUIB_CHECK_AS(m_pHLBudApi != NULL, "m_pHLBudApi != NULL", "PellSDK HLBApi not created successfully.");

    m_Modules.Create(GroupModuleId::LobbyPersistent, persistent);
    m_Modules.Create(GroupModuleId::UserLocal, persistent);

    Dictionary* configuration = TheFacade()->GetLobbyConfiguration();
    char key[kLobbyKeySize] = {};
    int32_t last = 0;
    if (configuration != nullptr) {
        configuration->GetString("LKEY", "", key, sizeof key);
        last = configuration->GetInteger("LAST", 0);
    }
    const GroupModuleFactory& userLocal = GetGroupModuleFactory(GroupModuleId::UserLocal);
    if (Module* user = m_Modules.Get(GroupModuleId::UserLocal); user != nullptr && userLocal.setLobbyKey != nullptr)
        userLocal.setLobbyKey(user, key, last);

    if (lobby != nullptr) {
        m_pGameManagerApi = GameManagerCreate(lobby);
        if (m_pGameManagerApi != nullptr) {
            // Online for the local user: the lobby login slot's name.
            LoginSlot* slot = TheFacade()->GetLobbyLoginSlot();
            if (slot != nullptr && slot->GetLoginName()[0] != '\0') GameManagerOnline(m_pGameManagerApi, slot->GetLoginName());
            GameManagerControl(m_pGameManagerApi, PELL_FOURCC('g', 's', 'v', '2'), 1, 0, nullptr);
        }
    }
}

void SuspendedModules::CreateModule(LobbyModule module) {
    if (module >= kLobbyModuleCount) return;
    const GroupModuleId id = kLobbyModuleIds[module];
    if (m_Modules.Get(id) != nullptr) return;
    MemoryStrategy* strategy = TheFacade()->GetMemoryStrategyForModule(Persistence(module));
    if (module == kLobby && LobbyHandle() != nullptr) LobbyApiResume(LobbyHandle());
    if (module == kMessenger && m_pHLBudApi != nullptr) {
        NetworkMemoryGroup group(kNetMemGroupPersistent);
        HLBApiResume(m_pHLBudApi);
    }
    if (module == kGameSetup) m_Modules.Create(GroupModuleId::ChatStreamManager, strategy);
    m_Modules.Create(id, strategy);
    if (module == kTicker) CreateLobbyGlue();
}

void SuspendedModules::CreateLobbyGlue() {
    Module* ticker = m_Modules.Get(GroupModuleId::Ticker);
    const GroupModuleFactory& factory = GetGroupModuleFactory(GroupModuleId::Ticker);
    auto* handle = ticker != nullptr && factory.networkHandle != nullptr
                       ? static_cast<TickerApiRefT*>(factory.networkHandle(ticker))
                       : nullptr;
    if (LobbyHandle() == nullptr || m_pHLBudApi == nullptr || handle == nullptr) return;
    m_pLobbyGlue = LobbyGlueCreate(LobbyHandle(), m_pHLBudApi, handle);
    if (m_pLobbyGlue != nullptr) LobbyGlueSetLocalization(m_pLobbyGlue, factory.buddyStatusText);
}

void SuspendedModules::RemoveModule(LobbyModule module) {
    if (module >= kLobbyModuleCount) return;
    if (module == kTicker && m_pLobbyGlue != nullptr) {
        LobbyGlueDestroy(m_pLobbyGlue);
        m_pLobbyGlue = nullptr;
    }
    if (module == kMessenger && m_pHLBudApi != nullptr) HLBApiSuspend(m_pHLBudApi);
    m_Modules.Release(kLobbyModuleIds[module]);
    if (module == kGameSetup) m_Modules.Release(GroupModuleId::ChatStreamManager);
    if (module == kLobby && LobbyHandle() != nullptr) LobbyApiSuspend(LobbyHandle());
}

void SuspendedModules::CreatePersistentModules() {
    NetworkMemoryGroup group(kNetMemGroupPersistent);
    for (uint32_t m = 0; m < kLobbyModuleCount; ++m)
        if (Persistence(static_cast<LobbyModule>(m)) == MODULE_PERSISTENT) CreateModule(static_cast<LobbyModule>(m));
}

namespace {
constexpr SuspendedModules::LobbyModule kSuspendedOrder[] = {
    SuspendedModules::kLobby, SuspendedModules::kUserManager, SuspendedModules::kTicker,
    SuspendedModules::kGameSessionManager, SuspendedModules::kInvitationManager};
constexpr SuspendedModules::LobbyModule kFrontEndOrder[] = {SuspendedModules::kMessenger,
                                                             SuspendedModules::kGameSetup};
constexpr SuspendedModules::LobbyModule kPersistentRemovalOrder[] = {
    SuspendedModules::kGameSetup, SuspendedModules::kGameSessionManager, SuspendedModules::kInvitationManager,
    SuspendedModules::kTicker,    SuspendedModules::kMessenger,          SuspendedModules::kUserManager,
    SuspendedModules::kLobby};
}  // namespace

void SuspendedModules::CreateSuspendedModules() {
    NetworkMemoryGroup group(kNetMemGroupDefault);
    for (LobbyModule m : kSuspendedOrder)
        if (Persistence(m) == MODULE_SUSPENDED) CreateModule(m);
}

void SuspendedModules::RemoveSuspendedModules() {
    for (size_t i = std::size(kSuspendedOrder); i-- > 0;)
        if (Persistence(kSuspendedOrder[i]) == MODULE_SUSPENDED) RemoveModule(kSuspendedOrder[i]);
}

void SuspendedModules::CreateFrontEndModules() {
    NetworkMemoryGroup group(kNetMemGroupDefault);
    for (LobbyModule m : kFrontEndOrder)
        if (Persistence(m) == MODULE_SUSPENDED) CreateModule(m);
}

void SuspendedModules::RemoveFrontEndModules() {
    for (size_t i = std::size(kFrontEndOrder); i-- > 0;)
        if (Persistence(kFrontEndOrder[i]) == MODULE_SUSPENDED) RemoveModule(kFrontEndOrder[i]);
}

SuspendedModules::~SuspendedModules() {
    for (LobbyModule m : kPersistentRemovalOrder)
        if (Persistence(m) == MODULE_PERSISTENT) RemoveModule(m);
    m_Modules.Release(GroupModuleId::UserLocal);
    m_Modules.Release(GroupModuleId::LobbyPersistent);
    if (m_pGameManagerApi != nullptr) GameManagerDestroy(m_pGameManagerApi);
    m_pGameManagerApi = nullptr;
    if (m_pHLBudApi != nullptr) HLBApiDestroy(m_pHLBudApi);
    m_pHLBudApi = nullptr;
}

// ---- Unsuspending --------------------------------------------------------

void UnsuspendingModules::Build() {
    MemoryStrategy* strategy = GetDefaultMemoryStrategy();
    NetworkMemoryGroup group(kNetMemGroupDefault);
    m_Modules.Create(GroupModuleId::LobbySetup, strategy);
    if (auto* setup = static_cast<LobbySetup*>(m_Modules.Get(GroupModuleId::LobbySetup)))
        setup->AddLobbySetupObserver(TheFacade()->AsLobbySetupObserver());
    m_Modules.Create(GroupModuleId::LobbySettingStorage, strategy);
    auto* storage = static_cast<LobbySettingStorage*>(m_Modules.Get(GroupModuleId::LobbySettingStorage));
    m_pSettingManager = AutoRelease(new (__FILE__, __LINE__, 0, strategy) SettingManagerConcrete(storage));
    if (m_pSettingManager != nullptr) {
        SetSettingManagerInstance(m_pSettingManager);
        if (auto* setup = static_cast<LobbySetup*>(m_Modules.Get(GroupModuleId::LobbySetup))) {
            setup->RegisterLobbySetupStrategy(m_pSettingManager->GetStorageParticipant());
            setup->RegisterLobbySetupStrategy(m_pSettingManager->GetQuickMessageParticipant());
        }
        m_pSettingManager->CreateDefaultSettings();
    }
    m_Modules.Create(GroupModuleId::StatsManager, strategy);
    m_Modules.Create(GroupModuleId::ResourceManager, strategy);
    m_Modules.Create(GroupModuleId::RoomList, strategy);
}

UnsuspendingModules::~UnsuspendingModules() {
    m_Modules.Release(GroupModuleId::RoomList);
    m_Modules.Release(GroupModuleId::ResourceManager);
    m_Modules.Release(GroupModuleId::StatsManager);
    if (m_pSettingManager != nullptr) {
        m_pSettingManager->DestroyDefaultSettings();
        SetSettingManagerInstance(nullptr);
    }
    ReleaseGroupMember(m_pSettingManager, "m_pSettingManager");
    m_Modules.Release(GroupModuleId::LobbySettingStorage);
    if (auto* setup = static_cast<LobbySetup*>(m_Modules.Get(GroupModuleId::LobbySetup)))
        setup->RemoveLobbySetupObserver(TheFacade()->AsLobbySetupObserver());
    m_Modules.Release(GroupModuleId::LobbySetup);
}

// ---- Front End -----------------------------------------------------------

void FrontEndModules::Build() {
    NetworkMemoryGroup group(kNetMemGroupDefault);
    m_pDashBoardUtil = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) DashBoardUtilNull());
}

FrontEndModules::~FrontEndModules() { ReleaseGroupMember(m_pDashBoardUtil, "m_pDashBoardUtil"); }

}  // namespace Quib
