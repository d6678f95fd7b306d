// QuibInterfaceFacade: the binding layer's one object as the host and the
// SDK extensions see it. The concrete facade (quib_interface_facade_concrete.h)
// owns every binding service, the web media manager, the adaptor list and the
// extension list.
#pragma once

#include <cstdint>

class BaseOnlineAdaptor;
class Extension;
class IActionPopup;
class IFriends;
class IGameSetup;
class IGeneral;
class IInvite;
class ILeaderboard;
class ILobbyList;
class ILobbyRoom;
class ILog;
class ILogin;
class IMatchup;
class INetResource;
class IOnlineSettings;
class ITicker;
class IUser;
class IWebOffer;
class WebMediaFactory;
class WebMediaManager;

namespace Vy::kivaux::runtime {
class IAnimationTarget;
}

class QuibInterfaceFacade {
  public:
    virtual void RegisterExtensionFacade(Extension* extension) = 0;
    virtual void UnregisterExtensionFacade(Extension* extension) = 0;
    // Lists an extension's adaptor; it is registered with the runtime by the
    // next state change.
    virtual void RegisterExtension(BaseOnlineAdaptor* adaptor) = 0;
    virtual void UnregisterExtension(BaseOnlineAdaptor* adaptor) = 0;
    virtual void RegisterAdaptors(Vy::kivaux::runtime::IAnimationTarget* target) = 0;
    virtual void UnregisterAdaptors() = 0;
    virtual ILobbyList* GetLobbyListService() = 0;
    virtual ILobbyRoom* GetLobbyRoomService() = 0;
    virtual IOnlineSettings* GetOnlineSettingsService() = 0;
    virtual ILogin* GetLoginService() = 0;
    virtual ILeaderboard* GetLeaderboardService() = 0;
    virtual IMatchup* GetMatchupService() = 0;
    virtual IGameSetup* GetGameSetupService() = 0;
    virtual IGeneral* GetGeneralService() = 0;
    virtual IUser* GetUserService() = 0;
    virtual IWebOffer* GetWebOfferService() = 0;
    virtual IWebOffer* GetSecondWebOfferService() = 0;
    virtual IInvite* GetInviteService() = 0;
    virtual IActionPopup* GetActionPopupService() = 0;
    virtual ITicker* GetTickerService() = 0;
    virtual ILog* GetLogService() = 0;
    virtual INetResource* GetNetResourceService() = 0;
    virtual IFriends* GetFriendsService() = 0;
    virtual void RegisterWebMediaFactory(WebMediaFactory* factory) = 0;
    virtual WebMediaManager* GetWebMediaManager() = 0;
    virtual ~QuibInterfaceFacade() = default;
    // Calls gKelo.processEventCallback(adaptor, event, parameter, identifier).
    virtual void CallScriptEvent(const char* adaptorName, const char* eventName, const char* parameter,
                                 const char* identifier) = 0;
};
