// Facade, the single entry object of the online SDK. The host creates it
// once, hands it the user's credentials, registers as a state observer and
// calls Process once per frame; every SDK module reaches the others through
// it. Its getters hand out the modules that the module groups of the current
// state hold: a getter whose group or module does not exist reports and
// answers null, so callers test for null or ask the availability first.
// Game's thread only.
#pragma once

#include <cstdint>

#include "pellnet/gamemanager.h"
#include "pellnet/lobbyapi.h"
#include "quib/core/base/base.h"
#include "quib/core/observer/observable.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/state/quib_state.h"

namespace Quib {

class ActivityManager;
class DebugManager;
class Dictionary;
class Hud;
class Logger;
class LoginSlot;
class Marketplace;
class NewsFileCollection;
class OperationManager;
class SettingManager;
class TextFilter;
class TextLocalize;
struct CoreGameParameters;

class Facade {
  public:
    // The instance is made from, and freed through, the persistent strategy.
    static void CreateFacade();
    static void DestroyFacade();
    static Facade* GetInstance();
    static bool IsQuibAvailable();
    // Both null: the same; one null: not; else the lobby's name comparison.
    static bool IsSameUser(const char* name1, const char* name2);

    virtual void AddStateObserver(QuibStateChangeObserver* observer) = 0;
    virtual void RemoveStateObserver(QuibStateChangeObserver* observer) = 0;
    virtual bool IsResourceManagerAvailable() = 0;
    virtual bool IsUserManagerAvailable() = 0;
    virtual bool IsInvitationManagerAvailable() = 0;
    virtual bool IsLocalUserAvailable() = 0;
    virtual bool IsTickerAvailable() = 0;
    virtual bool IsLobbyAvailable() = 0;
    virtual bool IsLobbyPersistentAvailable() = 0;
    virtual bool IsSettingManagerAvailable() = 0;
    virtual bool IsGameSessionManagerAvailable() = 0;
    virtual bool IsSilentSigninManagerAvailable() = 0;
    virtual int32_t GetQuibState() = 0;
    // The frame step: 1 when it ran to its end, 0 when it stopped early (no
    // facade, or a lost connection ended the SDK's part of the frame).
    virtual int32_t Process() = 0;
    virtual ActivityManager* GetActivityManager() = 0;
    virtual Module* GetLobby() = 0;
    virtual Module* GetLobbyPersistent() = 0;
    virtual Dictionary* GetDictionaryCollection() = 0;
    virtual Logger* GetLogger() = 0;
    virtual LoginSlot* GetLoginSlotInProgress() = 0;
    virtual LoginSlot* GetLobbyLoginSlot() = 0;
    virtual LoginSlot* GetLoginSlot(uint32_t uIndex) = 0;
    virtual Module* GetUserLocal() = 0;
    virtual Module* GetResourceManager() = 0;
    virtual Module* GetPeerConnectionManager() = 0;
    virtual Module* GetStatsManager() = 0;
    virtual SettingManager* GetSettingManager() = 0;
    virtual Module* GetUserManager() = 0;
    virtual Module* GetChatStreamManager() = 0;
    virtual Module* GetGameSessionManager() = 0;
    virtual OperationManager* GetOperationManager() = 0;
    virtual Module* GetTicker() = 0;
    virtual Module* GetGameSetup() = 0;
    virtual Module* GetVoip() = 0;
    virtual Module* GetMessenger() = 0;
    virtual Marketplace* GetMarketplace() = 0;
    virtual TextFilter* GetTextFilter() = 0;
    virtual TextLocalize* GetTextLocalize() = 0;
    virtual Module* GetInvitationManager() = 0;
    virtual Module* GetSilentSigninManager() = 0;
    virtual LobbyApiRefT* GetLobbyApi() = 0;
    virtual GameManagerRefT* GetGameManagerApi() = 0;
    virtual CoreGameParameters* GetCoreGameParameters() = 0;
    virtual Hud* GetHud() = 0;
    virtual DebugManager* GetDebugManager() = 0;
    virtual void Suspend() = 0;
    virtual int32_t Unsuspend(UnsuspendObserver* observer) = 0;
    virtual bool IsSuspended() = 0;
    virtual void DestroyGameSessionManager() = 0;
    virtual void DestroyInvitationManager() = 0;
    virtual void DestroyGameSetup() = 0;
    virtual void DestroyTicker() = 0;
    virtual void DestroyMessenger() = 0;
    virtual void DestroyUserManager() = 0;
    virtual void DestroyLobby() = 0;
    virtual bool IsConnectedToIsp() = 0;
    virtual bool IsConnectedToLobby() = 0;
    virtual void SetLobbyServerInfo(int32_t port, const char* address, const char* name) = 0;
    virtual bool HasLobbyServerInfo() = 0;
    virtual bool IsLoginInProgress() = 0;
    // Starts the game again into an invitation (its text); this platform
    // cannot, so it does nothing.
    virtual void Relaunch(int32_t mode, const char* invitation) = 0;
    virtual NewsFileCollection* GetConfigFileCollection() = 0;
    virtual NewsFileCollection* GetTickerFileCollection() = 0;
    virtual LoginSlot* GetFirstAvailableLoginSlot() = 0;
    virtual void SetUserNamePasswordPersona(const char* name, const char* password, const char* persona,
                                            const char* locality) = 0;
    virtual void SetServerFormVerURL(const char* version, const char* url) = 0;
    // The second pair that the newer revision of the game's interface supplies.
    virtual void SetServerFormVerURL2(const char* version, const char* url) = 0;
    virtual const char* GetUserName() = 0;
    virtual const char* GetUserPassword() = 0;
    virtual const char* GetUserPersona() = 0;
    virtual const char* GetServerFormVersion() = 0;
    virtual const char* GetServerFormURL() = 0;
    virtual void SetIgnoreStateChanges(bool ignore) = 0;
    virtual bool GetIgnoreStateChanges() = 0;
    virtual ~Facade();

    // Modules join to hear ProcessComplete at the end of every frame.
    ObserverList<ProcessObserver>& GetProcessObservers() { return m_ProcessObservers; }

  protected:
    Facade();

    ObserverList<ProcessObserver> m_ProcessObservers;
};

}  // namespace Quib
