// The host's strategies and game facade: heap switching with the SDK state,
// the lobby's custom flag, the wording of results, versions, locker types
// and the kick-start singleton.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/framework/localization.h"
#include "host/framework/options.h"
#include "host/online/game_facade_concrete.h"
#include "host/online/host_strategies.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/game_entry.h"
#include "tests/support/needs_assertions.h"
#include "tests/support/quiet_zarn.h"

namespace {

using Voro::GameFacadeConcrete;

TEST(GameFacadeConcrete, HeapsFollowTheSdkState) {
  // Walks the facade through the states 4, 8, 5, 6 and 2. Heaps needed in the new state are
  // already on after StateChanging, before StateChanged is called. Heaps no longer needed are
  // checked once both calls are made.
  zqtest::DispatchCapture capture;
  GameFacadeConcrete facade;
  EXPECT_EQ(Quib::GameFacade::GetInstance(), &facade);
  auto* persistent = facade.GetHeapByType(GameFacadeConcrete::kHeapPersistent);
  auto* web = facade.GetHeapByType(GameFacadeConcrete::kHeapWebOffer);
  auto* fallback = facade.GetHeapByType(GameFacadeConcrete::kHeapDefault);
  // The named heap types are all answered with a heap, while 3 lies outside them and gives null.
  EXPECT_EQ(facade.GetHeapByType(3), nullptr);
  EXPECT_TRUE(persistent->IsEnabled());
  EXPECT_FALSE(fallback->IsEnabled());

  facade.StateChanging(4, 8);
  EXPECT_TRUE(fallback->IsEnabled());
  EXPECT_TRUE(facade.GetSpareHeap()->IsEnabled());
  EXPECT_TRUE(facade.GetOnlineLeaguesHeap()->IsEnabled());
  EXPECT_TRUE(web->IsEnabled());
  facade.StateChanged(4, 8);

  // A block left in the default heap is reported when it goes off.
  void* block = fallback->MemoryAllocate(64, __FILE__, __LINE__, 0);
  // The block is still allocated here. The default heap is switched off all the same, and the
  // leftover is only reported.
  facade.StateChanging(8, 5);
  facade.StateChanged(8, 5);
  EXPECT_FALSE(fallback->IsEnabled());
  EXPECT_FALSE(web->IsEnabled());
  EXPECT_EQ(capture.ReportedMessage("Error, heap is expected to be empty but contains allocated blocks."), zqtest::kDebugChecksCompiled);
  // The heap is switched on again just to give the block back, and then off, so that the remaining
  // transitions start from the state the facade left.
  fallback->Enable();
  fallback->MemoryDeallocate(block);
  fallback->Disable();

  // The web offer heap follows its own rule: it is on in states 8 and 6 and off in 5 and 2. The
  // persistent heap is still on at the end.
  facade.StateChanging(5, 6);
  EXPECT_TRUE(web->IsEnabled());
  facade.StateChanged(5, 6);
  facade.StateChanging(6, 2);
  facade.StateChanged(6, 2);
  EXPECT_FALSE(web->IsEnabled());
  EXPECT_TRUE(persistent->IsEnabled());
}

// Builds the dictionary of a game about to be created, lets the lobby strategy add to it, and
// returns the resulting CUSTFLAGS as text. The mode travels as the first of 16 integers in the
// structure "GS", inside a second dictionary that is stored as the string "PARAMS". The inner one
// must therefore be complete before its data is copied out.
std::string CustomFlags(int32_t players, int32_t sysFlags, int32_t mode) {
  char text[512] = {};
  Quib::DictionaryConcrete game(text, sizeof text, nullptr);
  game.SetInteger("MAXSIZE", players);
  game.SetInteger("SYSFLAGS", sysFlags);
  char nestedText[256] = {};
  Quib::DictionaryConcrete nested(nestedText, sizeof nestedText, nullptr);
  int32_t settings[16] = {mode};
  nested.SetStructure("GS", settings, 16);
  game.SetString("PARAMS", nested.GetData());
  Voro::LobbyStrategyConcrete().SetCustomCreateGameParams(&game);
  // The default of -1 makes a flag that was never set distinct from one set to 0.
  return std::to_string(game.GetInteger("CUSTFLAGS", -1));
}

TEST(LobbyStrategyConcrete, OnlyRankedTwoPlayerGamesOfModeZeroAreCustom) {
  // The one accepted combination comes first. Each of the other calls changes a single condition,
  // so a failure points to the rule that broke.
  EXPECT_EQ(CustomFlags(2, 0x40000, 0), "1");
  EXPECT_EQ(CustomFlags(3, 0x40000, 0), "-1");
  EXPECT_EQ(CustomFlags(2, 0, 0), "-1");
  EXPECT_EQ(CustomFlags(2, 0x40000, 1), "-1");
}

// Tag display belongs to a process-wide object, so it is switched off again after each test, even
// a failed one. TearDown also withdraws any game a test has registered.
class WordingTest : public ::testing::Test {
 protected:
  // Identifiers show as "[id]", so the chosen text is visible.
  void SetUp() override { Voro::Localization::GetInstance().SetTagDisplay(true); }
  void TearDown() override {
    Voro::Localization::GetInstance().SetTagDisplay(false);
    zqtest::RegisterGame(nullptr);
  }
};

TEST_F(WordingTest, GameResultsAreLocalizedByField) {
  // Each row is run through both strategies. They differ in two rows only: value "4" of field 1002
  // is a draw for one and a tie for the other, and value "5" of field 1008 has a text only in the
  // career strategy. An unknown field, such as 1234, passes its value through unchanged and
  // without brackets.
  const struct {
    int32_t field;
    const char* value;
    const char* career;
    const char* leagues;
  } cases[] = {{1002, "6", "[QUIB_LOSS]", "[QUIB_LOSS]"},  {1002, "4", "[QUIB_DRAW]", "[QUIB_TIE]"},
               {1002, "0", "[-]", "[-]"},                 {1007, "33", "[VORO_QUIT]", "[VORO_QUIT]"},
               {1007, "18", "[VORO_DISCONNECT]", "[VORO_DISCONNECT]"},
               {1007, "8", "[-]", "[-]"},                 {1008, "7", "[ ]", "[ ]"},
               {1008, "5", "[VORO_ONLINETEAMPLAY]", "[ ]"}, {1008, "1", "[VORO_MINI_GAME_1]", "[VORO_MINI_GAME_1]"},
               {1234, "raw text", "raw text", "raw text"}};
  for (const auto& c : cases) {
    // Names the field and value in the failure output, as all rows share the same two
    // expectations.
    SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
    char buffer[64];
    Voro::CareerStrategyConcrete().FormatGameResult(c.field, c.value, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.career);
    Voro::OnlineLeaguesStrategyConcrete().FormatGameResult(c.field, c.value, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.leagues);
  }
  // Five bytes hold four characters and the terminator, so the text that starts with "[QUIB_" ends
  // after "[QUI". The cut applies to the finished text, brackets included.
  char small[5];
  Voro::CareerStrategyConcrete().FormatGameResult(1002, "1", small, sizeof small);
  EXPECT_STREQ(small, "[QUI");
}

TEST_F(WordingTest, TeamsComeFromTheRosterOrTheGame) {
  char buffer[64];
  // With no game registered the name is found without it. The result field passes through
  // localization and shows brackets, whereas GetTeamName returns the bare name.
  Voro::OnlineLeaguesStrategyConcrete().FormatGameResult(1005, "31", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "[Dragons]");
  Voro::OnlineLeaguesStrategyConcrete().GetTeamName(0, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Bears");
  zqtest::QuietZarn zarn;
  // From here the registered game is asked for the name, and an empty answer is passed on as an
  // empty string.
  zqtest::RegisterGame(&zarn);
  Voro::CareerStrategyConcrete().FormatGameResult(1006, "3", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");  // the quiet game names no team
  // A long name from the game is cut at the caller's buffer.
  const std::string longName(300, 'x');
  zarn.teamName = longName.c_str();
  // The limit is the size the caller passes: 32 bytes leave room for 31 of the 300 characters and
  // the terminator.
  char cell[32];
  Voro::CareerStrategyConcrete().FormatGameResult(1005, "3", cell, sizeof cell);
  EXPECT_EQ(std::string(cell), longName.substr(0, sizeof cell - 1));
  Voro::LockerParametersConcrete locker;
  EXPECT_STREQ(locker.GetFileType(2), "Franchise");
  EXPECT_STREQ(locker.GetLocalizedFileType(0), "[VORO_PROFILE]");
  zqtest::DispatchCapture capture;
  // The types end at 2. Anything asking for 3 gets null in every build and a report only where
  // debug checks are compiled in, so callers can't rely on the report alone.
  EXPECT_EQ(locker.GetFileType(3), nullptr);
  EXPECT_EQ(capture.ReportedMessage("Invalid File Type"), zqtest::kDebugChecksCompiled);
}

TEST(ProductUpdateStrategyConcrete, OnlyTheExactVersionIsCurrent) {
  Voro::ProductUpdateStrategyConcrete strategy;
  // The comparison is exact and case-sensitive, so neither a later number nor lower case passes.
  // Null counts as not current and is not an error.
  EXPECT_TRUE(strategy.IsCurrentVersion("VORO08_0000"));
  EXPECT_FALSE(strategy.IsCurrentVersion("VORO08_0001"));
  EXPECT_FALSE(strategy.IsCurrentVersion("voro08_0000"));
  EXPECT_FALSE(strategy.IsCurrentVersion(nullptr));
}

TEST(KickStart, IsASingletonWithSettingsAndThePlayerCountOption) {
  zqtest::DispatchCapture capture;
  // The option text is in place before the singleton is created, and the player count of 4 asked
  // for below comes from it.
  Voro::Options::SetTextForTesting("KickStartNumPLayers=4");
  Voro::KickStart* kick = Voro::KickStart::CreateInstance();
  EXPECT_EQ(kick->GetNumberOfPlayers(), 4);
  EXPECT_EQ(kick->GetGameSettings()->GetInteger("GS2", -1), 5);
  // A second create returns the existing object and reports the attempt, so the first pointer
  // stays valid.
  EXPECT_EQ(Voro::KickStart::CreateInstance(), kick);
  EXPECT_EQ(capture.ReportedMessage("Attempt to create a singleton when it already exists."), zqtest::kDebugChecksCompiled);
  // Static so that the lambda can count without capturing anything.
  static int started = 0;
  Voro::SetNetworkGameStarter([] { ++started; });
  kick->StartNetworkGame();
  EXPECT_EQ(started, 1);
  Voro::SetNetworkGameStarter(nullptr);
  // Creations are not counted: although CreateInstance was called twice, one destroy removes the
  // object, and the second only reports that there is none.
  Voro::KickStart::DestroyInstance();
  Voro::KickStart::DestroyInstance();
  EXPECT_EQ(capture.ReportedMessage("Attempt to destroy a singleton when it doesn't exist."), zqtest::kDebugChecksCompiled);
  Voro::Options::SetTextForTesting(nullptr);
}

}  // namespace
