// "QUIB_OLAdaptor" driven by small scripts against a real lobby server:
// creating a league from a settings object, searching with the sorted
// results, joining from the results, standings and league info, and the
// failure events with their parameters.
#include <string>

#include "pellnet/testing/statbook_fixture.h"
#include "quibinterface/extensions/onlineleagues/quib_online_leagues_facade.h"
#include "tests/quibinterface/extensions/support/league_binding_fixture.h"

namespace zqtest {
namespace {

constexpr const char* kOL = "QUIB_OLAdaptor";

class OLAdaptorTest : public LeagueBindingTest {
  protected:
    void CreateBindings() override { QuibOnlineLeaguesFacadeConcrete::CreateFacade(); }
    void DestroyBindings() override { QuibOnlineLeaguesFacadeConcrete::DestroyFacade(); }
    void SetUp() override {
        LeagueBindingTest::SetUp();
        Call(kOL, "InitializeAdaptor");
        TakeEvents();
    }
    // A league of another persona; its identifier.
    std::string LeagueOf(pellnet::testing::TestClient& client, const std::string& text) {
        std::string reply;
        EXPECT_EQ(Raw(client, "olcr", text, &reply), 0);
        char id[32] = "";
        TagFieldGetString(TagFieldFind(reply.c_str(), "ID"), id, sizeof id, "");
        return id;
    }
    void Search() {
        Call(kOL, "SearchLeagues", {"\"\"", "\"\"", "-1", "-1"});
        ASSERT_NE(PumpUntilEvent("EVENT_SEARCHOL_SUCCESS").find("QUIB_OLAdaptor|EVENT_SEARCHOL_SUCCESS||-1;"),
                  std::string::npos);
    }
    std::string ResultNames() {
        Call(kOL, "GetNumberOfSearchResults");
        const int count = std::stoi(Root("r").substr(2));
        std::string names;
        for (int i = 0; i < count; ++i) {
            Call(kOL, "GetSearchResult", {std::to_string(i)});
            names += (i ? " " : "") + Item(1).substr(2) + "(" + Item(2).substr(2) + ")";
        }
        return names;
    }
};

TEST_F(OLAdaptorTest, CreatingALeagueFromTheScriptsSettings) {
    EXPECT_NE(Published().find(kOL), std::string::npos);
    Run("push \"settings\", \"maxUsers\", 8, \"gamesToPlay\", 12, \"maxDNF\", 2, \"minRep\", 0, \"logoID\", 5, "
        "\"trophyID\", 9, \"teamOLID\", 33, 7\ninitobject\nsetvariable\n");
    Call(kOL, "SetCreateCustomValue", {"1", "4"});
    Call(kOL, "CreateLeague", {"\"Harbour Cup\"", "\"HC\"", "\"By the sea\"", "\"\"", "@settings"});
    EXPECT_EQ(Root("r").rfind("?:", 0), 0u);  // the settings object comes back
    const std::string events = PumpUntilEvent("EVENT_OL_CREATE_LEAGUE_");
    EXPECT_NE(events.find("QUIB_OLAdaptor|EVENT_OL_CREATE_LEAGUE_SUCCESS||-1;"), std::string::npos) << events;

    Call(kOL, "GetLeagueInfo");
    EXPECT_EQ(Element(0, "name"), "s:Harbour Cup");
    EXPECT_EQ(Element(0, "description"), "s:By the sea");
    EXPECT_EQ(Element(0, "logo"), "i:5");
    EXPECT_EQ(Element(0, "trophy"), "i:9");
    EXPECT_EQ(Element(0, "winningCount"), "s:");
    Call(kOL, "GetLeagueCustomOption", {"1"});
    EXPECT_EQ(Root("r"), "i:4");
    Call(kOL, "GetIsCurrentUserGM");
    EXPECT_EQ(Root("r"), "b:true");
    Call(kOL, "GetLeagueMaxDNF");
    EXPECT_EQ(Root("r"), "i:2");

    Call(kOL, "LoadStandings");
    PumpUntilEvent("EVENT_OL_STANDINGS_LOAD_SUCCESS");
    Call(kOL, "GetNumberOfStandings");
    EXPECT_EQ(Root("r"), "i:1");
    Call(kOL, "GetStandingsCell", {"0", "11"});
    EXPECT_EQ(Root("r"), "s:Team33");
    Call(kOL, "GetUserTeamId", {"\"alice\""});
    EXPECT_EQ(Root("r"), "i:33");
    Call(kOL, "GetGamesLeft", {"\"Alice\""});
    EXPECT_EQ(Root("r"), "i:0");

    // The same name again is a duplicate.
    Call(kOL, "CreateLeague", {"\"harbour cup\"", "\"HC\"", "\"\"", "\"\"", "@settings"});
    EXPECT_NE(PumpUntilEvent("EVENT_OL_CREATE_LEAGUE_").find("EVENT_OL_CREATE_LEAGUE_FAILURE|QUIB_OL_CREATE_FAILURE_DUPL"),
              std::string::npos);
}

TEST_F(OLAdaptorTest, SearchResultsSortByNameOrMemberCountAndJoinFromThem) {
    pellnet::testing::TestClient& bob = Client("Bob");
    pellnet::testing::TestClient& carol = Client("Carol");
    const std::string zebra = LeagueOf(bob, "NAME=Zebras MAXSIZE=16 PASS=zz");
    const std::string apes = LeagueOf(carol, "NAME=apes MAXSIZE=16");
    EXPECT_EQ(Raw(bob, "olmd", "AUSR=1 ID=" + apes), 0);  // apes has 2 of 16
    Search();
    EXPECT_EQ(ResultNames(), "apes(2/16) Zebras(1/16)");  // by name, without case
    Call(kOL, "SortSearchResults", {"1"});
    EXPECT_EQ(ResultNames(), "Zebras(1/16) apes(2/16)");  // by member count, not by text
    Call(kOL, "SortSearchResults", {"1"});
    EXPECT_EQ(ResultNames(), "apes(2/16) Zebras(1/16)");  // the same column again: descending

    // A league the search did not return is refused without the server.
    Call(kOL, "JoinLeague", {"\"OL999\"", "\"\"", "3"});
    EXPECT_EQ(TakeEvents(), "QUIB_OLAdaptor|EVENT_MODIFY_OL_FAILURE|QUIB_OL_LEAGUE_INVALID|-1;");
    Call(kOL, "JoinLeague", {Quote(zebra), "\"wrong\"", "3"});
    EXPECT_NE(PumpUntilEvent("EVENT_MODIFY_OL_").find("EVENT_MODIFY_OL_FAILURE|QUIB_OL_INVALID_PASSWORD"),
              std::string::npos);
    Call(kOL, "JoinLeague", {Quote(zebra), "\"zz\"", "3"});
    EXPECT_NE(PumpUntilEvent("EVENT_MODIFY_OL_").find("EVENT_MODIFY_OL_SUCCESS"), std::string::npos);

    // Alice is no GM of Zebras: a change is refused with its reason.
    Call(kOL, "LoadLeague", {Quote(zebra)});
    EXPECT_NE(PumpUntilEvent("EVENT_OL_LOAD_").find("EVENT_OL_LOAD_SUCCESS"), std::string::npos);
    Call(kOL, "GetLeagueId");
    EXPECT_EQ(Root("r"), "s:" + zebra);
    Call(kOL, "SetLeagueNews", {"\"hello\""});
    EXPECT_NE(PumpUntilEvent("EVENT_MODIFY_OL_").find("EVENT_MODIFY_OL_FAILURE|QUIB_OL_NOT_A_GM"), std::string::npos);
    Call(kOL, "LoadLeague", {"\"OL999\""});
    EXPECT_NE(PumpUntilEvent("EVENT_OL_LOAD_").find("EVENT_OL_LOAD_FAILURE|QUIB_OL_LEAGUE_UNAVAIL"), std::string::npos);

    // The user's own leagues.
    Call(kOL, "SearchUserLeagues");
    PumpUntilEvent("EVENT_SEARCHOL_SUCCESS");
    EXPECT_EQ(ResultNames(), "Zebras(2/16)");
}

TEST_F(OLAdaptorTest, CancelledAndEmptySearchesAndInvalidArguments) {
    Call(kOL, "CancelSearch");  // nothing runs: nothing changes
    Call(kOL, "SearchLeagues", {"\"nothing like this\"", "\"\"", "-1", "-1"});
    EXPECT_NE(PumpUntilEvent("EVENT_SEARCHOL_").find("EVENT_SEARCHOL_NO_GAME_FOUND"), std::string::npos);
    Call(kOL, "SearchLeagues", {"\"\"", "\"\"", "0", "0"});
    Call(kOL, "CancelSearch");
    EXPECT_NE(PumpUntilEvent("EVENT_SEARCHOL_").find("EVENT_SEARCHOL_CANCELLED"), std::string::npos);
    game.debug.reports.clear();
    Call(kOL, "SearchLeagues", {"7", "\"\"", "\"x\"", "0"});
    EXPECT_EQ(game.debug.Count("OLAdaptor::ParseString() - Invalid Param\n"), 1);
    EXPECT_EQ(game.debug.Count("OLAdaptor::ParseInt() - Invalid Param\n"), 1);
    PumpUntilEvent("EVENT_SEARCHOL_");
    game.debug.reports.clear();
    Call(kOL, "GetUserStatsAdminParam", {"\"MAXGAMES\""});
    EXPECT_EQ(Root("r"), "undefined");
}

TEST_F(OLAdaptorTest, UserStatisticsAsRowsAndAdministrativeParameters) {
    pellnet::testing::TestClient& bob = Client("Bob");
    ASSERT_TRUE(pellnet::testing::SetStatbookView(bob.Lobby(), "olstats", "", "",
                                                  {{"RESULT", "Last result", "!1002"}, {"MAXGAMES", "40", "~"}}));
    ASSERT_TRUE(pellnet::testing::SetStatbookCells(bob.Lobby(), "olstats", "Bob", {"2"}));
    Call(kOL, "LoadUserStats", {"\"Bob\""});
    EXPECT_NE(PumpUntilEvent("EVENT_OL_STATBOOK_LOAD_").find("EVENT_OL_STATBOOK_LOAD_SUCCESS||-1;"), std::string::npos);
    Call(kOL, "GetUserStats");
    EXPECT_EQ(Element(0, "name"), "s:RESULT");
    EXPECT_EQ(Element(0, "description"), "s:Last result");
    EXPECT_EQ(Element(0, "data"), "s:1002:2");
    EXPECT_EQ(Item(1), "undefined");  // one display row only
    Call(kOL, "GetUserStatsAdminParam", {"\"maxgames\""});
    EXPECT_EQ(Root("r"), "s:40");
    Call(kOL, "LoadUserStats", {"\"Nobody\""});
    EXPECT_NE(PumpUntilEvent("EVENT_OL_STATBOOK_LOAD_").find("EVENT_OL_STATBOOK_LOAD_FAILURE|QUIB_OL_STATS_LOAD_FAILURE"),
              std::string::npos);
}

TEST_F(OLAdaptorTest, LeavingFrontEndTerminatesTheService) {
    Call(kOL, "SearchLeagues", {"\"\"", "\"\"", "-1", "-1"});
    SetStateForTest(Quib::QUIB_STATE_PASSIVE);
    EXPECT_EQ(Published().find(kOL), std::string::npos);
    PumpFor(50);
    // The search was cancelled with the service: nothing of it reaches the scripts.
    EXPECT_EQ(TakeEvents().find("QUIB_OLAdaptor"), std::string::npos);
}

}  // namespace
}  // namespace zqtest
