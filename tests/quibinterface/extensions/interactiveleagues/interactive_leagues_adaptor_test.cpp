// "QUIB_ILAdaptor" driven by small scripts against a real lobby server:
// schedules with the favourite team, the team save and its failure
// parameter, teams and games, the two-step statistics load with rivals, and
// the report fields.
#include <string>

#include "quib/lobby/lobby_persistent.h"
#include "quibinterface/extensions/interactiveleagues/quib_interactive_leagues_facade.h"
#include "tests/quibinterface/extensions/support/league_binding_fixture.h"

namespace zqtest {
namespace {

constexpr const char* kIL = "QUIB_ILAdaptor";
const char kSchedule[] =
    "SCHED=7 SLOT=2 NAME=Spring LOGO=sun START=100 END=200 STATE=1 MAXCHG=1 TEAMS=10,11,12 "
    "GAMES=1:10:11:150:160:1;2:11:12:170:180:0 STATS.10=x,y,3,2,1,0 STATS.11=x,y,4,1,1,2 RIVALS.10=11,12 RIVALS.11=10";

class ILAdaptorTest : public LeagueBindingTest {
  protected:
    void CreateBindings() override { QuibInteractiveLeaguesFacadeConcrete::CreateFacade(); }
    void DestroyBindings() override { QuibInteractiveLeaguesFacadeConcrete::DestroyFacade(); }
    void SetUp() override {
        LeagueBindingTest::SetUp();
        ASSERT_EQ(Raw(Client("Bob"), "ilcf", kSchedule), 0);
        Call(kIL, "InitializeAdaptor");
        TakeEvents();
    }
    std::string Member(const char* name) {
        Run(std::string("push \"e\", \"r\"\ngetvariable\npush \"") + name + "\"\ngetmember\nsetvariable\n");
        return Root("e");
    }
};

TEST_F(ILAdaptorTest, SchedulesArriveWithTheFavouriteTeams) {
    Call(kIL, "GetMaxFavoriteTeams");
    EXPECT_EQ(Root("r"), "i:5");
    Call(kIL, "SaveFavoriteTeam", {"7", "11"});
    EXPECT_NE(PumpUntilEvent("EVENT_IL_FAVTEAMS_SAVE_").find("QUIB_ILAdaptor|EVENT_IL_FAVTEAMS_SAVE_SUCCESS||-1;"),
              std::string::npos);
    Call(kIL, "LoadSchedules");
    const std::string events = PumpUntilEvent("EVENT_IL_SCHEDULES_LOAD_SUCCESS");
    EXPECT_NE(events.find("EVENT_IL_FAVTEAMS_LOAD_SUCCESS||-1;QUIB_ILAdaptor|EVENT_IL_SCHEDULES_LOAD_SUCCESS"),
              std::string::npos)
        << events;
    Call(kIL, "GetScheduleAtIndex", {"0"});
    EXPECT_EQ(Member("id"), "i:7");
    EXPECT_EQ(Member("name"), "s:Spring");
    EXPECT_EQ(Member("favTeam"), "i:11");
    EXPECT_EQ(Member("isFavTeamCommitted"), "b:true");
    EXPECT_EQ(Member("isClosed"), "b:false");
    EXPECT_EQ(Member("currTeam"), "i:-1");
    Call(kIL, "GetNumActiveFavoriteTeams");
    EXPECT_EQ(Root("r"), "i:1");

    // One change is left, then none: "TOO_MANY".
    Call(kIL, "SaveFavoriteTeam", {"7", "12"});
    PumpUntilEvent("EVENT_IL_FAVTEAMS_SAVE_");
    Call(kIL, "SaveFavoriteTeam", {"7", "10"});
    EXPECT_NE(PumpUntilEvent("EVENT_IL_FAVTEAMS_SAVE_").find("EVENT_IL_FAVTEAMS_SAVE_FAILURE|TOO_MANY|-1;"),
              std::string::npos);
    Call(kIL, "SaveFavoriteTeam", {"7", "99"});
    EXPECT_NE(PumpUntilEvent("EVENT_IL_FAVTEAMS_SAVE_").find("EVENT_IL_FAVTEAMS_SAVE_FAILURE||-1;"), std::string::npos);
}

TEST_F(ILAdaptorTest, TeamsGamesAndTheTwoStepStatistics) {
    Call(kIL, "LoadTeams", {"7"});
    PumpUntilEvent("EVENT_IL_TEAMS_LOAD_SUCCESS");
    Call(kIL, "GetScheduleTeams");
    EXPECT_EQ(Element(2, "id"), "i:12");
    EXPECT_EQ(Element(0, "userCount"), "i:0");
    Call(kIL, "LoadGames", {"7", "0", "0"});
    PumpUntilEvent("EVENT_IL_GAMES_LOAD_SUCCESS");
    Call(kIL, "GetScheduleGames");
    EXPECT_EQ(Element(1, "gameId"), "i:2");
    EXPECT_EQ(Element(0, "isOpen"), "b:true");
    EXPECT_EQ(Element(1, "playDate"), "i:170");

    Call(kIL, "LoadStats", {"7", "10", "11"});
    EXPECT_NE(PumpUntilEvent("EVENT_IL_STATS_LOAD_").find("EVENT_IL_STATS_LOAD_SUCCESS"), std::string::npos);
    Call(kIL, "GetTeamStats", {"11"});
    EXPECT_EQ(Member("gamesPlayed"), "i:4");
    EXPECT_EQ(Member("ties"), "i:2");
    Call(kIL, "GetTeamStats", {"55"});  // neither team: the home record
    EXPECT_EQ(Member("gamesPlayed"), "i:3");
    Call(kIL, "GetRivals", {"0", "10"});
    EXPECT_EQ(Element(1, "rivalId"), "i:12");
    Call(kIL, "GetRivals", {"0", "11"});
    EXPECT_EQ(Element(0, "rivalId"), "i:10");
    game.debug.reports.clear();
    Call(kIL, "GetRivals", {"0", "55"});
    EXPECT_EQ(game.debug.Count("The team is in neither rival list"), 1);
    EXPECT_EQ(Element(0, "rivalId"), "i:11");  // answered from the home list
    game.debug.reports.clear();

    // The same team twice is loaded twice and reported once; a team without
    // statistics fails the load.
    Call(kIL, "LoadStats", {"7", "10", "10"});
    EXPECT_NE(PumpUntilEvent("EVENT_IL_STATS_LOAD_").find("EVENT_IL_STATS_LOAD_SUCCESS"), std::string::npos);
    Call(kIL, "LoadStats", {"7", "10", "12"});
    EXPECT_NE(PumpUntilEvent("EVENT_IL_STATS_LOAD_").find("EVENT_IL_STATS_LOAD_FAILURE"), std::string::npos);
}

TEST_F(ILAdaptorTest, TheReportInfoReachesTheNextReportOnly) {
    Call(kIL, "SetGameReportLeagueId", {"\"7\"", "\"1\"", "\"Alice\"", "\"T10\"", "\"Bob\"", "\"T11\""});
    Quib::LobbyPersistentConcrete* persistent = Quib::GetLobbyPersistent();
    ASSERT_NE(persistent, nullptr);
    Quib::RefPtr<Quib::DictionaryConcrete> first = Quib::DictionaryConcrete::Create(512, nullptr);
    Quib::RefPtr<Quib::DictionaryConcrete> second = Quib::DictionaryConcrete::Create(512, nullptr);
    persistent->ReportGameResults(first);
    persistent->ReportGameResults(second);
    EXPECT_EQ(first->GetInteger("ILSID", 0), 7);
    EXPECT_TRUE(first->KeyExists("TEAM0"));
    EXPECT_FALSE(second->KeyExists("ILSID"));
    Call(kIL, "GetCurrentEpochTime");
    EXPECT_GT(std::stol(Root("r").substr(2)), 1600000000L);
}

}  // namespace
}  // namespace zqtest
