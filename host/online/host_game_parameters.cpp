#include "host/online/host_game_parameters.h"

#include <cstring>

#include "host/framework/options.h"
#include "host/framework/voro_interfaces.h"
#include "host/framework/zarn_link.h"
#include "quib/core/gameparams/core_game_parameters.h"

namespace Voro {
namespace {

// The option buffers; their first text is the default, and each read keeps
// what it found for the life of the library.
bool gConnectSecure = false;
char gServerAddress[64] = "127.0.0.1";
#if ZQ_ZARN_RELEASE_REVISION
// The maker's production lobby server, which the game may choose over the
// configured one; the installation names it (no built-in host name).
char gProductionServerAddress[64] = "";
#endif
int32_t gServerPort = kDefaultServerPort;
char gLobbyVersion[16] = "PC/ZARN09";
char gProductDisplayName[24] = "ZARN";
char gProductPublishRegion[8] = "NA";
char gProductYear[8] = "2009";
char gProductSLUS[24] = "QXEM_418.36";
char gProductSKU[24] = "ZARN_PC";
char gProductUpdateRegion[8] = "EU";
char gInviteLaunchApp[4] = "";
const uint8_t gAdPublicKey[64] = {};  // the kit's key block; nothing fills it

template <size_t N>
void ReadInto(const char* key, char (&buffer)[N]) {
  char current[N];
  memcpy(current, buffer, N);
  Options::ReadText(key, buffer, N, current);
}

// The server the game signs in to: the configured one, unless the game's
// release revision asks for the production server and one is named.
const char* ChosenServerAddress() {
#if ZQ_ZARN_RELEASE_REVISION
  IZarn* zarn = Voro::GetZarnInterface();
  if (zarn != nullptr && zarn->UseProductionServer()) {
    ReadInto("ProductionServerAddress", gProductionServerAddress);
    if (gProductionServerAddress[0] != '\0') return gProductionServerAddress;
  }
#endif
  return gServerAddress;
}

}  // namespace

void FillHostGameParameters(Quib::CoreGameParametersClient& p) {
  gConnectSecure = Options::ReadSwitch("ConnectSecure", gConnectSecure);
  ReadInto("ServerAddress", gServerAddress);
  const char* serverAddress = ChosenServerAddress();
  gServerPort = Options::ReadNumber("ServerPort", gServerPort, 1, 65535);
  ReadInto("LobbyVersion", gLobbyVersion);
  p.m_uFacadeParametersMaxExtentionCount = 5;
  ReadInto("ProductDisplayName", gProductDisplayName);
  p.m_pGameParametersProductDisplayName = gProductDisplayName;
  ReadInto("ProductPublishRegion", gProductPublishRegion);
  p.m_pGameParametersProductPublishingRegion = gProductPublishRegion;
  ReadInto("ProductYear", gProductYear);
  p.m_pGameParametersProductYear = gProductYear;
  ReadInto("ProductSLUS", gProductSLUS);
  p.m_pGameParametersProductSLUS = gProductSLUS;
  ReadInto("ProductSKU", gProductSKU);
  p.m_pGameParametersProductSKU = gProductSKU;
  p.m_pGameParametersLocality = "enUS";
  p.m_pGameParametersInviteLaunchApp = gInviteLaunchApp;
  p.m_bGameParametersIsSecure = gConnectSecure ? 1 : 0;
  ReadInto("LobbyVersion", gLobbyVersion);
  p.m_pLobbyParametersVersionCode = gLobbyVersion;
  p.m_pWebOfferImageDefault = "external/trell_sports07/artAssets/online/lobbyimg/backup.swf";
  p.m_pWebOfferServerImageDefault = "QUIB_WEBOFFER_DEFAULT_IMAGE_";
  p.m_uSettingsParametersAdditionalSettings = 16;
  p.m_pLoginParametersServerAddress = serverAddress;
  p.m_uLoginParametersServerPort = static_cast<uint32_t>(gServerPort);
  p.m_uTelemetryNumEvents = 50;
  p.m_uTickerPollingDelay = 1000;
  p.m_uTickerMessageMaxcount = 10;
  // The product update's region belongs to the client-platform part, which
  // the login module brings; the value is read here so it is ready for it.
  ReadInto("ProductUpdateRegion", gProductUpdateRegion);
}

void FillAdManagerParameters(AdManagerParameters& p) {
  p.sku = "Voro360";
  p.skuVersion = gProductSLUS;
  p.zoneMap =
      "TestZone1=Test1,Test2,Test3,TestDisabled1\nTestZone2=Test1,Test2\n"
      "TestZone3=TestImg_DXT1_AM,TestImg_DXT1_360,TestImg_DXT5_360";
  p.count = 8;
  p.publicKey = gAdPublicKey;
  p.bufferSize = 0x40000;
  p.flag = 1;
  p.words[0] = 1;
  p.words[1] = 2;
}

void FillProductParameters(ProductParameters& p) {
  p.productCode = "VRO08PC";
  p.gameName = "gameA";
  p.numbers[0] = 10;
  p.numbers[1] = 32;
}

}  // namespace Voro
