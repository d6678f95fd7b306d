// The module groups of the SDK states. Building a group starts the
// network-library interfaces of its rung and creates its modules; deleting it
// destroys them again, each first checked to be held by the group alone (a
// module still held elsewhere is reported, released by the group anyway, and
// lives on until its last holder lets go). The state machine owns the groups
// and deletes them through their virtual destructors; they are not counted.
#pragma once

#include <cstdint>

#include "pellnet/buddyapi.h"
#include "pellnet/gamemanager.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/lobbyglue.h"
#include "quib/core/activity/activity_manager.h"
#include "quib/core/activity/null_modules.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/debug/debug_manager_concrete.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/logger/logger_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/core/text/text_filter.h"
#include "quib/core/text/text_localize.h"

namespace Quib {

// The later modules a group holds, by id; only the group's own ids are used.
class GroupModuleSet {
  public:
    Module* Get(GroupModuleId id) const { return m_apModules[static_cast<uint32_t>(id)]; }
    // Creates the module from its factory unless it exists; runs its start.
    void Create(GroupModuleId id, MemoryStrategy* strategy, uint32_t index = 0);
    // Runs its stop, checks that the group alone holds it, releases it.
    void Release(GroupModuleId id);
    ~GroupModuleSet();

  private:
    RefPtr<Module> m_apModules[kGroupModuleCount];
};

// The client's identity for the lobby interface: VERS, SKU, SLUS, MID, LOC.
// A field that does not fit is reported and left out.
void BuildLobbyLoginText(char* text, int32_t size);

// Reports "Someone else has a reference to <name>." when the member is held
// elsewhere, then drops the group's reference.
void ReleaseHeldMember(RefPtr<Base>& member, const char* name);
template <class T>
void ReleaseGroupMember(RefPtr<T>& member, const char* name) {
    RefPtr<Base> held = member.Get();
    member = nullptr;
    ReleaseHeldMember(held, name);
}

class DisconnectedModules final : public Module {
  public:
    // Starts the network connection module and creates the group's modules.
    void Build();
    ~DisconnectedModules() override;

    LoginSlot* GetLoginSlot(uint32_t index) const;

    RefPtr<List<LoginSlot>> m_pLoginSlots;
    RefPtr<ActivityManager> m_pActivityManager;
    RefPtr<OperationManagerConcrete> m_pOperationManager;
    RefPtr<DebugManagerConcrete> m_pDebugManager;
    RefPtr<LoggerConcrete> m_pLogger;
    RefPtr<TextFilter> m_pTextFilter;
    GroupModuleSet m_Modules;  // HUD, silent sign-in manager
    bool m_bNetworkStarted = false;
};

// An operation that holds the lobby handle links to its owner, whose end
// clears the link: a later lobby at the same address is another.
class ConnectedToIspModules final : public Module, public OperationTarget {
  public:
    // Creates the lobby interface with the client's identity text.
    void Build();
    ~ConnectedToIspModules() override;

    LobbyApiRefT* m_pLobbyApi = nullptr;
    RefPtr<Marketplace> m_pMarketplace;
    RefPtr<TextLocalize> m_pTextLocalize;
    GroupModuleSet m_Modules;  // Voip, peer connection manager, product update manager
};

class ConnectedToLobbyModules final : public Module {
  public:
    static constexpr uint32_t kNoLoginSlot = 0x7FFFFF;
    void Build();
    // Every peer is disconnected (cause 0).
    ~ConnectedToLobbyModules() override;

    uint32_t m_uLobbyLoginSlotIndex = kNoLoginSlot;
};

class SuspendedModules final : public Module {
  public:
    // The seven lobby-related modules, each kept from Suspended upwards when
    // persistent and only above Suspended otherwise.
    enum LobbyModule : uint32_t {
        kLobby,
        kUserManager,
        kMessenger,
        kTicker,
        kGameSessionManager,
        kGameSetup,
        kInvitationManager,
        kLobbyModuleCount
    };

    void Build();
    ~SuspendedModules() override;

    // The create steps of the persistent modules, of the suspended ones, and
    // of the suspended messenger and game setup in Front End; their removals.
    void CreatePersistentModules();
    void CreateSuspendedModules();
    void RemoveSuspendedModules();
    void CreateFrontEndModules();
    void RemoveFrontEndModules();

    void CreateModule(LobbyModule module);
    void RemoveModule(LobbyModule module);
    // The lobby glue over the lobby, the buddy interface and the ticker,
    // with the ticker's words for the buddies' sign-ins.
    void CreateLobbyGlue();

    GroupModuleSet m_Modules;
    GameManagerRefT* m_pGameManagerApi = nullptr;
    // The buddy interface: resumed with the messenger, suspended without it.
    HLBApiRefT* m_pHLBudApi = nullptr;
    // Lives with the ticker: the buddies' sign-ins and sign-outs in it.
    LobbyGlueRefT* m_pLobbyGlue = nullptr;

  private:
    static int32_t Persistence(LobbyModule module);
};

class UnsuspendingModules final : public Base {
  public:
    void Build();
    ~UnsuspendingModules() override;

    RefPtr<SettingManagerConcrete> m_pSettingManager;
    GroupModuleSet m_Modules;
};

class FrontEndModules final : public Base {
  public:
    void Build();
    ~FrontEndModules() override;

    RefPtr<DashBoardUtil> m_pDashBoardUtil;
};

}  // namespace Quib
