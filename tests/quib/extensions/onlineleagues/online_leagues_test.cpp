// Online leagues' SDK half against a real lobby server: the manager's
// lifetime with the SDK state, creating, searching, joining and loading
// leagues, the ordered standings and their cells, the changes of a league
// with their telemetry and failure codes, the user actions and the match
// report mark.
#include <string>
#include <vector>

#include "pellnet/onlineleaguesapi.h"
#include "pellnet/statbookapi.h"
#include "pellnet/testing/statbook_fixture.h"
#include "quib/core/container/list_array_base.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation_concrete.h"
#include "quib/extensions/onlineleagues/online_leagues_facade.h"
#include "quib/extensions/onlineleagues/online_leagues_requests.h"
#include "quib/extensions/onlineleagues/online_leagues_statbook.h"
#include "quib/extensions/onlineleagues/online_leagues_summary.h"
#include "quib/lobby/unsent_reports.h"
#include "quib/users/user.h"
#include "quib/users/user_manager.h"
#include "tests/quib/extensions/support/league_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class OnlineLeaguesRecorder final : public OnlineLeaguesCallback {
  public:
    void OnSuccess() override { outcome.Success(); }
    void OnFailure(int32_t code) override { outcome.Failure(code); }
    Outcome outcome;
};

class OnlineLeaguesTest : public LeagueTest {
  protected:
    void BeforeLogin() override { OnlineLeaguesFacadeConcrete::CreateFacade(); }
    void AfterTest() override {
        if (OnlineLeaguesFacadeConcrete::GetInstanceIfAny() != nullptr) OnlineLeaguesFacadeConcrete::DestroyFacade();
    }
    OnlineLeaguesManager* Manager() { return OnlineLeaguesFacadeConcrete::GetInstance()->GetOnlineLeaguesManager(); }
    OnlineLeaguesLeague* League() { return Manager()->GetLeague(); }
    // Runs a request to its end; the callback's results.
    template <class Start>
    std::vector<int32_t> Run(Start start) {
        OnlineLeaguesRecorder callback;
        RefPtr<Operation> operation = start(&callback);
        EXPECT_NE(operation.Get(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return callback.outcome.Done(); }));
        PumpUntil([] { return false; }, 20);  // nothing follows
        return callback.outcome.results;
    }
    std::vector<int32_t> Ok() { return {-1}; }
    // Alice creates a league; it becomes the league object's.
    std::string Create(const char* name, const char* password = "", int32_t games = 10) {
        OnlineLeaguesCreateParams p;
        p.strName = name;
        p.strAbbreviation = "AB";
        p.strPassword = password;
        p.iMaxSize = 8;
        p.iGames = games;
        p.iTeam = 4;
        EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->CreateLeague(p, c); }), Ok());
        return Manager()->ApplyLoadedLeague()->GetLeagueId();
    }
    void Join(pellnet::testing::TestClient& client, const std::string& id, int32_t team) {
        EXPECT_EQ(Raw(client, "olmd", "AUSR=1 TEAM=" + std::to_string(team) + " ID=" + id), 0);
    }
    void Result(const std::string& id, const char* home, const char* away, int hs, int as) {
        EXPECT_EQ(Raw(*clients.front(), "olcf",
                      "ID=" + id + " HOME=" + home + " AWAY=" + away + " HS=" + std::to_string(hs) +
                          " AS=" + std::to_string(as)),
                  0);
    }
    void LoadStandings() {
        ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->LoadStandings(c); }), Ok());
        League()->GetLeagueStandingsResult();
    }
    std::vector<std::string> Column(int32_t column) {
        std::vector<std::string> cells;
        for (uint32_t r = 0; r < League()->GetNumStandings(); ++r)
            cells.push_back(League()->GetStandingsCell(int32_t(r), column));
        return cells;
    }
    User* UserNamed(const char* name) { return static_cast<UserManager*>(facade->GetUserManager())->GetUser(name); }
};

TEST_F(OnlineLeaguesTest, TheManagerFollowsTheStateAndBringsItsActions) {
    ASSERT_NE(Manager(), nullptr);
    auto* users = static_cast<UserManager*>(facade->GetUserManager());
    for (const char* id : {"QUIB_OL_INVITEGAME", "QUIB_OL_VIEWSTATS", "QUIB_OL_MAKEGM", "QUIB_OL_LEAVELEAGUE",
                           "QUIB_OL_REMOVEUSER"})
        EXPECT_NE(users->FindUserAction(id), nullptr) << id;
    OnlineLeaguesFacadeConcrete* ol = OnlineLeaguesFacadeConcrete::GetInstance();
    OnlineLeaguesManager* first = Manager();
    ol->StateChanged(QUIB_STATE_PASSIVE, QUIB_STATE_FRONT_END);
    EXPECT_EQ(Manager(), first);  // a change within the range keeps it
    ol->StateChanging(QUIB_STATE_FRONT_END, QUIB_STATE_SUSPENDED);
    EXPECT_EQ(Manager(), nullptr);
    EXPECT_EQ(users->FindUserAction("QUIB_OL_VIEWSTATS"), nullptr);
    ol->StateChanged(QUIB_STATE_SUSPENDED, QUIB_STATE_UNSUSPENDING);
    ASSERT_NE(Manager(), nullptr);
    EXPECT_NE(users->FindUserAction("QUIB_OL_VIEWSTATS"), nullptr);

    // A second facade is refused twice: by the create and by the constructor.
    game.debug.Clear();
    OnlineLeaguesFacadeConcrete* kept = OnlineLeaguesFacadeConcrete::GetInstance();
    OnlineLeaguesFacadeConcrete::CreateFacade();
    EXPECT_EQ(game.debug.Count("Can't create an instance when one exists."), 1);
    EXPECT_EQ(game.debug.Count("Singleton being constructed when it already exists."), 1);
    // Without assertions the second takes the singleton's place; the first
    // is then no longer the instance when it goes.
    OnlineLeaguesFacadeConcrete* second = OnlineLeaguesFacadeConcrete::GetInstanceIfAny();
    ASSERT_NE(second, kept);
    delete second;
    EXPECT_EQ(OnlineLeaguesFacadeConcrete::GetInstanceIfAny(), nullptr);
    delete kept;
    EXPECT_EQ(game.debug.Count("Singleton being destructed when it isn't the singleton instance."), 1);
    game.debug.Clear();
}

TEST_F(OnlineLeaguesTest, CreatingSearchingAndJoiningLeagues) {
    EXPECT_EQ(Manager()->GetMaxLeaguesPerUser(), -1);  // before the settings arrived
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->LoadSettings(c); }), Ok());
    EXPECT_EQ(Manager()->GetMaxLeaguesPerUser(), 3);

    const std::string id = Create("Night League", "key");
    EXPECT_STREQ(League()->GetName(), "Night League");
    EXPECT_STREQ(League()->GetPassword(), "key");
    EXPECT_TRUE(League()->IsCurrentUserGM());
    EXPECT_TRUE(telemetry.Saw("CREA Private"));
    EXPECT_TRUE(telemetry.Saw("CREA Users.8"));
    EXPECT_TRUE(telemetry.Saw("JOIN Team.4"));
    EXPECT_TRUE(telemetry.Saw("CREA Success"));
    EXPECT_TRUE(telemetry.Saw("JOIN Success"));

    OnlineLeaguesCreateParams duplicate;
    duplicate.strName = "night league";
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->CreateLeague(duplicate, c); }), std::vector<int32_t>{2});
    EXPECT_TRUE(telemetry.Saw("CREA Err.Duplicate"));

    // Bob's league, found by a basic search (no size or games sent).
    pellnet::testing::TestClient& bob = Client("Bob");
    std::string reply;
    ASSERT_EQ(Raw(bob, "olcr", "NAME=\"Night Owls\" MAXSIZE=16 GAMES=20 PASS=owl TOGL2=7", &reply), 0);
    OnlineLeaguesSearchParams basic;
    basic.strName = "night";
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->SearchLeagues(basic, c); }), Ok());
    EXPECT_TRUE(telemetry.Saw("SRCH Basic"));
    EXPECT_EQ(Manager()->GetNumSummary(), 2);
    OnlineLeaguesSearchParams advanced = basic;
    advanced.uMaximumUsers = 16;
    RefPtr<DictionaryConcrete> custom = DictionaryConcrete::Create(256, nullptr);
    custom->SetInteger("TOGL2", 7);
    advanced.pCustomValues = custom;
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->SearchLeagues(advanced, c); }), Ok());
    EXPECT_TRUE(telemetry.Saw("SRCH Advanced"));
    RefPtr<ListArrayBase> results = Manager()->GetSearchResults();
    ASSERT_EQ(results->GetNumberOfElements(), 1u);
    auto* owls = static_cast<OnlineLeaguesLeagueSummary*>(results->GetElementAt(0));
    EXPECT_STREQ(owls->GetName(), "Night Owls");
    EXPECT_EQ(owls->GetMaxMembers(), 16);
    EXPECT_EQ(owls->GetNumGames(), 20);
    EXPECT_EQ(owls->GetCustomOption(2), 7);
    EXPECT_EQ(owls->GetCustomOption(5), 0);

    OnlineLeaguesApiHandle* api = Manager()->GetApiHandle();
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return owls->JoinLeague(api, "wrong", 5, c); }), std::vector<int32_t>{9});
    EXPECT_TRUE(telemetry.Saw("JOIN Err.InvalidPwd"));
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return owls->JoinLeague(api, "owl", 5, c); }), Ok());
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return owls->JoinLeague(api, "owl", 5, c); }), std::vector<int32_t>{11});

    // The user's own leagues, and a league that went away.
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->SearchUserLeagues("", c); }), Ok());
    EXPECT_EQ(Manager()->GetNumSummary(), 2);
    EXPECT_TRUE(telemetry.Saw("SRCH MyLeagues"));
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->LoadLeague("OL999", c); }), std::vector<int32_t>{1});
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->LoadLeague(id.c_str(), c); }), Ok());
}

TEST_F(OnlineLeaguesTest, StandingsAreOrderedByPointsThenPointsForThenPointsAgainst) {
    pellnet::testing::TestClient& bob = Client("Bob");
    Client("Carol");
    Client("Dave");
    std::string reply;
    // Bob creates the league, so the server lists him first.
    ASSERT_EQ(Raw(bob, "olcr", "NAME=Ladder MAXSIZE=8 GAMES=6 TEAM=1", &reply), 0);
    const std::string id = FieldOf(reply, "ID");
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->LoadLeague(id.c_str(), c); }), Ok());
    Manager()->ApplyLoadedLeague();
    const std::string join = "AUSR=1 TEAM=2 ID=" + id;
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) {
                  return RunOnlineLeaguesRequest(NewModifyRequest(Manager()->GetApiHandle(), join.c_str(), kModifyJoin, c));
              }),
              Ok());
    Join(*clients[1], id, 3);
    Join(*clients[2], id, 4);
    Result(id, "Bob", "Dave", 2, 1);    // Bob 2 points, 2 for, 1 against
    Result(id, "Alice", "Carol", 2, 0); // Alice 2 points, 2 for, 0 against
    Result(id, "Carol", "Dave", 1, 1);  // Carol 1 point (1 for), Dave 1 point (3 for)
    LoadStandings();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Alice", "Bob", "Dave", "Carol"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"1", "1", "0", "0"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"QUIB_NO", "QUIB_YES", "QUIB_NO", "QUIB_NO"}));
    EXPECT_EQ(Column(11), (std::vector<std::string>{"Team2", "Team1", "Team4", "Team3"}));
    // The local user's own row hides column 3 and the games left.
    EXPECT_EQ(Column(3), (std::vector<std::string>{"-", "0", "0", "0"}));
    EXPECT_EQ(Column(12), (std::vector<std::string>{"-", "5", "4", "4"}));
    EXPECT_EQ(Column(13), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(Column(9), (std::vector<std::string>{"QUIB_YES", "QUIB_YES", "QUIB_YES", "QUIB_YES"}));

    EXPECT_TRUE(League()->IsUserGM("Bob"));
    EXPECT_FALSE(League()->IsUserGM("bob"));  // names match exactly here
    EXPECT_EQ(League()->GetNumGMs(), 1);
    EXPECT_EQ(League()->GetGamesLeft("Bob"), 5);
    EXPECT_EQ(League()->GetGamesLeft("Alice"), 0);
    EXPECT_EQ(League()->GetGamesLeft("Nobody"), 0);
    EXPECT_EQ(League()->GetUserTeamId("DAVE"), 4);  // without case
    EXPECT_EQ(League()->GetUserTeamId("Nobody"), -1);

    // One column at a time; ranks stay as they were numbered.
    League()->SortLeagueStandings(1, false);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Dave", "Carol", "Bob", "Alice"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3", "4", "2", "1"}));
    League()->SortLeagueStandings(12, true);  // the own row sorts as -1 games left
    EXPECT_EQ(Column(1).front(), "Alice");
    game.debug.Clear();
    League()->SortLeagueStandings(14, true);
    EXPECT_EQ(game.debug.Count("SortLeagueStandings: column is out of range"), 1);
    League()->GetStandingsCell(4, 0);
    EXPECT_EQ(game.debug.Count("Cell row index is out of range"), 1);
    game.debug.Clear();

    // Recent games, newest first, cut to the caller's buffers.
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->LoadRecentGames(c); }), Ok());
    League()->GetRecentGamesResult();
    ASSERT_EQ(League()->GetNumRecentGames(), 3u);
    char first[4], second[16];
    int32_t a = -1, b = -1;
    League()->GetRecentGame(0, first, sizeof first, &a, second, sizeof second, &b);
    EXPECT_STREQ(first, "Car");
    EXPECT_STREQ(second, "Dave");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(OnlineLeaguesTest, TiesOnAllThreeKeysKeepTheExchangeOrder) {
    const std::string id = Create("Even");
    Join(Client("Bob"), id, 2);
    Join(Client("Carol"), id, 3);
    Result(id, "Bob", "Carol", 1, 1);
    LoadStandings();
    // Bob and Carol tie on everything; Alice (no games) trails on points.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Bob", "Carol", "Alice"}));
}

TEST_F(OnlineLeaguesTest, ChangesReachTheServerWithTheirTelemetryAndFailureCodes) {
    const std::string id = Create("Changes");
    pellnet::testing::TestClient& bob = Client("Bob");
    Join(bob, id, 2);

    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->SetPassword("", c); }), Ok());
    EXPECT_TRUE(telemetry.Saw("MODF Password.Public"));
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->SetLeagueNews("Cup final", c); }), Ok());
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->SetTrophyID(12, c); }), Ok());
    EXPECT_TRUE(telemetry.Saw("MODF Trophy.12"));
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->DisbandLeague(c); }), std::vector<int32_t>{16});
    EXPECT_TRUE(telemetry.Saw("MODF Err.DelTooMnyMmb"));
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->RemoveUser("Alice", c); }), std::vector<int32_t>{13});
    EXPECT_TRUE(telemetry.Saw("LEAV Alice"));
    EXPECT_TRUE(telemetry.Saw("LEAV Err.LastGM"));
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->MakeUserGM("Bob", c); }), Ok());
    EXPECT_TRUE(telemetry.Saw("MKGM Bob"));
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->MakeUserGM("Bob", c); }), std::vector<int32_t>{10});

    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->LoadLeague(id.c_str(), c); }), Ok());
    Manager()->ApplyLoadedLeague();
    EXPECT_STREQ(League()->GetLeagueNews(), "Cup final");
    EXPECT_EQ(League()->GetTrophy(), 12);
    EXPECT_STREQ(League()->GetPassword(), "");

    // Leaving with one's own name sends the leave request; Bob stays.
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->RemoveUser("Alice", c); }), Ok());
    EXPECT_TRUE(telemetry.Saw("LEAV Success"));
    std::string reply;
    ASSERT_EQ(Raw(bob, "olld", "ID=" + id, &reply), 0);
    EXPECT_EQ(FieldOf(reply, "MEMB"), "1");
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->ResetLeague(c); }), std::vector<int32_t>{6});
    EXPECT_TRUE(telemetry.Saw("MODF Err.NotMember"));
}

TEST_F(OnlineLeaguesTest, OneRequestOfAKindAtATime) {
    Create("Busy");
    OnlineLeaguesRecorder a, b;
    RefPtr<Operation> first = League()->LoadStandings(&a);
    EXPECT_TRUE(OnlineLeaguesRequest::IsInProgress(OnlineLeaguesRequestKind::kStandings));
    game.debug.Clear();
    RefPtr<Operation> second = League()->LoadStandings(&b);
    EXPECT_EQ(game.debug.Count("Operation already in progress or this flag was not cleared"), 1);
    EXPECT_EQ(game.debug.Count("Online League standings failed to start (-2)."), 1);
    EXPECT_TRUE(OnlineLeaguesRequest::IsInProgress(OnlineLeaguesRequestKind::kStandings));  // the first still runs
    game.debug.Clear();
    // A cancelled request clears its kind and is never answered.
    first->Cancel();
    EXPECT_FALSE(OnlineLeaguesRequest::IsInProgress(OnlineLeaguesRequestKind::kStandings));
    PumpUntil([] { return false; }, 50);
    EXPECT_FALSE(a.outcome.Done());
    EXPECT_FALSE(b.outcome.Done());
}

TEST_F(OnlineLeaguesTest, ATimeOutReportsEachKindsCodeOnceAndEndsTheRequest) {
    Create("Clock");
    OnlineLeaguesApiHandle* api = Manager()->GetApiHandle();
    struct Case {
        const char* kind;
        OnlineLeaguesRequest* (*make)(OnlineLeaguesApiHandle*, OnlineLeaguesCallback*);
        int32_t code;
    } cases[] = {
        {"standings", [](OnlineLeaguesApiHandle* a, OnlineLeaguesCallback* c) { return NewStandingsRequest(a, "OL1", c); }, 6},
        {"history", [](OnlineLeaguesApiHandle* a, OnlineLeaguesCallback* c) { return NewHistoryRequest(a, "OL1", c); }, 6},
        {"modify", [](OnlineLeaguesApiHandle* a, OnlineLeaguesCallback* c) { return NewModifyRequest(a, "ID=OL1", kModifyNews, c); }, 3},
        {"league", [](OnlineLeaguesApiHandle* a, OnlineLeaguesCallback* c) { return NewLeagueRequest(a, "OL1", c); }, 4},
        {"settings", [](OnlineLeaguesApiHandle* a, OnlineLeaguesCallback* c) { return NewSettingsRequest(a, c); }, 4},
        {"search", [](OnlineLeaguesApiHandle* a, OnlineLeaguesCallback* c) { return NewSearchRequest(a, "", c); }, 4},
        {"create", [](OnlineLeaguesApiHandle* a, OnlineLeaguesCallback* c) { return NewCreateRequest(a, "NAME=T", c); }, 3},
    };
    for (const Case& c : cases) {
        OnlineLeaguesRecorder callback;
        RefPtr<Operation> operation = RunOnlineLeaguesRequest(c.make(api, &callback));
        ASSERT_NE(operation.Get(), nullptr) << c.kind;
        auto* concrete = static_cast<OperationConcrete*>(operation.Get());
        concrete->GetStrategy()->OperationTimeout(operation);
        EXPECT_EQ(callback.outcome.results, std::vector<int32_t>{c.code}) << c.kind;
        PumpUntil([] { return false; }, 20);  // the answer that comes later is not reported
        EXPECT_EQ(callback.outcome.results.size(), 1u) << c.kind;
    }
}

TEST_F(OnlineLeaguesTest, LeavingIsOfferedOnlyWhereItCanSucceed) {
    const std::string id = Create("Solo");
    auto* leave = static_cast<UserManager*>(facade->GetUserManager())->FindUserAction("QUIB_OL_LEAVELEAGUE");
    auto* makeGM = static_cast<UserManager*>(facade->GetUserManager())->FindUserAction("QUIB_OL_MAKEGM");
    ASSERT_NE(leave, nullptr);
    User* alice = UserNamed("Alice");
    User* bob = UserNamed("Bob");
    ASSERT_TRUE(alice->IsLocalUser());
    EXPECT_TRUE(leave->IsShownForUser(alice));
    EXPECT_FALSE(leave->IsShownForUser(bob));
    EXPECT_FALSE(leave->IsEnabledForUser(alice));  // the only member

    Join(Client("Bob"), id, 2);
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return Manager()->LoadLeague(id.c_str(), c); }), Ok());
    Manager()->ApplyLoadedLeague();
    LoadStandings();
    EXPECT_FALSE(leave->IsEnabledForUser(alice));  // the only GM of two
    EXPECT_TRUE(makeGM->IsShownForUser(bob));
    EXPECT_FALSE(makeGM->IsShownForUser(alice));
    EXPECT_TRUE(game.debug.Printed("OnlineLeagues ActionMakeUserGM::DoIsShownForUser. User = Bob, isShown = 1"));
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return League()->MakeUserGM("Bob", c); }), Ok());
    LoadStandings();
    EXPECT_TRUE(leave->IsEnabledForUser(alice));
    EXPECT_FALSE(makeGM->IsShownForUser(bob));
}

TEST_F(OnlineLeaguesTest, OneReportCarriesTheLeagueMark) {
    OnlineLeaguesFacadeConcrete* ol = OnlineLeaguesFacadeConcrete::GetInstance();
    ol->SetGameReportLeagueId("OL12345678901234567890123456");
    EXPECT_STREQ(ol->GetReportLeagueId(), "OL123456789012345678901");
    LobbyPersistentConcrete* persistent = GetLobbyPersistent();
    ASSERT_NE(persistent, nullptr);
    RefPtr<DictionaryConcrete> first = DictionaryConcrete::Create(512, nullptr);
    RefPtr<DictionaryConcrete> second = DictionaryConcrete::Create(512, nullptr);
    persistent->ReportGameResults(first);
    persistent->ReportGameResults(second);
    char text[32] = "";
    first->GetString("OLID", "", text, sizeof text);
    EXPECT_STREQ(text, "OL123456789012345678901");
    EXPECT_EQ(first->GetInteger("GTYP", 0), 1);
    EXPECT_FALSE(second->KeyExists("OLID"));
    EXPECT_FALSE(second->KeyExists("GTYP"));
    // A second mark before the report replaces the identifier.
    ol->SetGameReportLeagueId("A");
    game.debug.Clear();
    ol->SetGameReportLeagueId("B");
    EXPECT_EQ(game.debug.Count("Observer already present"), 1);
    RefPtr<DictionaryConcrete> third = DictionaryConcrete::Create(512, nullptr);
    persistent->ReportGameResults(third);
    third->GetString("OLID", "", text, sizeof text);
    EXPECT_STREQ(text, "B");
    game.debug.Clear();
}

// A match whose report cannot reach the lobby: the report is kept for the
// next sign-in, and the league mark set for the match goes with it (once),
// never with the game's next report.
class KeptLeagueReportTest : public OnlineLeaguesTest {
  protected:
    void BeforeLogin() override {
        UnsentMatchReports::Get().Clear();
        OnlineLeaguesTest::BeforeLogin();
    }
    void AfterTest() override {
        UnsentMatchReports::Get().Clear();
        OnlineLeaguesTest::AfterTest();
    }
    // The match's report made after its session went; the kept text, "" when
    // nothing was kept.
    std::string KeepTheMatchsReport() {
        RefPtr<DictionaryConcrete> report = DictionaryConcrete::Create(512, nullptr);
        report->SetInteger("SCORE0", 3);
        report->SetInteger("SCORE1", 1);
        if (!UnsentMatchReports::Get().KeepReportOfLostMatch(report)) return "";
        char text[UnsentMatchReports::kTextSize] = {};
        return UnsentMatchReports::Get().Take("Alice", text, sizeof text) ? text : "";
    }
    // The next report that goes out through the persistent lobby.
    std::string NextReport() {
        RefPtr<DictionaryConcrete> report = DictionaryConcrete::Create(512, nullptr);
        report->SetInteger("SCORE0", 0);
        LobbyPersistentConcrete* persistent = GetLobbyPersistent();
        EXPECT_NE(persistent, nullptr);
        if (persistent != nullptr) persistent->ReportGameResults(report);
        return report->GetData();
    }
    // The match reports the server took that carry this league mark.
    int ServerReportsOfLeague(const std::string& league) {
        if (m_pReader == nullptr) m_pReader = &Client("Carol");
        std::string body;
        EXPECT_EQ(Raw(*m_pReader, "rpts", "", &body), 0);
        int count = 0;
        for (int i = 0; i < TagFieldGetNumber(TagFieldFind(body.c_str(), "COUNT"), 0); ++i) {
            const std::string report = FieldOf(body, ("R" + std::to_string(i)).c_str());
            count += FieldOf(report, "OLID") == league && FieldOf(report, "GTYP") == "1";
        }
        return count;
    }
    void SignInAgain() {
        StartLogin();
        ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() == QUIB_STATE_FRONT_END; }));
    }

    pellnet::testing::TestClient* m_pReader = nullptr;
};

TEST_F(KeptLeagueReportTest, AMatchReportKeptWithTheLobbyStillThereCarriesTheMarkAndTheNextDoesNot) {
    OnlineLeaguesFacadeConcrete::GetInstance()->SetGameReportLeagueId("OL7");
    UnsentMatchReports::Get().NoteMatchPlayers("Alice", "Alice", "Bob");
    const std::string kept = KeepTheMatchsReport();
    EXPECT_EQ(FieldOf(kept, "OLID"), "OL7") << kept;
    EXPECT_EQ(FieldOf(kept, "GTYP"), "1") << kept;
    EXPECT_EQ(FieldOf(kept, "NAME1"), "Bob") << kept;
    const std::string next = NextReport();
    EXPECT_EQ(FieldOf(next, "OLID"), "") << next;
    EXPECT_EQ(FieldOf(next, "GTYP"), "") << next;
}

// The connection goes in the middle of the match and the persistent lobby
// with it: the mark still goes with the match's report, which reaches the
// server once after the next sign-in; the first report after that is
// unmarked.
TEST_F(KeptLeagueReportTest, AMarkSetBeforeTheConnectionWentGoesWithTheMatchsKeptReportOnce) {
    OnlineLeaguesFacadeConcrete::GetInstance()->SetGameReportLeagueId("OL8");
    UnsentMatchReports& store = UnsentMatchReports::Get();
    store.NoteMatchPlayers("Alice", "Alice", "Bob");
    facade->SetQuibState(QUIB_STATE_DISCONNECTED);
    ASSERT_EQ(GetLobbyPersistent(), nullptr);
    RefPtr<DictionaryConcrete> report = DictionaryConcrete::Create(512, nullptr);
    report->SetInteger("SCORE0", 3);
    report->SetInteger("SCORE1", 1);
    ASSERT_TRUE(store.KeepReportOfLostMatch(report));
    EXPECT_EQ(store.GetHeldReportObserverCount(), 0u);
    EXPECT_EQ(FieldOf(report->GetData(), "OLID"), "OL8");
    ASSERT_NO_FATAL_FAILURE(SignInAgain());
    ASSERT_TRUE(PumpUntil([&] { return store.GetCount() == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return ServerReportsOfLeague("OL8") == 1; }));
    const std::string next = NextReport();
    EXPECT_EQ(FieldOf(next, "OLID"), "") << next;
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(ServerReportsOfLeague("OL8"), 1);
}

// The connection went, and with it the match: a match that never reports
// lets the held mark go when the next match starts, and the mark of a
// facade that is gone is never used.
TEST_F(KeptLeagueReportTest, AHeldMarkBelongsToItsMatchAndToALiveFacadeOnly) {
    UnsentMatchReports& store = UnsentMatchReports::Get();
    OnlineLeaguesFacadeConcrete::GetInstance()->SetGameReportLeagueId("OL9");
    store.NoteMatchPlayers("Alice", "Alice", "Bob");
    facade->SetQuibState(QUIB_STATE_DISCONNECTED);
    EXPECT_EQ(store.GetHeldReportObserverCount(), 1u);
    store.NoteMatchPlayers("Alice", "Alice", "Carol");  // the next match, unmarked
    EXPECT_EQ(store.GetHeldReportObserverCount(), 0u);
    std::string kept = KeepTheMatchsReport();
    EXPECT_EQ(FieldOf(kept, "NAME1"), "Carol");
    EXPECT_EQ(FieldOf(kept, "OLID"), "") << kept;

    ASSERT_NO_FATAL_FAILURE(SignInAgain());
    OnlineLeaguesFacadeConcrete::GetInstance()->SetGameReportLeagueId("OL10");
    store.NoteMatchPlayers("Alice", "Alice", "Bob");
    facade->SetQuibState(QUIB_STATE_DISCONNECTED);
    EXPECT_EQ(store.GetHeldReportObserverCount(), 1u);
    OnlineLeaguesFacadeConcrete::DestroyFacade();
    EXPECT_EQ(store.GetHeldReportObserverCount(), 0u);
    kept = KeepTheMatchsReport();
    EXPECT_EQ(FieldOf(kept, "NAME1"), "Bob");
    EXPECT_EQ(FieldOf(kept, "OLID"), "") << kept;
}

TEST_F(OnlineLeaguesTest, TheStatisticsBookShowsDisplayRowsAndFindsAdministrativeOnes) {
    pellnet::testing::TestClient& bob = Client("Bob");
    using pellnet::testing::StatbookRow;
    ASSERT_TRUE(pellnet::testing::SetStatbookView(bob.Lobby(), "olstats", "League stats", "",
                                                  {{"RESULT", "Last result", "!1002|x"},
                                                   {"GAMES", "Games played", "7"},
                                                   {"TEAM", "Team", "1005"},
                                                   {"MAXGAMES", "40", "~"},
                                                   {"LEVEL", "3", "~|y"}}));
    ASSERT_TRUE(pellnet::testing::SetStatbookCells(bob.Lobby(), "olstats", "Bob", {"1", "12", pellnet::testing::kNoCell}));
    OnlineLeaguesStatbook* book = Manager()->GetStatbook();
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return book->LoadUserStats("Bob", c); }), Ok());
    EXPECT_EQ(book->GetNumRows(), 3u);
    EXPECT_STREQ(book->GetRowName(1), "GAMES");
    EXPECT_STREQ(book->GetRowDescription(1), "Games played");
    // The type after '!' formats the cell; a cell without data is "".
    EXPECT_STREQ(book->GetRowValue(0), "1002:1");
    EXPECT_STREQ(book->GetRowValue(1), "7:12");
    EXPECT_STREQ(book->GetRowValue(2), "");
    EXPECT_EQ(book->FindAdminRow("level"), 4);
    EXPECT_EQ(book->FindAdminRow(nullptr), 3);
    EXPECT_EQ(book->FindAdminRow("GAMES"), -1);
    // A player without a book fails with code 1.
    EXPECT_EQ(Run([&](OnlineLeaguesRecorder* c) { return book->LoadUserStats("Nobody", c); }), std::vector<int32_t>{1});

    // The book keeps the view it has; a new manager's book reads the new one.
    // One that starts with an administrative row has no display rows.
    ASSERT_TRUE(pellnet::testing::SetStatbookView(bob.Lobby(), "olstats", "", "", {{"MAX", "1", "~"}, {"A", "a", "1"}}));
    OnlineLeaguesFacadeConcrete* ol = OnlineLeaguesFacadeConcrete::GetInstance();
    ol->StateChanging(QUIB_STATE_FRONT_END, QUIB_STATE_SUSPENDED);
    ol->StateChanged(QUIB_STATE_SUSPENDED, QUIB_STATE_FRONT_END);
    book = Manager()->GetStatbook();
    ASSERT_EQ(Run([&](OnlineLeaguesRecorder* c) { return book->LoadUserStats("Bob", c); }), Ok());
    EXPECT_EQ(book->GetNumRows(), 0u);
    EXPECT_EQ(book->FindAdminRow("MAX"), 0);
    EXPECT_EQ(book->FindAdminRow("A"), -1);
}

// Never logged in (the game shutting down from its front end): the facade
// goes without asking for the lobby's persistent module, which never existed.
class OnlineLeaguesOfflineTest : public FacadeTest {};

TEST_F(OnlineLeaguesOfflineTest, TheFacadeGoesQuietlyWithoutALobby) {
    Create();
    OnlineLeaguesFacadeConcrete::CreateFacade();
    game.debug.Clear();
    OnlineLeaguesFacadeConcrete::DestroyFacade();
    EXPECT_TRUE(game.debug.reports.empty()) << game.debug.reports.front().message;
}

}  // namespace
}  // namespace QuibTest
