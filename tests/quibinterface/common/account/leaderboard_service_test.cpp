// The leaderboard service against the lobby server's rankings: a view's
// catalogue, downloads into a spreadsheet, its reads and its sort, and the
// list requests of the current leaderboard.
#include "quibinterface/common/c_leaderboard.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "tests/quibinterface/common/account/front_end_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Two leaderboards, three indices, six variations; 0.0.1 is a friends board.
const char kDescription[] =
    "CATS=2 CAT0=Goals CAT0.IDX=2 IDX0.0=Season IDX0.0.VARS=2 VAR0.0.0=All VAR0.0.0.PARM=16706 "
    "VAR0.0.1=Friends VAR0.0.1.TYPE=budd IDX0.1=Week IDX0.1.VARS=1 VAR0.1.0=Weekly "
    "CAT1=Wins CAT1.IDX=1 IDX1.0=Total IDX1.0.VARS=3 VAR1.0.0=A VAR1.0.1=B VAR1.0.2=C";
const char kHead[] =
    "COLS=4 COL0=Rank COL0.TYPE=~rnk COL1=Name COL1.TYPE=name COL1.DESC=Player COL2=Goals COL2.TYPE=~num "
    "COL3=Ratio COL3.TYPE=~pct";
const char kRows[] = "12,Bob,10,50;0,Alice,2,60;3,Carol,-,70;4,Dave,10,80;5,erin,-,90";

class LeaderboardServiceTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        Rank("SET=VIEW DESC=" + Quote(kDescription));
        Rank("SET=VIEW BOARD=0.0.0 HEAD=" + Quote(kHead) + " ROWS=" + Quote(kRows));
        Rank("SET=VIEW BOARD=0.0.1 HEAD=" + Quote(kHead) + " ROWS=" + Quote(kRows));
        log.Attach(service);
    }
    void TearDown() override {
        service.Terminate();
        service.ClearAdaptor();
        FrontEndTest::TearDown();
    }
    void OpenView() {
        ASSERT_FALSE(service.Initialize("VIEW"));
        ASSERT_TRUE(PumpUntilSent(log, "EVENT_LEADERBOARD_INIT_SUCCESS"));
    }
    void Download(int32_t a, int32_t b, int32_t c) {
        log.Clear();
        service.LoadLeaderboard(a, b, c);
        ASSERT_TRUE(PumpUntilSent(log, "EVENT_LEADERBOARD_DOWNLOAD_SUCCESS"));
    }
    // The "Name:cell" of every row in one column.
    std::vector<std::string> Column(int32_t column) {
        std::vector<std::string> out;
        // The cells share one buffer: copy each before reading the next.
        for (int32_t r = 0; r < service.GetRowCount(); ++r) {
            const std::string name = service.GetCell(r, 1);
            out.push_back(name + ":" + service.GetCell(r, column));
        }
        return out;
    }

    EventLog log;
    CLeaderboard service;
};

TEST_F(LeaderboardServiceTest, TheDefaultViewAnswersAtOnceAndAnotherLoadsItsCatalogue) {
    EXPECT_TRUE(service.Initialize(StatsManagerConcrete::kSetupSetName));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(log.events.empty());

    OpenView();
    RecordingStringVector leaderboards, indices;
    service.GetLeaderboards(&leaderboards);
    EXPECT_EQ(leaderboards.strings, (std::vector<std::string>{"Goals", "Wins"}));
    EXPECT_EQ(leaderboards.entryCounts, std::vector<int32_t>{2});
    service.GetIndices(0, &indices);
    EXPECT_EQ(indices.strings, (std::vector<std::string>{"Season", "Week"}));
    RecordingObjectVector variations;
    service.GetVariations(0, 0, &variations);
    ASSERT_EQ(variations.entries.size(), 2u);
    EXPECT_EQ(variations.entries[0], (Record{{"name", "s:All"}, {"country", "s:AB"}}));
    EXPECT_EQ(variations.entries[1], (Record{{"name", "s:Friends"}, {"country", "s:"}}));
}

TEST_F(LeaderboardServiceTest, AViewTheServerDoesNotKnowFails) {
    EXPECT_FALSE(service.Initialize("NOSUCHVIEW"));
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_LEADERBOARD_INIT_FAILURE"));
    game.debug.Clear();
    RecordingStringVector out;
    service.GetLeaderboards(&out);
    EXPECT_TRUE(out.entryCounts.empty());
    EXPECT_EQ(game.debug.Count("LeaderboardCategoryDownload failed or was not complete"), 1);
}

TEST_F(LeaderboardServiceTest, AViewThatCannotBeAskedForFailsInsteadOfAnsweringReady) {
    // Without the SDK no download can start: the view is not there, so the
    // answer is false with a failure event rather than a ready catalogue.
    Quib::Facade::DestroyFacade();
    CLeaderboard orphan;
    log.Attach(orphan);
    log.Clear();
    EXPECT_FALSE(orphan.Initialize("VIEW"));
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_LEADERBOARD_INIT_FAILURE"});
    orphan.Terminate();
    orphan.ClearAdaptor();
    facade = Create();
}

TEST_F(LeaderboardServiceTest, IndicesOutsideTheCatalogueFailTheDownloadAtOnce) {
    OpenView();
    struct Case {
        int32_t a, b, c;
    };
    for (Case c : {Case{0, 0, 2}, Case{0, 2, 0}, Case{2, 0, 0}, Case{-1, 0, 0}, Case{1, 0, 3}}) {
        log.Clear();
        service.LoadLeaderboard(c.a, c.b, c.c);
        EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_LEADERBOARD_DOWNLOAD_FAILURE"});
    }
    Download(0, 0, 0);
}

TEST_F(LeaderboardServiceTest, ADownloadedBoardIsReadThroughItsSpreadsheet) {
    OpenView();
    Download(0, 0, 0);
    EXPECT_FALSE(service.IsFriendLeaderboard());
    EXPECT_EQ(service.GetRowCount(), 5);
    RecordingObjectVector meta;
    service.GetMetaData(&meta);
    ASSERT_EQ(meta.entries.size(), 4u);
    EXPECT_EQ(meta.entries[1]["header"], "s:Name");
    EXPECT_EQ(meta.entries[1]["description"], "s:Player");
    EXPECT_EQ(meta.entries[1]["alignment"], "s:left");
    EXPECT_EQ(meta.entries[1]["type"], "s:string");
    EXPECT_EQ(meta.entries[3]["alignment"], "s:right");
    EXPECT_EQ(meta.entries[3]["type"], "s:number");
    for (Record& column : meta.entries) EXPECT_EQ(column["style"], column["width"]);
    EXPECT_STREQ(service.GetCell(0, 1), "Bob");
    RecordingStringVector own;
    service.GetUserRow(&own);
    EXPECT_EQ(own.strings, (std::vector<std::string>{"-", "Alice", "2", own.strings.size() > 3 ? own.strings[3] : ""}));
    EXPECT_EQ(own.entryCounts, std::vector<int32_t>{4});
}

TEST_F(LeaderboardServiceTest, CellsOutsideTheSheetAreReportedAndEmpty) {
    OpenView();
    Download(0, 0, 0);
    struct Case {
        int32_t row, column;
        const char* message;
    };
    for (Case c : {Case{-1, 0, "invalid row"}, Case{5, 0, "invalid row"}, Case{0, 4, "invalid start/endColumn"},
                   Case{0, -1, "invalid start/endColumn"}}) {
        game.debug.Clear();
        EXPECT_STREQ(service.GetCell(c.row, c.column), "");
        EXPECT_EQ(game.debug.Count(c.message), 1) << c.row << "," << c.column;
    }
}

TEST_F(LeaderboardServiceTest, SortingTheSameColumnAgainFlipsTheOrder) {
    OpenView();
    Download(0, 0, 0);
    const std::vector<std::string> ascending = {"Alice:2", "Bob:10", "Dave:10", "Carol:-", "erin:-"};
    const std::vector<std::string> descending = {"Bob:10", "Dave:10", "Alice:2", "Carol:-", "erin:-"};
    service.SortData(2);
    EXPECT_EQ(Column(2), ascending);
    service.SortData(2);
    EXPECT_EQ(Column(2), descending);
    service.SortData(2);
    EXPECT_EQ(Column(2), ascending);
    service.SortData(1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Alice:Alice", "Bob:Bob", "Carol:Carol", "Dave:Dave", "erin:erin"}));
    // Right after a download column 0 is the sort column: sorting it turns the order round.
    Download(0, 0, 0);
    service.SortData(0);
    EXPECT_EQ(service.GetSortColumn(), 0);
    service.SortData(2);
    EXPECT_EQ(Column(2), ascending);
}

TEST_F(LeaderboardServiceTest, AFriendsBoardWithoutFriendsFailsWithItsReason) {
    OpenView();
    service.LoadLeaderboard(0, 0, 1);
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_LEADERBOARD_DOWNLOAD_FAILURE:NO_FRIENDS"));
    EXPECT_TRUE(service.IsFriendLeaderboard());
    game.debug.Clear();
    RecordingObjectVector meta;
    service.GetMetaData(&meta);
    EXPECT_TRUE(meta.entryCounts.empty());
    EXPECT_EQ(game.debug.Count("LoadLeaderboard failed or was not complete"), 1);
}

TEST_F(LeaderboardServiceTest, TheListRequestsOfTheCurrentBoardSendTheirEvents) {
    // Without a current leaderboard the clear and the check do nothing.
    OpenView();
    service.ClearFriendBlockList(Leaderboard::kBlockList);
    service.UsersOnlineCheck("alice");
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(log.events.size(), 1u);

    auto next = [&](const std::string& entry) { return PumpUntilSent(log, entry); };
    service.LoadFriendBlockList(Leaderboard::kFriendList);
    EXPECT_TRUE(next("EVENT_LOAD_LIST_SUCCESS"));
    EXPECT_STREQ(service.GetFriendBlockList(), "");
    service.ClearFriendBlockList(Leaderboard::kBlockList);
    EXPECT_TRUE(next("EVENT_CLEAR_LIST_SUCCESS"));
    service.UsersOnlineCheck("alice");
    EXPECT_TRUE(next("EVENT_USERS_ONLINE"));
    service.UsersOnlineCheck("Nobody");
    EXPECT_TRUE(next("EVENT_USERS_OFFLINE"));

    http.Serve("/cpl/WEEK1", "a\nb\n");
    auto* configuration = static_cast<DictionaryCollection*>(facade->GetDictionaryCollection());
    const std::string text = "IL_CPL_URL=" + http.Url("/cpl/$SCHEDULE$");
    configuration->SetDictionary(PELL_FOURCC('c', 'o', 'r', 'e'),
                                 DictionaryConcrete::CreateFromText(256, text.c_str(), nullptr));
    service.LoadCPLeaderboard("WEEK1");
    EXPECT_TRUE(next("EVENT_LOAD_CPL_SUCCESS:a;b;"));
    service.LoadCPLeaderboard("NONE");
    EXPECT_TRUE(next("EVENT_LOAD_CPL_FAILURE"));
}

// A screen that reads its board again while the last read runs (it reads
// every few seconds, whatever the lobby's pace) gets one answer, read after
// it asked: with a result counted in between, the new rows.
TEST_F(LeaderboardServiceTest, AReadAskedWhileAnotherRunsIsAnsweredOnceWithTheRowsOfThen) {
    OpenView();
    Download(0, 0, 0);
    const auto oneAnswer = [&] {
        ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
        for (int i = 0; i < 30; ++i) Frame();
        EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_LEADERBOARD_DOWNLOAD_SUCCESS"});
        EXPECT_EQ(game.debug.Count("2nd operation"), 0);
    };
    log.Clear();
    game.debug.Clear();
    service.LoadLeaderboard(0, 0, 0);
    service.LoadLeaderboard(0, 0, 0);
    oneAnswer();
    EXPECT_EQ(Column(2).front(), "Bob:10");

    // The first read's request went out before the rows changed; the second
    // is asked after.
    log.Clear();
    service.LoadLeaderboard(0, 0, 0);
    Rank("SET=VIEW BOARD=0.0.0 HEAD=" + Quote(kHead) + " ROWS=" + Quote("1,Carol,11,70;2,Bob,10,50"));
    log.Clear();
    game.debug.Clear();
    service.LoadLeaderboard(0, 0, 0);
    oneAnswer();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Carol:11", "Bob:10"}));
}

TEST_F(LeaderboardServiceTest, TerminateDropsEverythingAndARunningDownloadSendsNothing) {
    OpenView();
    service.LoadLeaderboard(0, 0, 0);
    service.Terminate();
    EXPECT_FALSE(service.IsInitialized());
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_LEADERBOARD_INIT_SUCCESS"});
    EXPECT_FALSE(service.IsFriendLeaderboard());
    EXPECT_EQ(service.GetRowCount(), 0);
}

}  // namespace
}  // namespace QuibTest
