// The host's sides of the rosters, gamecast and net radio extensions: what
// they ask of the game and the parameters they fill.
#include <gtest/gtest.h>

#include "host/framework/options.h"
#include "host/online/gamecast_game_facade.h"
#include "host/online/net_radio_game_facade.h"
#include "host/online/rosters_game_facade.h"
#include "tests/support/game_entry.h"
#include "tests/support/quiet_zarn.h"

namespace {

TEST(RostersGameFacade, TheGameAnswersThroughItsCallbackInterface) {
  Voro::RostersGameFacadeConcrete rosters;
  // Constructing the host's object is enough to make it the instance the SDK finds.
  ASSERT_EQ(Quib::RostersGameFacade::GetInstance(), &rosters);
  Quib::RosterStrategy* strategy = rosters.GetRosterStrategy();
  // Without the game nothing is current and there is no memory.
  EXPECT_EQ(strategy->GetMemoryStrategy(), nullptr);
  EXPECT_FALSE(strategy->IsRosterCurrent("r.dat", "7", false));

  zqtest::QuietZarn zarn;
  // The strategy pointer obtained before the game was registered is used again afterwards and now
  // gives different answers, so the game is looked up at each call and not once. The game is a
  // local object and is unregistered before it goes out of scope.
  zqtest::RegisterGame(&zarn);
  ASSERT_NE(strategy->GetMemoryStrategy(), nullptr);
  // A memory strategy that exists may still have nothing to give: the quiet game's allocation
  // returns null, so callers must check both.
  EXPECT_EQ(strategy->GetMemoryStrategy()->MemoryAllocate(64, __FILE__, __LINE__, 0), nullptr);
  EXPECT_TRUE(strategy->IsRosterCurrent("r.dat", "7", false));
  EXPECT_TRUE(strategy->IsRosterCurrent("f.dat", "7", true));
  EXPECT_FALSE(strategy->StoreRoster("r.dat", "7", "x", 1, false));
  zqtest::RegisterGame(nullptr);
}

TEST(GamecastGameFacade, BroadcastsCarryTwentyValues) {
  Voro::GamecastGameFacadeConcrete gamecast;
  Quib::GamecastGameParameters parameters;
  // Filled through the SDK's interface and not through the local object, so the registration done
  // by the constructor is tested too.
  Quib::GamecastGameFacade::GetInstance()->FillGamecastGameParameters(parameters);
  EXPECT_EQ(parameters.m_uNumBroadcastValues, 20u);
}

TEST(NetRadioGameFacade, StreamingFollowsTheOptionAndTheStrategyIsNeverNull) {
  Voro::NetRadioGameFacadeConcrete& radio = Voro::GetNetRadioGameFacade();
  // The empty text expects 0 and the text with the option expects 1. The persistence mode is the
  // same in both cases and so does not depend on streaming.
  for (const char* text : {"", "NetRadioStreaming=1"}) {
    Voro::Options::SetTextForTesting(text);
    Quib::NetRadioGameParameters parameters;
    radio.FillNetRadioGameParameters(parameters);
    EXPECT_EQ(parameters.m_bUseStream, *text ? 1 : 0) << text;
    EXPECT_EQ(parameters.m_eModulePersistenceNetRadio, Quib::MODULE_SUSPENDED);
  }
  Voro::Options::SetTextForTesting(nullptr);
  // Until the media code installs its strategy, nothing is ever fetched.
  Quib::NetRadioStrategy* idle = radio.GetNetRadioStrategy();
  // With nothing installed the facade still returns a usable strategy, one that is never ready and
  // offers no memory, so the SDK needs no null check.
  ASSERT_NE(idle, nullptr);
  EXPECT_FALSE(idle->IsReadyForDownload());
  EXPECT_EQ(idle->GetDownloadMemory(), nullptr);
  EXPECT_STREQ(idle->GetConfigurationSuffix(), "");
  Voro::IdleNetRadioStrategy installed;
  // The facade is shared by the whole process and `installed` is a local object. Passing null
  // afterwards removes it and brings back the very same idle strategy, not a new one.
  radio.SetNetRadioStrategy(&installed);
  EXPECT_EQ(radio.GetNetRadioStrategy(), &installed);
  radio.SetNetRadioStrategy(nullptr);
  EXPECT_EQ(radio.GetNetRadioStrategy(), idle);
}

}  // namespace
