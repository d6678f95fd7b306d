// The host's game parameters: defaults without an options file, and values
// the file overrides.
#include <gtest/gtest.h>

#include <string>

#include "host/framework/options.h"
#include "host/online/host_game_parameters.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "tests/support/game_entry.h"
#include "tests/support/quiet_zarn.h"

namespace {

TEST(HostGameParameters, DefaultsAndTheOptionsFileOverrides) {
  // The three fills in this test build on each other, because values read from the options outlast
  // a single fill. The defaults can be seen only while no key has been read, so this part has to
  // come first.
  Voro::Options::SetTextForTesting("");
  Quib::CoreGameParametersClient defaults;
  Voro::FillHostGameParameters(defaults);
  EXPECT_EQ(defaults.m_uLoginParametersServerPort, 30440u);
  EXPECT_STREQ(defaults.m_pLobbyParametersVersionCode, "PC/ZARN09");
  EXPECT_STREQ(defaults.m_pGameParametersProductDisplayName, "ZARN");
  EXPECT_STREQ(defaults.m_pGameParametersProductYear, "2009");
  EXPECT_EQ(defaults.m_bGameParametersIsSecure, 0);
  EXPECT_EQ(defaults.m_uTelemetryNumEvents, 50u);
  EXPECT_EQ(defaults.m_uSettingsParametersAdditionalSettings, 16u);
  EXPECT_STREQ(defaults.m_pGameParametersLocality, "enUS");

  // The address is longer than the field on purpose. Of the 70 characters 63 are kept, and the
  // rest is dropped without an error.
  const std::string text = "ConnectSecure=true ServerPort=30001 ServerAddress=" + std::string(70, 'h');
  Voro::Options::SetTextForTesting(text.c_str());
  Quib::CoreGameParametersClient read;
  Voro::FillHostGameParameters(read);
  EXPECT_EQ(read.m_bGameParametersIsSecure, 1);
  EXPECT_EQ(read.m_uLoginParametersServerPort, 30001u);
  EXPECT_EQ(std::string(read.m_pLoginParametersServerAddress), std::string(63, 'h'));

  // A value read once stays when a later read finds no key.
  Voro::Options::SetTextForTesting("");
  // A fresh parameter object is filled from an empty text, yet the port is 30001 and not the
  // default 30440. The memory is therefore in the host code and not in the object.
  Quib::CoreGameParametersClient again;
  Voro::FillHostGameParameters(again);
  EXPECT_EQ(again.m_uLoginParametersServerPort, 30001u);
  EXPECT_EQ(again.m_bGameParametersIsSecure, 1);
  // Takes the test text away again, since the options are shared by the tests in this process.
  Voro::Options::SetTextForTesting(nullptr);
}

TEST(HostGameParameters, AdManagerAndProductRecords) {
  Voro::AdManagerParameters ad{};
  Voro::FillAdManagerParameters(ad);
  EXPECT_STREQ(ad.sku, "Voro360");
  EXPECT_EQ(ad.bufferSize, 0x40000u);
  // Checks two things at once: the line is present, and 42 characters stand before it. A missing
  // line would give npos, so any change to the text ahead of it also fails here.
  EXPECT_EQ(std::string(ad.zoneMap).find("TestZone2=Test1,Test2\n"), 42u);
  Voro::ProductParameters product{};
  Voro::FillProductParameters(product);
  EXPECT_STREQ(product.productCode, "VRO08PC");
  EXPECT_EQ(product.numbers[1], 32u);
}

#if ZQ_ZARN_RELEASE_REVISION
// The release revision's game may ask for the production lobby server, which
// the installation names; when the game says no, the configured one stays.
class ProductionZarn final : public zqtest::QuietZarn {
 public:
  // Answers from a public flag, so a test can change the game's mind while it is registered.
  bool UseProductionServer() override { return production; }
  bool production = true;
};

TEST(HostGameParameters, TheGameMayChooseTheNamedProductionServer) {
  ProductionZarn zarn;
  zqtest::RegisterGame(&zarn);
  // Both addresses are present in the same text throughout, so only the game's answer can decide
  // between them.
  Voro::Options::SetTextForTesting("ServerAddress=test.lobby ProductionServerAddress=lobby.example");
  Quib::CoreGameParametersClient chosen;
  Voro::FillHostGameParameters(chosen);
  EXPECT_STREQ(chosen.m_pLoginParametersServerAddress, "lobby.example");

  // No new registration is needed: the game is asked at every fill. The second fill also shows
  // that choosing the production address did not overwrite the configured one.
  zarn.production = false;
  Quib::CoreGameParametersClient configured;
  Voro::FillHostGameParameters(configured);
  EXPECT_STREQ(configured.m_pLoginParametersServerAddress, "test.lobby");
  // The game is a local object, so its registration is withdrawn before the test ends.
  zqtest::RegisterGame(nullptr);
  Voro::Options::SetTextForTesting(nullptr);
}
#endif

}  // namespace
