// The core game parameters: the client part, which the game facade fills
// once, and the server part, which starts with defaults and is read again
// from the lobby server's configuration at every lobby login. Both validate
// (an unset field is reported, nothing stops) and print themselves in the
// order of their fields.
#pragma once

#include <cstdint>

#include "quib/core/gameparams/game_param.h"

namespace Quib {

class Dictionary;

enum ModulePersistence : int32_t { MODULE_PERSISTENT = 0, MODULE_SUSPENDED = 1 };
enum PeerConnectionMethod : int32_t { HostClient = 0, PeerWeb = 1 };

inline constexpr uint32_t kGameParamTextSize = 16;

// The platform's own client parameters, filled by the host; nothing checks
// them. The update region selects the regional update description and its
// version key.
class CoreGameParametersClientPlatform {
  public:
    void ValidatePlatform() const {}
    void PrintPlatform() const {}

    const char* m_pProductExecutable = "";
    const char* m_pVyConnectExecutable = "";
    GameParamBool m_bVyConnectDebug = 0;
    const char* m_pProductUpdateRegion = "";
};

class CoreGameParametersClient : public CoreGameParametersClientPlatform {
  public:
    CoreGameParametersClient();

    void Validate() const;
    void Print() const;
    // Empty on this platform; what the network library's start-up receives.
    const char* GetNetworkStartupString();

    uint32_t m_uFacadeParametersMaxExtentionCount = 5;
    const char* m_pGameParametersProductDisplayName = GameParam::kUnsetText;
    const char* m_pGameParametersProductPublishingRegion = GameParam::kUnsetText;
    const char* m_pGameParametersProductYear = "2007";
    const char* m_pGameParametersProductSLUS = GameParam::kUnsetText;
    const char* m_pGameParametersProductSKU = GameParam::kUnsetText;
    const char* m_pGameParametersLocality = GameParam::kUnsetText;
    const char* m_pGameParametersInviteLaunchApp = GameParam::kUnsetText;
    GameParamBool m_bGameParametersIsPAL = 0;
    GameParamBool m_bGameParametersIsBotMode = 0;
    GameParamBool m_bGameParametersIsSecure = 1;
    uint32_t m_uResourceParametersAdditionalProtocols = 2;
    uint32_t m_uResourceParametersAdditionalResources = 100;
    uint32_t m_uResourceParametersServerResourceCacheSize = 0x20000;
    const char* m_pLobbyParametersVersionCode = GameParam::kUnsetText;
    uint32_t m_uWebOfferBufferMemorySize = 0x80000;
    const char* m_pWebOfferImageDefault = "QUIB_WEBOFFER_DEFAULT_IMAGE_";
    const char* m_pWebOfferServerImageDefault = "QUIB_WEBOFFER_DEFAULT_IMAGE_";
    uint32_t m_uSettingsParametersAdditionalSettingObservers = 2;
    uint32_t m_uSettingsParametersAdditionalSettings = 0;
    const char* m_pLoginParametersServerAddress = GameParam::kUnsetText;
    uint32_t m_uLoginParametersServerPort = GameParam::kUnsetInteger;
    uint32_t m_uLoginParametersTransactionTimeout = 10000;  // milliseconds
    int32_t m_eGameSetupPeerConnectionMethod = HostClient;
    GameParamBool m_bTelemetryModuleEnabled = 1;
    uint32_t m_uTelemetryNumEvents = 250;
    uint32_t m_uTickerPollingDelay = 1000;
    uint32_t m_uTickerMessageMaxcount = 10;
    int32_t m_eModulePersistenceLobby = MODULE_SUSPENDED;
    int32_t m_eModulePersistenceTicker = MODULE_SUSPENDED;
    int32_t m_eModulePersistenceUserManager = MODULE_SUSPENDED;
    int32_t m_eModulePersistenceGameSetup = MODULE_SUSPENDED;
    int32_t m_eModulePersistenceMessenger = MODULE_SUSPENDED;
    int32_t m_eModulePersistenceInvitationManager = MODULE_SUSPENDED;
    int32_t m_eModulePersistenceGameSessionManager = MODULE_SUSPENDED;
    char m_strStartupString[kGameParamTextSize] = {};

  private:
    template <class Visitor>
    void VisitFields(Visitor& visitor) const;
};

class CoreGameParametersServer {
  public:
    CoreGameParametersServer();

    // Takes the values of the keys the dictionary has; then prints them.
    void ReadFromDictionary(Dictionary* dictionary);
    void Validate() const;
    void Print() const;

    uint32_t m_uGameParametersGamePort = 3659;
    uint32_t m_uGameParametersMinPlayers = 2;
    uint32_t m_uGameParametersMaxPlayers = 2;
    uint32_t m_uGameParametersPeerConnectionBufferSize = 4096;
    uint32_t m_uGameParametersNetGameDistBufferSizeIn = 0x4000;
    uint32_t m_uGameParametersNetGameDistBufferSizeOut = 8192;
    uint32_t m_uGameParametersMaximumGames = 110;
    uint32_t m_uGameParametersMaximumRooms = 256;
    char m_strLobbyParametersUserRoomPrefix[kGameParamTextSize] = "USR";
    uint32_t m_uLobbyMatchupTimeout = 20000;       // milliseconds
    uint32_t m_uLobbyKeepAliveInterval = 900000;   // milliseconds
    GameParamBool m_bSettingsParametersVySpam = 0;  // consent to the maker's promotional mail
    char m_strStatsParametersEmptyCell[kGameParamTextSize] = "-";
    uint32_t m_uTickerParametersMaxMessageCount = 32;

  private:
    template <class Visitor>
    void VisitFields(Visitor& visitor) const;
};

// The record the facade keeps: the client part, then the server part.
struct CoreGameParameters {
    CoreGameParametersClient m_Client;
    CoreGameParametersServer m_Server;
};

}  // namespace Quib
