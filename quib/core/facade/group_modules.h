// The modules of the state groups that belong to later parts of the SDK
// (login slots, HUD, lobby, users, messenger, ticker, game sessions and
// setup, invitations, settings storage, statistics, resources, rooms). The
// core cannot name their classes, so each is made through a factory that its
// own module installs before the facade builds the group; a module without a
// factory is simply absent, and its getter reports and answers null like any
// module of a group that does not exist. The three interfaces below are what
// the facade itself calls on such modules.
#pragma once

#include <cstdint>

#include "pellnet/lobbyglue.h"
#include "quib/core/base/base.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/settings/lobby_setting_storage.h"

namespace Quib {

class MemoryStrategy;

// A login slot as the facade sees it: the login's state and name, the
// locale of its user and the invitation that may wait on it.
class LoginSlot : public Module {
  public:
    ~LoginSlot() override = default;
    // 2, 3 and 4 mean the slot is (still) logged in to the lobby.
    virtual int32_t GetLoginState() = 0;
    // Empty when nobody is signed in; never null.
    virtual const char* GetLoginName() = 0;
    // Four characters such as "enUS"; never null.
    virtual const char* GetLocale() = 0;
    // Keeps a locale of the form "enUS" (empty: the game's own again).
    virtual void SetLocale(const char* locale) = 0;
    // Null when no invitation session waits on the slot.
    virtual const char* GetInviteSessionId() = 0;
    virtual bool IsInvited() = 0;
};

class Operation;

// What the HUD's message composer tells the one who opened it: the message
// went, or it failed with a Hud status.
class HudMessageCallback {
  public:
    virtual void HudMessageSent() = 0;
    virtual void HudMessageFailed(int32_t status) = 0;
    virtual ~HudMessageCallback() = default;
};

// What the HUD's profile screen tells the one who opened it.
class HudProfileCallback {
  public:
    virtual void HudProfileShown() = 0;
    virtual void HudProfileFailed(int32_t status) = 0;
    virtual ~HudProfileCallback() = default;
};

class Hud : public Module {
  public:
    // Why a HUD screen failed.
    static constexpr int32_t kStatusUnknownUser = 1;
    static constexpr int32_t kStatusCancelled = 2;

    ~Hud() override = default;
    virtual void AddHudObserver(HudObserver* observer) = 0;
    virtual void RemoveHudObserver(HudObserver* observer) = 0;
    // Asks the HUD to show its login; 0 when it is shown. A platform without
    // a HUD shows nothing and answers 0.
    virtual int32_t ShowLogin(int32_t, int32_t) { return 0; }
    // Asks the HUD to show the list of a login slot's user; a platform
    // without a HUD shows nothing.
    virtual void ShowList(LoginSlot*) {}
    // Asks the HUD to show, for a login slot, its review of another player
    // (a persona); a platform without a HUD shows nothing.
    virtual void ShowPlayerReview(LoginSlot*, const char* /*userName*/) {}
    // Asks the HUD to open its message composer (or the profile), for a
    // login slot, to another player; the callback hears how it ended. The
    // HUD's operation, or null when nothing opened (a platform without a
    // HUD).
    virtual Operation* ShowSendMessage(LoginSlot*, const char* /*userName*/, HudMessageCallback*) { return nullptr; }
    virtual Operation* ShowProfile(LoginSlot*, const char* /*userName*/, HudProfileCallback*) { return nullptr; }
    // Asks the HUD to show a login slot's friends list, or its screen of
    // game invitations; a platform without a HUD shows nothing.
    virtual void ShowFriendsList(LoginSlot*) {}
    virtual void ShowGameInvite(LoginSlot*) {}
    // Asks the HUD to open its overlay, for a login slot, on a player (the
    // slot's own user or an opponent); a platform without a HUD shows
    // nothing.
    virtual void ShowUserOverlay(LoginSlot*, const char* /*userName*/) {}
};

class LobbySetup : public Module {
  public:
    ~LobbySetup() override = default;
    virtual void AddLobbySetupObserver(LobbySetupObserver* observer) = 0;
    virtual void RemoveLobbySetupObserver(LobbySetupObserver* observer) = 0;
    // Starts the lobby setup that unsuspends the SDK; the observer hears the
    // outcome. Answers the start's result (0 when it did not start).
    virtual int32_t StartLobbySetup(UnsuspendObserver* observer) = 0;
    // Adds a participant that every lobby setup starts.
    virtual void RegisterLobbySetupStrategy(LobbySetupParticipant* participant) = 0;
};

enum class GroupModuleId : uint32_t {
    // Disconnected group
    LoginSlot,
    Hud,
    SilentSigninManager,
    // Connected to ISP group
    Voip,
    PeerConnectionManager,
    ProductUpdateManager,
    // Suspended group
    LobbyPersistent,
    UserLocal,
    Lobby,
    UserManager,
    Messenger,
    Ticker,
    GameSessionManager,
    ChatStreamManager,
    GameSetup,
    InvitationManager,
    // Unsuspending group
    LobbySetup,
    LobbySettingStorage,
    StatsManager,
    ResourceManager,
    RoomList,
    Count
};
inline constexpr uint32_t kGroupModuleCount = static_cast<uint32_t>(GroupModuleId::Count);

struct GroupModuleFactory {
    // A new module from `strategy`, already handed to the collector
    // (AutoRelease), or null. `index` is the login slot's index, else 0.
    Module* (*create)(MemoryStrategy* strategy, uint32_t index) = nullptr;
    // Optional: run after creation, and before the group releases it.
    void (*start)(Module* module) = nullptr;
    void (*stop)(Module* module) = nullptr;
    // Optional: run when the Front End group is built (the lobby's step).
    void (*frontEnd)(Module* module) = nullptr;
    // Optional: the peer connection manager disconnects every peer (cause)
    // when the SDK leaves Connected to Lobby.
    void (*disconnectPeers)(Module* module, int32_t cause) = nullptr;
    // Optional: the local user receives the lobby configuration's "LKEY"
    // text and "LAST" number.
    void (*setLobbyKey)(Module* module, const char* key, int32_t last) = nullptr;
    // Optional: the network-library handle the module works through, which
    // the group hands to the objects it makes beside it (the ticker's
    // TickerApi handle, for the lobby glue).
    void* (*networkHandle)(Module* module) = nullptr;
    // Optional: the ticker's words for a buddy's sign-in or sign-out, the
    // lobby glue's localization hook.
    LobbyGlueLocalizeT* buddyStatusText = nullptr;
};

// Game's thread only; installed before the facade builds the groups.
void SetGroupModuleFactory(GroupModuleId id, const GroupModuleFactory& factory);
const GroupModuleFactory& GetGroupModuleFactory(GroupModuleId id);
void ClearGroupModuleFactories();

// The member name the reports use ("m_pLobby").
const char* GetGroupModuleMemberName(GroupModuleId id);

}  // namespace Quib
