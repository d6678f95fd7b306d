// Interactive leagues' SDK half against a real lobby server and the tests'
// HTTP server: schedules with the user's favourite team, teams, games,
// statistics and rivals of the current schedule, the team save and its
// failure codes, the news download and the match report fields.
#include <string>
#include <vector>

#include "pellnet/testing/http_fixture.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation_concrete.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_facade.h"
#include "quib/lobby/unsent_reports.h"
#include "tests/quib/extensions/support/league_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class InteractiveLeaguesRecorder final : public InteractiveLeaguesCallback {
  public:
    void OnSuccess() override { outcome.Success(); }
    void OnFailure(int32_t code) override { outcome.Failure(code); }
    Outcome outcome;
};

const char kSchedule[] =
    "SCHED=7 SLOT=2 NAME=Spring LOGO=sun START=100 END=200 STATE=1 MAXCHG=1 PKS=3 PKE=4 TEAMS=10,11,12 "
    "GAMES=1:10:11:150:160:1;2:11:12:170:180:0 STATS.10=x,y,3,2,1,0 STATS.11=x,y,5 RIVALS.10=11,12";

class InteractiveLeaguesTest : public LeagueTest {
  protected:
    void BeforeLogin() override { InteractiveLeaguesFacadeConcrete::CreateFacade(); }
    void AfterTest() override {
        if (InteractiveLeaguesFacadeConcrete::GetInstanceIfAny() != nullptr)
            InteractiveLeaguesFacadeConcrete::DestroyFacade();
        if (facade->GetDictionaryCollection() != nullptr)
            static_cast<DictionaryCollection*>(facade->GetDictionaryCollection())
                ->RemoveDictionary(PELL_FOURCC('t', 'e', 's', 't'));
    }
    InteractiveLeaguesManager* Manager() {
        return InteractiveLeaguesFacadeConcrete::GetInstance()->GetInteractiveLeaguesManager();
    }
    template <class Start>
    std::vector<int32_t> Run(Start start) {
        InteractiveLeaguesRecorder callback;
        RefPtr<Operation> operation = start(&callback);
        EXPECT_NE(operation.Get(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return callback.outcome.Done(); }));
        return callback.outcome.results;
    }
    std::vector<int32_t> Ok() { return {-1}; }
    void Configure(const std::string& key, const std::string& value) {
        RefPtr<DictionaryConcrete> configuration = DictionaryConcrete::Create(512, nullptr);
        configuration->SetString(key.c_str(), value.c_str());
        static_cast<DictionaryCollection*>(facade->GetDictionaryCollection())
            ->SetDictionary(PELL_FOURCC('t', 'e', 's', 't'), configuration);
    }
    void SetUp() override {
        LeagueTest::SetUp();
        ASSERT_EQ(Raw(Client("Bob"), "ilcf", kSchedule), 0);
    }
};

TEST_F(InteractiveLeaguesTest, SchedulesCarryTheUsersFavouriteTeam) {
    ASSERT_NE(Manager(), nullptr);
    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->SaveFavoriteTeam(7, c, 11); }), Ok());
    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadSchedules(c); }), Ok());
    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadFavoriteTeams(c); }), Ok());
    EXPECT_EQ(Manager()->GetNumSchedules(), 1);
    EXPECT_EQ(Manager()->GetNumActiveFavoriteTeams(), 1);
    InteractiveLeagueSchedule* s = Manager()->GetScheduleAtIndex(0);
    EXPECT_EQ(s->id, 7);
    EXPECT_EQ(s->slot, 2);
    EXPECT_STREQ(s->name, "Spring");
    EXPECT_EQ(s->uEndTime, 200u);
    EXPECT_FALSE(s->isClosed);
    EXPECT_EQ(s->favTeam, 11);
    EXPECT_TRUE(s->isFavTeamCommitted);
    EXPECT_EQ(s->iMaxTeamChanges, 1);
    EXPECT_EQ(s->iPeakEndOffset, 4);
    // An index the library does not know returns the previous record.
    EXPECT_EQ(Manager()->GetScheduleAtIndex(5), s);
    EXPECT_EQ(s->id, 7);

    // One change is allowed; the next is "too many" (4); unknown teams are 1.
    EXPECT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->SaveFavoriteTeam(7, c, 12); }), Ok());
    EXPECT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->SaveFavoriteTeam(7, c, 10); }), std::vector<int32_t>{4});
    EXPECT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->SaveFavoriteTeam(7, c, 99); }), std::vector<int32_t>{1});
    EXPECT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadTeams(99, c); }), std::vector<int32_t>{1});
}

TEST_F(InteractiveLeaguesTest, TeamsGamesStatisticsAndRivalsOfTheCurrentSchedule) {
    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->SaveFavoriteTeam(7, c, 10); }), Ok());
    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadTeams(7, c); }), Ok());
    ASSERT_EQ(Manager()->GetNumTeams(), 3);
    EXPECT_EQ(Manager()->GetTeamAtIndex(0)->teamId, 10);
    EXPECT_EQ(Manager()->GetTeamAtIndex(0)->userCount, 1);
    EXPECT_EQ(Manager()->GetTeamAtIndex(2)->teamId, 12);

    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadGames(7, c, 1, 0, 0, 12); }), Ok());
    ASSERT_EQ(Manager()->GetNumGames(), 1);
    InteractiveLeagueGame* g = Manager()->GetScheduleGame(0);
    EXPECT_EQ(g->gameId, 2);
    EXPECT_EQ(g->playDate, 170);
    EXPECT_FALSE(g->isOpen);
    EXPECT_TRUE(game.debug.Printed("InteractiveLeaguesManagerConcrete::LoadGames: iScheduleId(7), eGameViewType(1), iTeamId(12)"));

    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadTeamStats(7, c, 10); }), Ok());
    InteractiveLeagueTeamStats* stats = Manager()->GetTeamStats(10);
    EXPECT_EQ(stats->gamesPlayed, 3);
    EXPECT_EQ(stats->wins, 2);
    EXPECT_EQ(stats->losses, 1);
    EXPECT_EQ(stats->ties, 0);
    ASSERT_EQ(Manager()->GetNumRivals(7, 10), 2);
    EXPECT_EQ(Manager()->GetRivalAtIndex(10, 1), 12);
    // A text with fewer fields gives 0 for each missing one.
    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadTeamStats(7, c, 11); }), Ok());
    stats = Manager()->GetTeamStats(11);
    EXPECT_EQ(stats->gamesPlayed, 5);
    EXPECT_EQ(stats->wins, 0);
    EXPECT_EQ(stats->ties, 0);
    EXPECT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadTeamStats(7, c, 12); }), std::vector<int32_t>{1});

    // Online users: Alice favours team 10 and is logged in.
    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadTeams(7, c); }), Ok());
    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadOnlineUsers(7, c); }), Ok());
    EXPECT_EQ(Manager()->GetNumOnlineUsers(7, 10), 1);
    EXPECT_EQ(Manager()->GetNumOnlineUsers(7, 11), 0);
    EXPECT_GT(Manager()->GetCurrentEpochTime(), 1600000000);
}

TEST_F(InteractiveLeaguesTest, ATimeOutGivesFiveForATeamSaveAndFourOtherwise) {
    struct Case {
        const char* kind;
        Operation* (*start)(InteractiveLeaguesManager*, InteractiveLeaguesCallback*);
        int32_t code;
    } cases[] = {
        {"save", [](InteractiveLeaguesManager* m, InteractiveLeaguesCallback* c) { return m->SaveFavoriteTeam(7, c, 10); }, 5},
        {"schedules", [](InteractiveLeaguesManager* m, InteractiveLeaguesCallback* c) { return m->LoadSchedules(c); }, 4},
        {"teams", [](InteractiveLeaguesManager* m, InteractiveLeaguesCallback* c) { return m->LoadTeams(7, c); }, 4},
        {"stats", [](InteractiveLeaguesManager* m, InteractiveLeaguesCallback* c) { return m->LoadTeamStats(7, c, 10); }, 4},
    };
    for (const Case& c : cases) {
        InteractiveLeaguesRecorder callback;
        RefPtr<Operation> operation = c.start(Manager(), &callback);
        ASSERT_NE(operation.Get(), nullptr) << c.kind;
        static_cast<OperationConcrete*>(operation.Get())->GetStrategy()->OperationTimeout(operation);
        EXPECT_EQ(callback.outcome.results, std::vector<int32_t>{c.code}) << c.kind;
        PumpUntil([] { return false; }, 20);
        EXPECT_EQ(callback.outcome.results.size(), 1u) << c.kind;
    }
}

TEST_F(InteractiveLeaguesTest, NewsComesWholeFromTheConfiguredUrl) {
    pellnet::testing::HttpTestServer http;
    ASSERT_TRUE(http.Started());
    http.Serve("/news/7/en.txt", "Round two starts Monday");
    Configure("IL_NEWS_URL", http.Url("/news/$SCHEDULE$/$LANG$.txt"));
    EXPECT_EQ(Manager()->GetNews(), nullptr);
    ASSERT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadNews(7, c); }), Ok());
    ASSERT_NE(Manager()->GetNews(), nullptr);
    EXPECT_STREQ(Manager()->GetNews(), "Round two starts Monday");
    http.ServeStatus("/news/8/en.txt", 404, "");
    EXPECT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadNews(8, c); }), std::vector<int32_t>{0});
    EXPECT_EQ(Manager()->GetNews(), nullptr);
}

TEST(NewsUrlTest, TokensAreReplacedOnceAndTheTextIsCut) {
    struct Case {
        const char* configured;
        const char* expected;
    } cases[] = {
        {"http://h/$SCHEDULE$/$LANG$", "http://h/42/en"},
        {"http://h/static", "http://h/static"},
        {"$LANG$-$LANG$", "en-$LANG$"},
        {"a$SCHEDULE$b$SCHEDULE$", "a42b$SCHEDULE$"},
    };
    for (const Case& c : cases) {
        char url[256];
        BuildNewsUrl(c.configured, 42, url, sizeof url);
        EXPECT_STREQ(url, c.expected) << c.configured;
    }
    char small[8];
    BuildNewsUrl("abcd$SCHEDULE$", 123456, small, sizeof small);
    EXPECT_STREQ(small, "abcd123");
}

TEST_F(InteractiveLeaguesTest, ReportsCarryTheTeamsInTheSessionsOrderOnce) {
    InteractiveLeaguesFacadeConcrete* il = InteractiveLeaguesFacadeConcrete::GetInstance();
    il->SetGameReportInfo("7", "2", "Alice", "Team10", "Bob", "Team11-with-a-long-name");
    LobbyPersistentConcrete* persistent = GetLobbyPersistent();
    ASSERT_NE(persistent, nullptr);
    RefPtr<DictionaryConcrete> first = DictionaryConcrete::Create(512, nullptr);
    RefPtr<DictionaryConcrete> second = DictionaryConcrete::Create(512, nullptr);
    persistent->ReportGameResults(first);
    persistent->ReportGameResults(second);
    char text[32];
    first->GetString("ILSID", "", text, sizeof text);
    EXPECT_STREQ(text, "7");
    first->GetString("ILGID", "", text, sizeof text);
    EXPECT_STREQ(text, "2");
    // Without a game session user 0 is nobody, so it is not "my" user.
    first->GetString("TEAM0", "", text, sizeof text);
    EXPECT_STREQ(text, "Team11-with-a-l");
    first->GetString("TEAM1", "", text, sizeof text);
    EXPECT_STREQ(text, "Team10");
    EXPECT_FALSE(second->KeyExists("ILSID"));
    EXPECT_TRUE(game.debug.Printed("GameSessionReporting My User Name: 'Alice'"));
}

// The connection, and with it the match's session, went before the match
// reported: the kept report takes the fields set for it, with the teams in
// the order of the players it names; the next report has none.
TEST_F(InteractiveLeaguesTest, AMatchReportKeptAfterTheConnectionWentCarriesTheFieldsOnce) {
    UnsentMatchReports& store = UnsentMatchReports::Get();
    store.Clear();
    struct LeftEmpty {
        ~LeftEmpty() { UnsentMatchReports::Get().Clear(); }
    } leftEmpty;
    InteractiveLeaguesFacadeConcrete::GetInstance()->SetGameReportInfo("7", "3", "Alice", "Team10", "Bob", "Team11");
    store.NoteMatchPlayers("Alice", "Alice", "Bob");
    facade->SetQuibState(QUIB_STATE_DISCONNECTED);
    ASSERT_EQ(GetLobbyPersistent(), nullptr);
    RefPtr<DictionaryConcrete> kept = DictionaryConcrete::Create(512, nullptr);
    ASSERT_TRUE(store.KeepReportOfLostMatch(kept));
    char text[32];
    kept->GetString("ILGID", "", text, sizeof text);
    EXPECT_STREQ(text, "3");
    kept->GetString("TEAM0", "", text, sizeof text);
    EXPECT_STREQ(text, "Team10");
    kept->GetString("TEAM1", "", text, sizeof text);
    EXPECT_STREQ(text, "Team11");
    store.Clear();
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() == QUIB_STATE_FRONT_END; }));
    RefPtr<DictionaryConcrete> next = DictionaryConcrete::Create(512, nullptr);
    GetLobbyPersistent()->ReportGameResults(next);
    EXPECT_FALSE(next->KeyExists("ILGID"));
    EXPECT_FALSE(next->KeyExists("TEAM0"));
}

TEST_F(InteractiveLeaguesTest, TheManagerGoesBelowUnsuspendingAndComesBack) {
    InteractiveLeaguesFacadeConcrete* il = InteractiveLeaguesFacadeConcrete::GetInstance();
    ASSERT_NE(Manager(), nullptr);
    InteractiveLeaguesRecorder pending;
    RefPtr<Operation> running = Manager()->LoadSchedules(&pending);
    il->StateChanging(QUIB_STATE_FRONT_END, QUIB_STATE_SUSPENDED);
    EXPECT_EQ(Manager(), nullptr);
    running->Cancel();
    running = nullptr;
    PumpUntil([] { return false; }, 30);
    EXPECT_FALSE(pending.outcome.Done());  // a cancelled load is never answered
    il->StateChanged(QUIB_STATE_SUSPENDED, QUIB_STATE_UNSUSPENDING);
    ASSERT_NE(Manager(), nullptr);
    EXPECT_EQ(Run([&](InteractiveLeaguesRecorder* c) { return Manager()->LoadSchedules(c); }), Ok());
}

// Never logged in (the game shutting down from its front end): the facade
// goes without asking for the lobby's persistent module, which never existed.
class InteractiveLeaguesOfflineTest : public FacadeTest {};

TEST_F(InteractiveLeaguesOfflineTest, TheFacadeGoesQuietlyWithoutALobby) {
    Create();
    InteractiveLeaguesFacadeConcrete::CreateFacade();
    game.debug.Clear();
    InteractiveLeaguesFacadeConcrete::DestroyFacade();
    EXPECT_TRUE(game.debug.reports.empty()) << game.debug.reports.front().message;
}

}  // namespace
}  // namespace QuibTest
