// What the web offers need of the rest of the SDK: the local user, the
// persona, the server configuration, the lobby handle, the game parameters
// and the operation manager. The SDK's own answers come from the facade and
// the local user; a test installs its own.
#pragma once

#include <cstdint>

struct LobbyApiRefT;

namespace Quib {

class Dictionary;
class OperationManager;
struct CoreGameParameters;

class WebOfferEnvironment {
  public:
    virtual bool HasFacade() = 0;
    virtual bool IsLocalUserAvailable() = 0;
    // The local user's web-offer time value, in epoch seconds.
    virtual uint32_t GetLocalUserWebOfferTime() = 0;
    virtual const char* GetLocalUserName() = 0;
    // The local user's text of the setup record; "" when it has none.
    virtual const char* GetLocalUserText() = 0;
    virtual bool LocalUserMayPurchase() = 0;
    // Language letters in the two high bytes, country letters in the low two.
    virtual uint32_t GetLocalUserLocality() = 0;
    // The value the game's strategy is asked about (the lobby login slot's).
    virtual int32_t GetLoginSlotValue() = 0;
    virtual const char* GetPersona() = 0;
    virtual Dictionary* GetConfiguration() = 0;
    virtual LobbyApiRefT* GetLobbyApi() = 0;
    virtual CoreGameParameters* GetCoreGameParameters() = 0;
    virtual OperationManager* GetOperationManager() = 0;
    virtual ~WebOfferEnvironment() = default;
};

// The installed environment, or the SDK's own.
WebOfferEnvironment& GetWebOfferEnvironment();
// Null puts the SDK's own back.
void SetWebOfferEnvironment(WebOfferEnvironment* environment);

// The developer menu's test switches; all off at start. Game's thread only.
struct WebOfferTestSwitches {
    bool bUseLocalScript = false;
    char* pLocalScriptBuffer = nullptr;  // the host's buffer for the local script
    uint32_t uLocalScriptLength = 0;
    bool bServerDown = false;
    bool bServerTimeout = false;
    bool bAlwaysNewOffers = false;
    bool bUserCantPurchase = false;
    const char* pGameNameOverride = nullptr;
    const char* pPlatformOverride = nullptr;
};

WebOfferTestSwitches& GetWebOfferTestSwitches();

}  // namespace Quib
