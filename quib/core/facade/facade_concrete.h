// FacadeConcrete: the facade of this platform. It owns the state machine,
// the garbage collector's life, the core game parameters, the dictionary
// collection of the server configuration files and the two file
// collections, keeps the user's credentials, and watches for the loss of the
// network connection or the lobby login every frame.
//
// Credentials stay in memory only: no diagnostic of the facade prints the
// password, and it is wiped when the facade goes.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/facade/latency_operation.h"
#include "quib/core/facade/news_file_collection.h"
#include "quib/core/facade/quib_state_machine.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/state/facade_services.h"

namespace Quib {

class MemoryStrategy;

class FacadeConcrete final : public Facade,
                             public LobbySetupObserver,
                             public HudObserver,
                             public QuibStateChangeObserver,
                             public FacadeServices {
  public:
    static constexpr uint32_t kUserNameSize = 20;
    static constexpr uint32_t kPasswordSize = 20;
#if ZQ_ZARN_RELEASE_REVISION
    static constexpr uint32_t kPersonaSize = 20;
    static constexpr uint32_t kLocalitySize = 36;
#else
    static constexpr uint32_t kPersonaSize = 16;
    static constexpr uint32_t kLocalitySize = 16;
#endif
    static constexpr uint32_t kServerFormVersionSize = 32;
    static constexpr uint32_t kServerFormUrlSize = 256;
    static constexpr uint32_t kLobbyServerAddressSize = 33;
    static constexpr uint32_t kLobbyServerNameSize = 17;
    static constexpr uint32_t kHudUserNameSize = 13;
    static constexpr uint32_t kDictionaryCollectionSize = 12;
    static constexpr uint32_t kConfigFileCount = 4;
    static constexpr uint32_t kTickerFileCount = 8;

    // Set by the host's developer menu: the next Process restarts the
    // network connection module.
    static bool s_bSimulateIspDisconnect;

    static FacadeConcrete* GetInstanceConcrete();

    FacadeConcrete();
    ~FacadeConcrete() override;

    // The construction steps after the instance is set.
    void Initialize();

    // Facade
    void AddStateObserver(QuibStateChangeObserver* observer) override;
    void RemoveStateObserver(QuibStateChangeObserver* observer) override;
    bool IsResourceManagerAvailable() override;
    bool IsUserManagerAvailable() override;
    bool IsInvitationManagerAvailable() override;
    bool IsLocalUserAvailable() override;
    bool IsTickerAvailable() override;
    bool IsLobbyAvailable() override;
    bool IsLobbyPersistentAvailable() override;
    bool IsSettingManagerAvailable() override;
    bool IsGameSessionManagerAvailable() override;
    bool IsSilentSigninManagerAvailable() override;
    int32_t GetQuibState() override;
    int32_t Process() override;
    ActivityManager* GetActivityManager() override;
    Module* GetLobby() override;
    Module* GetLobbyPersistent() override;
    Dictionary* GetDictionaryCollection() override { return m_pDictionaryCollection; }
    Logger* GetLogger() override;
    LoginSlot* GetLoginSlotInProgress() override { return m_pActiveLoginSlot; }
    LoginSlot* GetLobbyLoginSlot() override;
    LoginSlot* GetLoginSlot(uint32_t uIndex) override;
    Module* GetUserLocal() override;
    Module* GetResourceManager() override;
    Module* GetPeerConnectionManager() override;
    Module* GetStatsManager() override;
    SettingManager* GetSettingManager() override;
    Module* GetUserManager() override;
    Module* GetChatStreamManager() override;
    Module* GetGameSessionManager() override;
    OperationManager* GetOperationManager() override;
    Module* GetTicker() override;
    Module* GetGameSetup() override;
    Module* GetVoip() override;
    Module* GetMessenger() override;
    Marketplace* GetMarketplace() override;
    TextFilter* GetTextFilter() override;
    TextLocalize* GetTextLocalize() override;
    Module* GetInvitationManager() override;
    Module* GetSilentSigninManager() override;
    LobbyApiRefT* GetLobbyApi() override;
    GameManagerRefT* GetGameManagerApi() override;
    // The Suspended group's buddy interface, or null below Suspended.
    HLBApiRefT* GetBuddyApi();
    CoreGameParameters* GetCoreGameParameters() override { return &m_CoreGameParameters; }
    Hud* GetHud() override;
    DebugManager* GetDebugManager() override;
    void Suspend() override;
    int32_t Unsuspend(UnsuspendObserver* observer) override;
    bool IsSuspended() override { return GetQuibState() == QUIB_STATE_SUSPENDED; }
    void DestroyGameSessionManager() override;
    void DestroyInvitationManager() override;
    void DestroyGameSetup() override;
    void DestroyTicker() override;
    void DestroyMessenger() override;
    void DestroyUserManager() override;
    void DestroyLobby() override;
    bool IsConnectedToIsp() override { return GetQuibState() >= QUIB_STATE_CONNECTED_TO_ISP; }
    bool IsConnectedToLobby() override { return GetQuibState() >= QUIB_STATE_CONNECTED_TO_LOBBY; }
    void SetLobbyServerInfo(int32_t port, const char* address, const char* name) override;
    bool HasLobbyServerInfo() override { return m_strLobbyServerAddress[0] != '\0'; }
    const char* GetLobbyServerAddress() const { return m_strLobbyServerAddress; }
    bool IsLoginInProgress() override { return m_bLoginInProgress; }
    void Relaunch(int32_t mode, const char* invitation) override;
    NewsFileCollection* GetConfigFileCollection() override { return m_pConfigFileCollection; }
    NewsFileCollection* GetTickerFileCollection() override { return m_pTickerFileCollection; }
    LoginSlot* GetFirstAvailableLoginSlot() override;
    void SetUserNamePasswordPersona(const char* name, const char* password, const char* persona,
                                    const char* locality) override;
    void SetServerFormVerURL(const char* version, const char* url) override;
    void SetServerFormVerURL2(const char* version, const char* url) override;
    const char* GetUserName() override { return m_strUserName; }
    const char* GetUserPassword() override { return m_strPassword; }
    const char* GetUserPersona() override { return m_strPersona; }
    // Whether the game's user name or password did not fit its buffer (the
    // name or password then reads empty).
    bool IsUserNameRefused() const { return m_bUserNameRefused; }
    bool IsPasswordRefused() const { return m_bPasswordRefused; }
    const char* GetServerFormVersion() override { return m_strServerFormVersion; }
    const char* GetServerFormURL() override { return m_strServerFormUrl; }
    void SetIgnoreStateChanges(bool ignore) override { m_bIgnoreStateChanges = ignore; }
    bool GetIgnoreStateChanges() override { return m_bIgnoreStateChanges; }

    void DisableDisconnectChecks();
    void EnableDisconnectChecks();
    bool IsDebugManagerAvailable();
    const char* GetUserLocality() { return m_strLocality; }
    const char* GetServerFormVersion2() { return m_strServerFormVersion2; }
    const char* GetServerFormURL2() { return m_strServerFormUrl2; }

    // Honours the ignore flag; drops the lobby configuration below Connected
    // to Lobby.
    void SetQuibState(int32_t state);
    void SetLoginSlotInProgress(LoginSlot* slot);
    void SetLobbyLoginSlotIndex(uint32_t index);
    void SetLoginInProgress(bool inProgress) { m_bLoginInProgress = inProgress; }
    void SetLoginTargetState(int32_t state) { m_eLoginTargetState = state; }
    void SetLobbyConfiguration(Dictionary* configuration);
    Dictionary* GetLobbyConfiguration() { return m_pLobbyConfiguration; }
    void UpdateServerGameParameters(Dictionary* dictionary);
    // The persona the lobby reports; a static buffer.
    const char* GetPersona();
    uint32_t NetTick();
    // A latency measurement to the lobby server as an operation.
    Operation* StartLatencyOperation(uint32_t timeoutMs, LatencyObserver* observer);
    QuibStateMachine* GetStateMachine() { return m_pStateMachine; }

    // The default strategy for MODULE_SUSPENDED, the persistent one else.
    MemoryStrategy* GetMemoryStrategyForModule(int32_t persistence);
    uint32_t GetMemoryGroupForModule(int32_t persistence);
    // The persistent strategy below Front End, the default one in it.
    MemoryStrategy* GetStateMemoryStrategy();

    LobbySetupObserver* AsLobbySetupObserver() { return this; }
    // A module of the current groups; null (reported) when it is absent.
    Module* GetGroupModule(GroupModuleId id);
    bool IsGroupModuleAvailable(GroupModuleId id);

    // LobbySetupObserver, HudObserver, QuibStateChangeObserver
    void LobbySetupComplete(bool bSuccess) override;
    void HudOpened() override;
    void HudClosed() override;
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

  private:
    // True when a loss was found (the frame then ends early).
    bool CheckDisconnect();
    void SimulateIspDisconnect();
    void RunOperations();
    static void Collect();
    // The group that holds `id` in the current state, or null.
    const GroupModuleSet* FindModuleSet(GroupModuleId id) const;
    static const char* GroupMemberName(GroupModuleId id);
    void WatchLoginSlot(LoginSlot* slot);

    bool m_bIgnoreStateChanges = false;
    char m_strUserName[kUserNameSize] = {};
    char m_strPassword[kPasswordSize] = {};
    bool m_bUserNameRefused = false;
    bool m_bPasswordRefused = false;
    char m_strPersona[kPersonaSize] = {};
    char m_strLocality[kLocalitySize] = {};
    char m_strServerFormVersion[kServerFormVersionSize] = {};
    char m_strServerFormUrl[kServerFormUrlSize] = {};
    char m_strServerFormVersion2[kServerFormVersionSize] = {};
    char m_strServerFormUrl2[kServerFormUrlSize] = {};
    RefPtr<Dictionary> m_pLobbyConfiguration;
    RefPtr<DictionaryCollection> m_pDictionaryCollection;
    RefPtr<QuibStateMachine> m_pStateMachine;
    int32_t m_uLobbyServerPort = -1;
    char m_strLobbyServerAddress[kLobbyServerAddressSize] = {};
    char m_strLobbyServerName[kLobbyServerNameSize] = {};
    LoginSlot* m_pActiveLoginSlot = nullptr;
    LoginSlot* m_pHudLoginSlot = nullptr;
    char m_strHudUserName[kHudUserNameSize] = {};
    bool m_bUserChanged = false;
    bool m_bLoginInProgress = false;
    bool m_bDisconnectChecksEnabled = true;
    CoreGameParameters m_CoreGameParameters;
    int32_t m_eLoginTargetState = QUIB_STATE_NONE;
    RefPtr<NewsFileCollection> m_pConfigFileCollection;
    RefPtr<NewsFileCollection> m_pTickerFileCollection;
};

}  // namespace Quib
