// QuibInterfaceFacadeConcrete: the binding facade. It owns every binding
// service by value, the adaptor list (built-in and extension adaptors, in the
// order added) and the extension list; it creates the built-in adaptors and
// pairs each with its service, keeps every adaptor registered with the
// runtime exactly in the SDK states its table allows (as an SDK state
// observer), and delivers every adaptor event to the scripts' function
// "processEventCallback" of the global gKelo through the main animation
// target (it is the adaptors' installed event sink).
//
// It never deletes an adaptor: the paired service holds it, and destroying
// the services releases them to the runtime. One instance, made from and
// freed through the SDK's persistent memory strategy. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/container/list_array.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/script_event_sink.h"
#include "quibinterface/common/c_action_popup.h"
#include "quibinterface/common/c_friends.h"
#include "quibinterface/common/c_game_setup.h"
#include "quibinterface/common/c_general.h"
#include "quibinterface/common/c_invite.h"
#include "quibinterface/common/c_leaderboard.h"
#include "quibinterface/common/c_lobby_list.h"
#include "quibinterface/common/c_lobby_room.h"
#include "quibinterface/common/c_log.h"
#include "quibinterface/common/c_login.h"
#include "quibinterface/common/c_matchup.h"
#include "quibinterface/common/c_net_resource.h"
#include "quibinterface/common/c_online_settings.h"
#include "quibinterface/common/c_ticker.h"
#include "quibinterface/common/c_user.h"
#include "quibinterface/common/c_web_offer.h"
#include "quibinterface/common/webmedia/web_media_manager.h"
#include "quibinterface/common/quib_interface_facade.h"

class QuibServiceBase;

class QuibInterfaceFacadeConcrete final : public QuibInterfaceFacade,
                                          public Quib::QuibStateChangeObserver,
                                          public IScriptEventSink {
  public:
    static constexpr uint32_t kAdaptorCapacity = 40;
    static constexpr uint32_t kExtensionCapacity = 12;

    // Makes the instance (the host calls it once, after the SDK facade).
    static void CreateInstance();
    static void DestroyInstance();
    static QuibInterfaceFacadeConcrete* GetInstance();

    void RegisterExtensionFacade(Extension* extension) override;
    void UnregisterExtensionFacade(Extension* extension) override;
    void RegisterExtension(BaseOnlineAdaptor* adaptor) override;
    void UnregisterExtension(BaseOnlineAdaptor* adaptor) override;
    void RegisterAdaptors(Vy::kivaux::runtime::IAnimationTarget* target) override;
    void UnregisterAdaptors() override;
    ILobbyList* GetLobbyListService() override;
    ILobbyRoom* GetLobbyRoomService() override;
    IOnlineSettings* GetOnlineSettingsService() override;
    ILogin* GetLoginService() override;
    ILeaderboard* GetLeaderboardService() override;
    IMatchup* GetMatchupService() override;
    IGameSetup* GetGameSetupService() override;
    IGeneral* GetGeneralService() override;
    IUser* GetUserService() override;
    IWebOffer* GetWebOfferService() override;
    IWebOffer* GetSecondWebOfferService() override;
    IInvite* GetInviteService() override;
    IActionPopup* GetActionPopupService() override;
    ITicker* GetTickerService() override;
    ILog* GetLogService() override;
    INetResource* GetNetResourceService() override;
    IFriends* GetFriendsService() override;
    void RegisterWebMediaFactory(WebMediaFactory* factory) override;
    WebMediaManager* GetWebMediaManager() override;
    void CallScriptEvent(const char* adaptorName, const char* eventName, const char* parameter,
                         const char* identifier) override;

    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

    // Lists the adaptor and pairs it with its service (and, for the web
    // offer adaptor, a second one).
    void AddAdaptor(BaseOnlineAdaptor* adaptor, QuibServiceBase* service, QuibServiceBase* secondService = nullptr);

    uint32_t GetAdaptorCount() const { return m_AdaptorList.GetNumberOfElements(); }
    BaseOnlineAdaptor* GetAdaptorAt(uint32_t index) const;
    uint32_t GetExtensionCount() const { return m_ExtensionList.GetNumberOfElements(); }
    Vy::kivaux::runtime::IAnimationTarget* GetAnimationTarget() const { return m_pAnimationTarget; }
    // Hears every event on its way to the scripts (one listener; null: none),
    // for a run that drives the scripts' calls without a person.
    using ScriptEventListener = void (*)(void* context, const char* adaptorName, const char* eventName,
                                         const char* parameter);
    void SetScriptEventListener(ScriptEventListener listener, void* context) {
        m_pfnEventListener = listener;
        m_pEventListenerContext = context;
    }

  private:
    QuibInterfaceFacadeConcrete();
    ~QuibInterfaceFacadeConcrete() override;
    void UpdateAll(int32_t state, bool rising);
    void CreateBuiltInAdaptors();

    Vy::kivaux::runtime::IAnimationTarget* m_pAnimationTarget = nullptr;
    ScriptEventListener m_pfnEventListener = nullptr;
    void* m_pEventListenerContext = nullptr;
    WebMediaManager m_WebMediaManager;
    Quib::ListArray m_AdaptorList;
    Quib::ListArray m_ExtensionList;
    // The services, in this order.
    CLobbyList m_LobbyList;
    CLobbyRoom m_LobbyRoom;
    COnlineSettings m_OnlineSettings;
    CLogin m_Login;
    CLeaderboard m_Leaderboard;
    CMatchup m_Matchup;
    CGameSetup m_GameSetup;
    CGeneral m_General;
    CUser m_User;
    CWebOffer m_WebOffer;
    CWebOffer m_SecondWebOffer;
    CInvite m_Invite;
    CActionPopup m_ActionPopup;
    CTicker m_Ticker;
    CLog m_Log;
    CNetResource m_NetResource;
    CFriends m_Friends;
};
