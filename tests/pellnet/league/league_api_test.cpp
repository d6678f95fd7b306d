// The two league families against a real lobby server: what the server
// keeps (favourite teams and their changes, leagues with members, GMs,
// standings) and the statuses each refusal reaches the caller with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pellnet/leagueapi.h"
#include "pellnet/onlineleaguesapi.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"

namespace {

using pellnet::testing::PumpUntil;

struct Done {
    bool called = false;
    int32_t status = 99;
};

void OnLeague(LeagueApiRefT*, int32_t status, void* user) {
    auto* done = static_cast<Done*>(user);
    done->called = true;
    done->status = status;
}

void OnOnline(OnlineLeaguesApiRefT*, int32_t status, void* user) {
    auto* done = static_cast<Done*>(user);
    done->called = true;
    done->status = status;
}

class LeagueApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("alice", "pw-alice", "Alice"));
        ASSERT_TRUE(server.AddAccount("bob", "pw-bob", "Bob"));
        ASSERT_TRUE(alice.ConnectAndLogin(server.Port(), "alice", "pw-alice"));
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw-bob"));
        il = LeagueApiCreate(alice.Lobby(), 0, 0);
        ilBob = LeagueApiCreate(bob.Lobby(), 0, 0);
        ol = OnlineLeaguesApiCreate(alice.Lobby());
        olBob = OnlineLeaguesApiCreate(bob.Lobby());
        ASSERT_NE(il, nullptr);
        ASSERT_NE(ol, nullptr);
    }
    void TearDown() override {
        LeagueApiDestroy(il);
        LeagueApiDestroy(ilBob);
        OnlineLeaguesApiDestroy(ol);
        OnlineLeaguesApiDestroy(olBob);
    }
    // A raw request of a client, answered with its code.
    int32_t Raw(pellnet::testing::TestClient& client, const char* command, const std::string& text) {
        struct Reply {
            bool done = false;
            int32_t code = 0;
        } reply;
        EXPECT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC(command[0], command[1], command[2], command[3]),
                                    text.c_str(),
                                    [](LobbyApiRefT*, const LobbyMsgT* m, void* r) {
                                        static_cast<Reply*>(r)->done = true;
                                        static_cast<Reply*>(r)->code = m->iCode;
                                    },
                                    &reply),
                  0);
        EXPECT_TRUE(PumpUntil([&] { return reply.done; }));
        return reply.code;
    }
    template <class Start>
    int32_t Wait(Start start) {
        Done done;
        const int32_t started = start(&done);
        if (started != 0) return 1000 + started;
        EXPECT_TRUE(PumpUntil([&] { return done.called; }));
        return done.status;
    }
    void Schedule() {
        ASSERT_EQ(Raw(alice, "ilcf",
                      "SCHED=7 SLOT=2 NAME=Spring LOGO=sun START=100 END=200 STATE=1 MAXCHG=1 PKS=3 PKE=4 "
                      "TEAMS=10,11,12 GAMES=1:10:11:150:160:1;2:11:12:170:180:0 STATS.10=x,y,3,2,1,0 "
                      "RIVALS.10=11,12"),
                  0);
    }
    std::string Create(OnlineLeaguesApiRefT* api, const std::string& extra, int32_t* status = nullptr) {
        const std::string request = "NAME=" + extra;
        const int32_t s = Wait([&](Done* d) { return OnlineLeaguesApiNewLeague(api, request.c_str(), &OnOnline, d); });
        if (status != nullptr) *status = s;
        OnlineLeaguesLeagueT league;
        if (s != 0 || OnlineLeaguesApiGetLeague(api, &league) != 0) return "";
        return league.strLeagueId;
    }
    int32_t Modify(OnlineLeaguesApiRefT* api, const std::string& text) {
        return Wait([&](Done* d) { return OnlineLeaguesApiModify(api, text.c_str(), &OnOnline, d); });
    }

    pellnet::testing::TestServer server;
    pellnet::testing::TestClient alice, bob;
    LeagueApiRefT* il = nullptr;
    LeagueApiRefT* ilBob = nullptr;
    OnlineLeaguesApiRefT* ol = nullptr;
    OnlineLeaguesApiRefT* olBob = nullptr;
};

TEST_F(LeagueApiTest, SchedulesTeamsGamesAndStatisticsReadBackAsConfigured) {
    Schedule();
    ASSERT_EQ(Wait([&](Done* d) { return LeagueSummaryFetch(il, 0, &OnLeague, d); }), 0);
    ASSERT_EQ(LeagueSummaryCount(il), 1);
    const LeagueSummaryT* s = LeagueSummary(il, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->iScheduleId, 7);
    EXPECT_STREQ(s->strName, "Spring");
    EXPECT_EQ(s->uEndTime, 200u);
    EXPECT_EQ(s->iMaxTeamChanges, 1);
    EXPECT_EQ(LeagueSummary(il, 1), nullptr);
    EXPECT_EQ(LeagueUserFavoriteTeam(il, 7), -1);

    ASSERT_EQ(Wait([&](Done* d) { return LeagueTeamFetch(il, 7, &OnLeague, d); }), 0);
    EXPECT_EQ(LeagueTeamCount(il, 7), 3);
    EXPECT_EQ(LeagueTeamCount(il, 8), 0);  // another schedule than the reply's
    EXPECT_EQ(LeagueTeam(il, 7, 2), 12);
    EXPECT_EQ(LeagueTeam(il, 7, 3), -1);

    // View 0 lists every game, another view the team's only.
    ASSERT_EQ(Wait([&](Done* d) { return LeagueGameViewFetch(il, 7, 0, 0, 0, 10, &OnLeague, d); }), 0);
    EXPECT_EQ(LeagueGameCount(il, 7), 2);
    ASSERT_EQ(Wait([&](Done* d) { return LeagueGameViewFetch(il, 7, 1, 0, 0, 10, &OnLeague, d); }), 0);
    ASSERT_EQ(LeagueGameCount(il, 7), 1);
    const LeagueGameT* g = LeagueGame(il, 7, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->iHomeTeam, 10);
    EXPECT_EQ(g->uPlayDate, 150u);
    EXPECT_EQ(g->iState, LEAGUEAPI_STATE_OPEN);

    char text[255];
    ASSERT_EQ(Wait([&](Done* d) { return LeagueTeamStatsFetch(il, 7, 10, text, 255, &OnLeague, d); }), 0);
    ASSERT_EQ(LeagueTeamStats(il, 7, 10, nullptr, nullptr, text, sizeof text), 0);
    EXPECT_STREQ(text, "x,y,3,2,1,0");
    EXPECT_LT(LeagueTeamStats(il, 7, 11, nullptr, nullptr, text, sizeof text), 0);
    EXPECT_EQ(LeagueTeamRivalsCount(il, 7, 10), 2);
    EXPECT_EQ(LeagueTeamRivalsIdx(il, 7, 10, 1), 12);
    EXPECT_EQ(LeagueTeamRivalsIdx(il, 7, 10, 2), -1);

    // Unknown schedules and teams without statistics are "not found".
    EXPECT_EQ(Wait([&](Done* d) { return LeagueTeamFetch(il, 99, &OnLeague, d); }), LEAGUEAPI_STATUS_NOTFOUND);
    EXPECT_EQ(Wait([&](Done* d) { return LeagueTeamStatsFetch(il, 7, 12, text, 255, &OnLeague, d); }),
              LEAGUEAPI_STATUS_NOTFOUND);
}

TEST_F(LeagueApiTest, TheFirstTeamChoiceIsFreeAndChangesRunOut) {
    Schedule();
    auto setTeam = [&](LeagueApiRefT* api, int32_t team) {
        return Wait([&](Done* d) { return LeagueUserSetTeam(api, 7, team, &OnLeague, d); });
    };
    EXPECT_EQ(setTeam(il, 10), 0);
    EXPECT_EQ(setTeam(il, 10), 0);  // the same team is no change
    EXPECT_EQ(setTeam(il, 11), 0);  // the one change allowed
    EXPECT_EQ(setTeam(il, 12), LEAGUEAPI_STATUS_TOOMANY);
    EXPECT_EQ(setTeam(il, 55), LEAGUEAPI_STATUS_NOTFOUND);
    EXPECT_EQ(setTeam(ilBob, 11), 0);

    ASSERT_EQ(Wait([&](Done* d) { return LeagueUserFavoriteTeamsFetch(il, &OnLeague, d); }), 0);
    EXPECT_EQ(LeagueUserFavoriteTeamCount(il), 1);
    EXPECT_EQ(LeagueUserFavoriteTeam(il, 7), 11);
    EXPECT_EQ(LeagueUserFavoriteTeam(il, 8), -1);
    ASSERT_EQ(Wait([&](Done* d) { return LeagueSummaryFetch(il, 0, &OnLeague, d); }), 0);
    EXPECT_EQ(LeagueSummary(il, 0)->iTeamChanges, 1);

    ASSERT_EQ(Wait([&](Done* d) { return LeagueTeamFetch(il, 7, &OnLeague, d); }), 0);
    EXPECT_EQ(LeagueTeamUserCount(il, 7, 1), 2);
    EXPECT_EQ(LeagueTeamUserCount(il, 7, 0), 0);

    // Online counts follow the logged-in sessions.
    const int32_t teams[] = {10, 11};
    ASSERT_EQ(Wait([&](Done* d) { return LeagueOnlineUsersFetch(il, 7, teams, 2, &OnLeague, d); }), 0);
    EXPECT_EQ(LeagueOnlineUsersCount(il, 7, 11), 2);
    EXPECT_EQ(LeagueOnlineUsersCount(il, 7, 10), 0);
    LeagueApiDestroy(ilBob);
    ilBob = nullptr;
    bob.~TestClient();
    new (&bob) pellnet::testing::TestClient;
    ASSERT_TRUE(PumpUntil([&] {
        Done d;
        if (LeagueOnlineUsersFetch(il, 7, teams, 2, &OnLeague, &d) != 0) return false;
        PumpUntil([&] { return d.called; });
        return LeagueOnlineUsersCount(il, 7, 11) == 1;
    }));
    EXPECT_LT(LeagueOnlineUsersFetch(il, 7, teams, LEAGUEAPI_MAX_ONLINE_TEAMS + 1, &OnLeague, nullptr), 0);
}

TEST_F(LeagueApiTest, OneRequestOfAKindAtATimeAndCancelledOnesStaySilent) {
    Schedule();
    Done first, second;
    ASSERT_EQ(LeagueSummaryFetch(il, 0, &OnLeague, &first), 0);
    EXPECT_EQ(LeagueSummaryFetch(il, 0, &OnLeague, &second), LEAGUEAPI_ERR_PENDING);
    EXPECT_EQ(LeagueTeamFetch(il, 7, &OnLeague, &second), 0);  // another kind runs beside it
    LeagueApiCancelCB(il, &first);
    ASSERT_TRUE(PumpUntil([&] { return second.called; }));
    pellnet::testing::PumpFor(50);
    EXPECT_FALSE(first.called);
    EXPECT_EQ(LeagueSummaryFetch(il, 0, &OnLeague, &first), 0);  // the slot is free again
    ASSERT_TRUE(PumpUntil([&] { return first.called; }));
}

TEST_F(LeagueApiTest, LeaguesAreCreatedFoundJoinedAndChanged) {
    const std::string id = Create(ol, "\"Sunday Cup\" ABBR=SC PASS=key MAXSIZE=2 GAMES=10 TEAM=4 TOGL1=3");
    ASSERT_FALSE(id.empty());
    OnlineLeaguesLeagueT league;
    ASSERT_EQ(OnlineLeaguesApiGetLeague(ol, &league), 0);
    EXPECT_STREQ(league.strName, "Sunday Cup");
    EXPECT_STREQ(league.strPassword, "key");
    EXPECT_EQ(league.iIsGM, 1);
    EXPECT_EQ(league.iNumMembers, 1);
    EXPECT_EQ(league.aCustom[1], 3);

    int32_t status = 0;
    Create(olBob, "\"sunday cup\"", &status);
    EXPECT_EQ(status, ONLINELEAGUES_STATUS_DUPLICATE);

    // Search: by part of the name, size and custom values; outsiders never see the password.
    auto find = [&](const std::string& text) {
        EXPECT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFindLeague(olBob, text.c_str(), &OnOnline, d); }), 0);
        return OnlineLeaguesApiGetNumSummary(olBob);
    };
    EXPECT_EQ(find("NAME=sun"), 1);
    EXPECT_EQ(find("NAME=sun MAXSIZE=8"), 0);
    EXPECT_EQ(find("TOGL1=2"), 0);
    EXPECT_EQ(find("MYREC=1"), 0);
    ASSERT_EQ(find("NAME=Cup TOGL1=3"), 1);
    OnlineLeaguesSummaryT summary;
    ASSERT_EQ(OnlineLeaguesApiGetSummaryLeague(olBob, 0, &summary), 0);
    EXPECT_STREQ(summary.strLeagueId, id.c_str());
    EXPECT_EQ(summary.iMaxMembers, 2);
    EXPECT_LT(OnlineLeaguesApiGetSummaryLeague(olBob, 1, &summary), 0);
    ASSERT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchLeague(olBob, id.c_str(), &OnOnline, d); }), 0);
    ASSERT_EQ(OnlineLeaguesApiGetLeague(olBob, &league), 0);
    EXPECT_STREQ(league.strPassword, "");
    EXPECT_EQ(league.iIsGM, 0);

    // Changes: each refusal keeps its own status.
    const std::string at = " ID=" + id;
    EXPECT_EQ(Modify(olBob, "NEWS=hi" + at), ONLINELEAGUES_STATUS_NOTMEMBER);
    EXPECT_EQ(Modify(olBob, "AUSR=1 PASS=nope TEAM=5" + at), ONLINELEAGUES_STATUS_BADPASSWORD);
    EXPECT_EQ(Modify(olBob, "AUSR=1 PASS=key TEAM=5" + at), 0);
    EXPECT_EQ(Modify(olBob, "AUSR=1 PASS=key TEAM=5" + at), ONLINELEAGUES_STATUS_ALREADYMEMBER);
    EXPECT_EQ(Modify(olBob, "NEWS=hi" + at), ONLINELEAGUES_STATUS_NOTGM);
    EXPECT_EQ(Modify(ol, "DELE=1" + at), ONLINELEAGUES_STATUS_DELTOOMANY);
    EXPECT_EQ(Modify(ol, "RSLF=1" + at), ONLINELEAGUES_STATUS_LASTGM);
    EXPECT_EQ(Modify(ol, "NEWS=\"Final on Sunday\"" + at), 0);
    EXPECT_EQ(Modify(ol, "MKGM=Bob" + at), 0);
    EXPECT_EQ(Modify(ol, "MKGM=Bob" + at), ONLINELEAGUES_STATUS_ALREADYGM);
    EXPECT_EQ(Modify(ol, "RUSR=Carol" + at), ONLINELEAGUES_STATUS_NOTMEMBER);
    EXPECT_EQ(Modify(ol, "RSLF=1" + at), 0);  // Bob is GM now
    EXPECT_EQ(Modify(ol, "NEWS=x ID=OL999"), ONLINELEAGUES_STATUS_NOTFOUND);
    ASSERT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchLeague(olBob, id.c_str(), &OnOnline, d); }), 0);
    char news[ONLINELEAGUES_NEWS_LEN];
    OnlineLeaguesApiGetNews(olBob, news, sizeof news);
    EXPECT_STREQ(news, "Final on Sunday");
    ASSERT_EQ(OnlineLeaguesApiGetLeague(olBob, &league), 0);
    EXPECT_EQ(league.iNumMembers, 1);
    EXPECT_EQ(Modify(olBob, "DELE=1" + at), 0);
    EXPECT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchLeague(olBob, id.c_str(), &OnOnline, d); }),
              ONLINELEAGUES_STATUS_NOTFOUND);
}

TEST_F(LeagueApiTest, StandingsAndHistoryFollowRecordedResults) {
    const std::string id = Create(ol, "Weekday MAXSIZE=4 TEAM=4");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchUserStats(olBob, id.c_str(), &OnOnline, d); }),
              ONLINELEAGUES_STATUS_NOTMEMBER);
    ASSERT_EQ(Modify(olBob, "AUSR=1 TEAM=9 ID=" + id), 0);
    ASSERT_EQ(Raw(alice, "olcf", "ID=" + id + " HOME=Alice AWAY=Bob HS=3 AS=1"), 0);
    ASSERT_EQ(Raw(alice, "olcf", "ID=" + id + " HOME=Bob AWAY=Alice HS=2 AS=2"), 0);
    EXPECT_NE(Raw(alice, "olcf", "ID=" + id + " HOME=Bob AWAY=Bob HS=2 AS=2"), 0);

    ASSERT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchUserStats(ol, id.c_str(), &OnOnline, d); }), 0);
    OnlineLeaguesUserStatT stat;
    ASSERT_EQ(OnlineLeaguesApiGetUserStat(ol, 1, &stat), 0);
    EXPECT_STREQ(stat.strUserName, "Bob");
    EXPECT_EQ(stat.iLosses, 1);
    EXPECT_EQ(stat.iTies, 1);
    EXPECT_EQ(stat.iPointsFor, 3);
    EXPECT_EQ(stat.iPointsAgainst, 5);
    EXPECT_EQ(stat.iGames, 2);
    EXPECT_EQ(stat.iTeamId, 9);
    EXPECT_EQ(stat.iOnline, 1);
    EXPECT_LT(OnlineLeaguesApiGetUserStat(ol, 2, &stat), 0);

    ASSERT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchHistory(ol, id.c_str(), &OnOnline, d); }), 0);
    OnlineLeaguesHistoryT item;
    ASSERT_EQ(OnlineLeaguesApiGetHistoryItem(ol, 0, &item), 0);  // newest first
    EXPECT_STREQ(item.strHome, "Bob");
    EXPECT_EQ(item.iAwayScore, 2);

    // A reset keeps the members and empties their records.
    ASSERT_EQ(Modify(ol, "RSET=1 ID=" + id), 0);
    ASSERT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchHistory(ol, id.c_str(), &OnOnline, d); }), 0);
    EXPECT_LT(OnlineLeaguesApiGetHistoryItem(ol, 0, &item), 0);
}

// A league game counts once pelld has decided its match from the players'
// reports (the rule the results board follows too): it joins the history
// once and both players' standings follow it.
TEST_F(LeagueApiTest, ALeagueGameCountsOnceItsMatchIsDecided) {
    const std::string id = Create(ol, "Evening MAXSIZE=4");
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(Modify(olBob, "AUSR=1 ID=" + id), 0);
    // Stats of Alice (0) and Bob (1): wins, losses, ties, for, against, games.
    auto standings = [&] {
        EXPECT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchUserStats(ol, id.c_str(), &OnOnline, d); }), 0);
        std::vector<std::vector<int32_t>> rows;
        OnlineLeaguesUserStatT stat;
        for (int32_t i = 0; OnlineLeaguesApiGetUserStat(ol, i, &stat) == 0; ++i)
            rows.push_back({stat.iWins, stat.iLosses, stat.iTies, stat.iPointsFor, stat.iPointsAgainst, stat.iGames});
        return rows;
    };
    auto history = [&] {
        EXPECT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchHistory(ol, id.c_str(), &OnOnline, d); }), 0);
        std::vector<std::string> items;
        OnlineLeaguesHistoryT item;
        for (int32_t i = 0; OnlineLeaguesApiGetHistoryItem(ol, i, &item) == 0; ++i)
            items.push_back(std::string(item.strHome) + " " + std::to_string(item.iHomeScore) + " " + item.strAway +
                            " " + std::to_string(item.iAwayScore));
        return items;
    };
    const std::vector<std::vector<int32_t>> none = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};

    // Reports of matches that count nothing in the league, both players alike.
    const struct {
        const char* report;
        const char* why;
    } ignored[] = {
        {"GTYP=1 NAME0=Alice NAME1=Bob SCORE0=3 SCORE1=1", "no league"},
        {"OLID=$ GTYP=2 NAME0=Alice NAME1=Bob SCORE0=3 SCORE1=1", "not a league game"},
        {"OLID=nope GTYP=1 NAME0=Alice NAME1=Bob SCORE0=3 SCORE1=1", "unknown league"},
    };
    for (const auto& c : ignored) {
        const std::string when = pellnet::testing::StartMatch(alice, bob, "cup");
        ASSERT_FALSE(when.empty());
        std::string report = std::string(c.report) + " WHEN=" + when;
        if (const size_t at = report.find('$'); at != std::string::npos) report.replace(at, 1, id);
        EXPECT_EQ(Raw(alice, "rank", report), 0) << c.why;
        EXPECT_EQ(Raw(bob, "rank", report), 0) << c.why;
        EXPECT_EQ(standings(), none) << c.why;
        ASSERT_EQ(Raw(alice, "glev", "NAME=cup"), 0);
        ASSERT_EQ(Raw(bob, "glev", "NAME=cup"), 0);
    }
    EXPECT_TRUE(history().empty());

    const std::string when = pellnet::testing::StartMatch(alice, bob, "cup");
    ASSERT_FALSE(when.empty());
    const std::string game = "OLID=" + id + " GTYP=1 WHEN=" + when + " NAME0=Alice NAME1=Bob ";
    // Alice's word alone, twice, decides nothing while Bob is signed in.
    ASSERT_EQ(Raw(alice, "rank", game + "SCORE0=3 SCORE1=1"), 0);
    EXPECT_EQ(Raw(alice, "rank", game + "SCORE0=3 SCORE1=1"), int32_t(PELL_FOURCC('d', 'u', 'p', 'l')));
    EXPECT_EQ(standings(), none);
    EXPECT_TRUE(history().empty());
    // Bob's agreeing report decides it: both rows, one game in the history.
    ASSERT_EQ(Raw(bob, "rank", game + "SCORE0=3 SCORE1=1"), 0);
    EXPECT_EQ(standings(), (std::vector<std::vector<int32_t>>{{1, 0, 0, 3, 1, 1}, {0, 1, 0, 1, 3, 1}}));
    EXPECT_EQ(history(), std::vector<std::string>{"Alice 3 Bob 1"});
    // The host starts the game again: a second match, a draw, whose
    // report names the players the other way round.
    std::string restarted;
    ASSERT_EQ(alice.Request("gsta", "NAME=cup", &restarted), 0);
    const std::string later = std::to_string(TagFieldGetNumber(TagFieldFind(restarted.c_str(), "WHEN"), 0));
    const std::string rematch = "OLID=" + id + " GTYP=1 WHEN=" + later + " NAME0=Bob NAME1=Alice SCORE0=2 SCORE1=2";
    ASSERT_EQ(Raw(bob, "rank", rematch), 0);
    ASSERT_EQ(Raw(alice, "rank", rematch), 0);
    EXPECT_EQ(history(), (std::vector<std::string>{"Alice 2 Bob 2", "Alice 3 Bob 1"}));
    EXPECT_EQ(standings(), (std::vector<std::vector<int32_t>>{{1, 0, 1, 5, 3, 2}, {0, 1, 1, 3, 5, 2}}));
}

TEST_F(LeagueApiTest, SettingsLimitTheLeaguesOfAUser) {
    char settings[128] = "";
    EXPECT_LT(OnlineLeaguesApiGetSettings(ol, settings, sizeof settings), 0);
    ASSERT_EQ(Raw(alice, "olcf", "MLPU=1"), 0);
    ASSERT_EQ(Wait([&](Done* d) { return OnlineLeaguesApiFetchSettings(ol, &OnOnline, d); }), 0);
    ASSERT_EQ(OnlineLeaguesApiGetSettings(ol, settings, sizeof settings), 0);
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(settings, "MLPU"), 0), 1);
    ASSERT_FALSE(Create(ol, "One").empty());
    int32_t status = 0;
    Create(ol, "Two", &status);
    EXPECT_EQ(status, ONLINELEAGUES_STATUS_MAXJOINED);
}

TEST(LeagueStatusTest, LobbyCodesMapToTheFamilyStatuses) {
    EXPECT_EQ(OnlineLeaguesApiStatusFromCode(0), 0);
    EXPECT_EQ(OnlineLeaguesApiStatusFromCode(int32_t(PELL_FOURCC('f', 'u', 'l', 'l'))), ONLINELEAGUES_STATUS_FULL);
    EXPECT_EQ(OnlineLeaguesApiStatusFromCode(int32_t(LOBBYAPI_CODE_TIMEOUT)), ONLINELEAGUES_STATUS_SERVER);
    EXPECT_EQ(OnlineLeaguesApiStatusFromCode(int32_t(PELL_FOURCC('n', 'c', 'm', 'd'))), ONLINELEAGUES_STATUS_UNKNOWN);
    // Records decoded from texts stay terminated whatever the fields hold.
    OnlineLeaguesSummaryT summary;
    ASSERT_EQ(OnlineLeaguesApiDecodeSummary("COUNT=1 L0.ID=abcdefghijklmnopqrstuvwxyzabcdefghijkl", 0, &summary), 0);
    EXPECT_EQ(strlen(summary.strLeagueId), 31u);
    EXPECT_LT(OnlineLeaguesApiDecodeLeague("NAME=x", nullptr), 0);
}

}  // namespace
