// Rankings against a real lobby server: the statistics manager builds the
// tree of a ranking set inside its exact heap, leaderboards download into
// spreadsheets that format, align and sort their cells, and the screens'
// lobby and HTTP requests reach their callbacks.
#include <cstdio>
#include <string>
#include <vector>

#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/gameparams/stats_strategy.h"
#include "quib/lobby/lobby.h"
#include "quib/ranking/spreadsheet.h"
#include "quib/ranking/stats_manager.h"
#include "quib/users/users_install.h"
#include "tests/quib/content/support/content_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Two categories, three indexes, six leaderboards; 0.0.1 is a friends board.
const char kDescription[] =
    "CATS=2 CAT0=Goals CAT0.IDX=2 IDX0.0=Season IDX0.0.VARS=2 VAR0.0.0=All VAR0.0.0.PARM=16706 "
    "VAR0.0.1=Friends VAR0.0.1.TYPE=budd IDX0.1=Week IDX0.1.VARS=1 VAR0.1.0=Weekly "
    "CAT1=Wins CAT1.IDX=1 IDX1.0=Total IDX1.0.VARS=3 VAR1.0.0=A VAR1.0.1=B VAR1.0.2=C";
// Column 1 is the one with a DESC, which GetColumnDescription(1) reads back. Columns 2 and 3 carry
// the numeric types that the alignment and sort tests rely on.
const char kHead[] =
    "COLS=4 COL0=Rank COL0.TYPE=~rnk COL1=Name COL1.TYPE=name COL1.DESC=Player COL2=Goals COL2.TYPE=~num "
    "COL3=Ratio COL3.TYPE=~pct";
// Semicolons part the rows and commas the cells. The values are picked for the sorts: 2 against 10
// tells numeric order from text order, the two 10s and the two "-" cells show whether equal cells
// keep their order, and the lower-case "erin" tests case. Alice's rank 0 gives the cell that is
// shown as empty.
const char kRows[] = "12,Bob,10,50;0,Alice,2,60;3,Carol,-,70;4,Dave,10,80;5,erin,-,90";

class InfoRecorder final : public LeaderboardInfoDownloadCallback {
  public:
    void LeaderboardInfoDownloadSuccess(LeaderboardInfo* i) override {
        info = i;
        categoriesAtSuccess = i->GetCategories() != nullptr ? i->GetCategories()->GetNumberOfElements() : 0;
        ++successes;
    }
    void LeaderboardInfoDownloadFailure(int32_t code) override { failures.push_back(code); }
    // The counted reference keeps the info alive after the callback returns, until LoadSet has
    // taken its own.
    RefPtr<LeaderboardInfo> info;
    uint32_t categoriesAtSuccess = 0;
    int successes = 0;
    std::vector<int32_t> failures;
};

class SetupRecorder final : public LobbySetupCallback {
  public:
    // Each report is appended instead of setting a flag, so a step that reports twice shows up as
    // two entries.
    void LobbySetupStrategyComplete(Operation*, bool success) override { results.push_back(success); }
    std::vector<bool> results;
};

class DownloadRecorder final : public LeaderboardDownloadCallback {
  public:
    void LeaderboardDownloadSuccess(void*, SpreadsheetLeaderboard* s) override { sheet = s; ++successes; }
    void LeaderboardDownloadFailure(void*, int32_t code) override { failures.push_back(code); }
    // Stays null when the download fails, which is how Download tells its caller.
    RefPtr<SpreadsheetLeaderboard> sheet;
    int successes = 0;
    std::vector<int32_t> failures;
};

class RankingTest : public LobbyContentTest {
  protected:
    // The set and its tables must be on the server before a test downloads them. Only boards 0.0.0
    // and 0.0.1 get a table; 0.1.0 is described but has no rows, and the request failure test
    // depends on that.
    void SetUp() override {
        LobbyContentTest::SetUp();
        Rank("SET=PS2 DESC=" + Quote(kDescription));
        Rank("SET=PS2 BOARD=0.0.0 HEAD=" + Quote(kHead) + " ROWS=" + Quote(kRows));
        Rank("SET=PS2 BOARD=0.0.1 HEAD=" + Quote(kHead) + " ROWS=" + Quote(kRows));
        manager = AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap) StatsManagerConcrete(nullptr));
    }
    // Both references go before the base teardown, because the manager was allocated from the
    // game's heap and must not be held past the fixture that owns it.
    void TearDown() override {
        info = nullptr;
        manager = nullptr;
        LobbyContentTest::TearDown();
    }
    // Encodes a text as the value of a one-letter field and returns what follows "X=", hence the
    // offset of 2. The descriptions hold spaces and equals signs of their own, so without the
    // encoding their tags would mix with those of the request around them. The name must stay one
    // letter long, and the encoded text must fit the 4096 bytes.
    static std::string Quote(const char* text) {
        char field[4096] = "";
        TagFieldSetString(field, sizeof field, "X", text);
        return std::string(field + 2);
    }
    // A ranking setup request of the logged-in client ('lset').
    void Rank(const std::string& text) {
        // The lambda captures nothing so that it converts to the plain callback pointer; the flag
        // travels as its context. Only a reply with code 0 sets it, so a refused setup request
        // ends as a failed wait.
        bool answered = false;
        ASSERT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC('l', 's', 'e', 't'), text.c_str(),
                                    [](LobbyApiRefT*, const LobbyMsgT* m, void* done) {
                                        *static_cast<bool*>(done) = m->iCode == 0;
                                    },
                                    &answered),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return answered; }));
    }
    void LoadSet(const char* name = "PS2") {
        InfoRecorder r;
        // The operation is held for the whole wait. The wait ends on failure too, so a failed
        // download shows as a wrong success count and not as a time-out.
        RefPtr<Operation> op = manager->DownloadLeaderboardInfo(name, &r);
        ASSERT_TRUE(PumpUntil([&] { return r.successes + int(r.failures.size()) > 0; }));
        ASSERT_EQ(r.successes, 1);
        // The cast gives the tests the concrete type, and the assignment takes a reference before
        // the local recorder drops its own.
        info = static_cast<LeaderboardInfoConcrete*>(r.info.Get());
    }
    // The three positions are the numbers of the description's VAR tags: Board(1, 0, 2) is
    // VAR1.0.2, named "C". LoadSet must have run, and the returned pointer is not counted, so it
    // is good only while `info` holds the tree.
    LeaderboardConcrete* Board(uint32_t c, uint32_t i, uint32_t v) {
        auto* category = info->GetCategories()->GetElementAt(c);
        auto* index = category->GetIndexes()->GetElementAt(i);
        return static_cast<LeaderboardConcrete*>(index->GetLeaderboards()->GetElementAt(v));
    }
    RefPtr<SpreadsheetLeaderboard> Download(LeaderboardConcrete* board) {
        DownloadRecorder r;
        RefPtr<Operation> op = board->Download(&r);
        // The expectation is a non-fatal one because a fatal assertion can't be used in a function
        // that returns a value. Callers check the returned sheet for null instead.
        EXPECT_TRUE(PumpUntil([&] { return r.successes + int(r.failures.size()) > 0; }));
        return r.sheet;
    }

    RefPtr<StatsManagerConcrete> manager;
    RefPtr<LeaderboardInfoConcrete> info;
};

TEST_F(RankingTest, TheTreeMirrorsTheSetAndFillsItsHeapExactly) {
    LoadSet();
    List<LeaderboardCategory>* categories = info->GetCategories();
    ASSERT_EQ(categories->GetNumberOfElements(), 2u);
    EXPECT_STREQ(categories->GetElementAt(0)->GetName(), "Goals");
    EXPECT_STREQ(categories->GetElementAt(1)->GetName(), "Wins");
    EXPECT_EQ(categories->GetElementAt(0)->GetIndexes()->GetNumberOfElements(), 2u);
    EXPECT_STREQ(categories->GetElementAt(0)->GetIndexes()->GetElementAt(1)->GetName(), "Week");
    EXPECT_EQ(categories->GetElementAt(1)->GetIndexes()->GetElementAt(0)->GetLeaderboards()->GetNumberOfElements(), 3u);
    EXPECT_STREQ(Board(1, 0, 2)->GetName(), "C");
    auto* heap = static_cast<LeaderboardMemoryStrategy*>(info->GetMemoryStrategy());
    // The arguments are the totals over the whole tree: 2 categories, 2 + 1 = 3 indexes and 2 + 1
    // + 3 = 6 leaderboards.
    EXPECT_EQ(heap->GetHeapSize(), LeaderboardInfoConcrete::HeapSize(2, 3, 6));
    // Used and reserved size must be equal, so a change to what the tree allocates has to be
    // matched in HeapSize.
    EXPECT_EQ(heap->GetUsed(), heap->GetHeapSize());
    // The parameter's two low bytes as characters.
    char parameter[8];
    // The description gives PARM=16706, which is 65 * 256 + 66, so the bytes are 'A' and 'B' with
    // the higher one first.
    Board(0, 0, 0)->GetParameter(parameter, sizeof parameter);
    EXPECT_STREQ(parameter, "AB");
    // The TYPE=budd tag of VAR0.0.1 makes the difference here; VAR0.0.0 has no TYPE.
    EXPECT_TRUE(Board(0, 0, 1)->IsBuddyLeaderboard());
    EXPECT_FALSE(Board(0, 0, 0)->IsBuddyLeaderboard());
}

TEST_F(RankingTest, TheSetupStepKeepsTheInfoAndReportsOnce) {
    // The set is replaced with one of three categories, so the count below can only come from this
    // description and not from the two-category one of SetUp.
    Rank("SET=PS2 DESC=" + Quote("CATS=3 CAT0=a CAT0.IDX=1 IDX0.0=i IDX0.0.VARS=1 VAR0.0.0=v CAT1=b CAT1.IDX=1 "
                                 "IDX1.0=i IDX1.0.VARS=1 VAR1.0.0=v CAT2=c CAT2.IDX=1 IDX2.0=i IDX2.0.VARS=1 VAR2.0.0=v"));
    SetupRecorder setup;
    RefPtr<Operation> step = manager->StartSetupStep(&setup);
    ASSERT_NE(step.Get(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !setup.results.empty(); }));
    // Comparing the whole vector checks the value and also that there was exactly one report.
    EXPECT_EQ(setup.results, std::vector<bool>{true});
    ASSERT_NE(manager->GetLeaderboardInfo(), nullptr);
    List<LeaderboardCategory>* categories = manager->GetLeaderboardInfo()->GetCategories();
    ASSERT_EQ(categories->GetNumberOfElements(), 3u);
    EXPECT_STREQ(categories->GetElementAt(2)->GetName(), "c");

    // A set the server does not know fails the step and keeps the old info.
    LeaderboardInfo* kept = manager->GetLeaderboardInfo();
    InfoRecorder missing;
    RefPtr<Operation> op = manager->DownloadLeaderboardInfo("NONE", &missing);
    ASSERT_TRUE(PumpUntil([&] { return !missing.failures.empty(); }));
    EXPECT_EQ(missing.failures, std::vector<int32_t>{LeaderboardInfoDownloadCallback::kRequestFailed});
    // The pointers are compared, so the manager must still hold the very same object and not an
    // equal copy.
    EXPECT_EQ(manager->GetLeaderboardInfo(), kept);
}

TEST_F(RankingTest, ASecondSetupStepAndADestroyedManagerAreReported) {
    SetupRecorder setup;
    RefPtr<Operation> first = manager->StartSetupStep(&setup);
    // The second start comes while the first is still pending. It finds the callback and the
    // operation already set, and each of the two broken conditions is noted once.
    RefPtr<Operation> second = manager->StartSetupStep(&setup);
    EXPECT_EQ(game.debug.Count("m_pLobbySetupCallback == NULL"), 1);
    EXPECT_EQ(game.debug.Count("m_pLobbySetupOperation == NULL"), 1);
    // Dropping the manager with the step still open must report the failure at once: nothing is
    // pumped between this line and the check.
    manager = nullptr;
    EXPECT_EQ(setup.results, std::vector<bool>{false});
    // Pumping gives a late answer of the server the chance to arrive; it must not add a second
    // report.
    PumpFor(50);
    EXPECT_EQ(setup.results, std::vector<bool>{false});
}

TEST_F(RankingTest, CellsAreFormattedAndAligned) {
    LoadSet();
    RefPtr<SpreadsheetLeaderboard> sheet = Download(Board(0, 0, 0));
    ASSERT_NE(sheet.Get(), nullptr);
    EXPECT_EQ(sheet->GetRowCount(), 5);
    EXPECT_EQ(sheet->GetColumnCount(), 4);
    EXPECT_STREQ(sheet->GetCell(0, 0), "12");
    EXPECT_STREQ(sheet->GetCell(1, 0), "-");  // rank 0 shows the empty cell
    EXPECT_STREQ(sheet->GetCell(0, 1), "Bob");
    // Column 9 lies past the four columns and answers an empty string, not the "-" of an empty
    // cell.
    EXPECT_STREQ(sheet->GetCell(0, 9), "");
    // The own row came first and stays.
    EXPECT_STREQ(sheet->GetCell(SpreadsheetLeaderboard::kOwnRow, 1), "Alice");
    // The own row is addressed by a constant of its own and isn't one of the five rows counted
    // above.
    EXPECT_STREQ(sheet->GetCell(SpreadsheetLeaderboard::kOwnRow, 2), "2");
    EXPECT_STREQ(sheet->GetRowName(3), "Dave");
    EXPECT_STREQ(sheet->GetColumnDescription(1), "Player");

    SpreadsheetColumnInfo info;
    sheet->GetColumnInfo(info, 3);
    // With no alignment given in the header, the column's type decides: '~pct' is numeric and goes
    // right, 'name' is text and goes left.
    EXPECT_EQ(info.m_eAlignment, SpreadsheetColumnInfo::kRight);
    EXPECT_EQ(info.m_eDataType, SpreadsheetColumnInfo::kNumeric);
    sheet->GetColumnInfo(info, 1);
    EXPECT_EQ(info.m_eAlignment, SpreadsheetColumnInfo::kLeft);
    EXPECT_EQ(info.m_eDataType, SpreadsheetColumnInfo::kText);
    sheet = nullptr;

    // The table of the same board is replaced, and a new download sees it without loading the set
    // again. The column's parameter "A=l" must win over the right alignment that '~pct' has by
    // default.
    Rank("SET=PS2 BOARD=0.0.0 HEAD=" + Quote("COLS=1 COL0.TYPE=~pct COL0.PARM=\"A=l\"") + " ROWS=a");
    sheet = Download(Board(0, 0, 0));
    ASSERT_NE(sheet.Get(), nullptr);
    sheet->GetColumnInfo(info, 0);
    EXPECT_EQ(info.m_eAlignment, SpreadsheetColumnInfo::kLeft);
}

// The own row is named for the local user's persona, the lobby login
// slot's name.
TEST_F(RankingTest, TheOwnRowIsNamedForTheLocalUser) {
    LoadSet();
    RefPtr<SpreadsheetLeaderboard> sheet = Download(Board(0, 0, 0));
    ASSERT_NE(sheet.Get(), nullptr);
    // The modules are installed only after the sheet was downloaded, so the name has to be looked
    // up when it is asked for.
    InstallUserModules();
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    facade->SetLobbyLoginSlotIndex(0);
    // The expected name is the lower-case one of the login slot, whereas the cell in the name
    // column reads "Alice".
    EXPECT_STREQ(sheet->GetRowName(SpreadsheetLeaderboard::kOwnRow), "alice");
}

// The host's statistics strategy formats each cell with the decimal value
// of its column's parameter text.
TEST_F(RankingTest, ACellIsFormattedWithItsColumnsParameter) {
    // The strategy prints the parameter in front of the value, so one cell shows both what was
    // passed and which column it came from.
    struct Stats final : StatsStrategy {
        int32_t ExtractIntegerStat(void*, int32_t) override { return 0; }
        void ExtractStringStat(int32_t parameter, const char* value, char* buffer, uint32_t size) override {
            snprintf(buffer, size, "%d:%s", parameter, value);
        }
    } stats;
    // Set before the download, so the strategy is in place whenever the sheet formats its cells.
    game.stats = &stats;
    LoadSet();
    Rank("SET=PS2 BOARD=0.0.0 HEAD=" +
         Quote("COLS=2 COL0=Goals COL0.TYPE=~num COL0.PARM=3 COL1=Name COL1.TYPE=name") + " ROWS=" + Quote("10,Bob"));
    RefPtr<SpreadsheetLeaderboard> sheet = Download(Board(0, 0, 0));
    ASSERT_NE(sheet.Get(), nullptr);
    EXPECT_STREQ(sheet->GetCell(0, 0), "3:10");
    // A column without a PARM is formatted as well, with the parameter 0.
    EXPECT_STREQ(sheet->GetCell(0, 1), "0:Bob");
    // The sheet goes first and the strategy is unhooked next, because `stats` lives on this
    // function's stack and must not be reachable once the test returns.
    sheet = nullptr;
    game.stats = nullptr;
}

// Lists the rows in their present order as "name:cell". The name is needed to tell rows with equal
// cells apart, such as "Bob:10" and "Dave:10".
std::vector<std::string> Column(SpreadsheetLeaderboard* sheet, int32_t column) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < sheet->GetRowCount(); ++r) {
        const std::string name = sheet->GetRowName(r);  // both answer the same cell buffer
        out.push_back(name + ":" + sheet->GetCell(r, column));
    }
    return out;
}

TEST_F(RankingTest, SortsKeepEqualCellsInOrderAndEmptyCellsLast) {
    LoadSet();
    RefPtr<SpreadsheetLeaderboard> sheet = Download(Board(0, 0, 0));
    ASSERT_NE(sheet.Get(), nullptr);
    sheet->Sort(2, false);
    EXPECT_EQ(Column(sheet, 2), (std::vector<std::string>{"Alice:2", "Bob:10", "Dave:10", "Carol:-", "erin:-"}));
    // Descending isn't the ascending order read backwards: Bob stays before Dave, and the empty
    // cells stay at the end.
    sheet->Sort(2, true);
    EXPECT_EQ(Column(sheet, 2), (std::vector<std::string>{"Bob:10", "Dave:10", "Alice:2", "Carol:-", "erin:-"}));
    sheet->Sort(1, false);
    EXPECT_EQ(Column(sheet, 1),
              (std::vector<std::string>{"Alice:Alice", "Bob:Bob", "Carol:Carol", "Dave:Dave", "erin:erin"}));
    // Case is ignored: compared by bytes, 'C' (0x43) would come before 'b' (0x62).
    EXPECT_LT(SpreadsheetUtility::TextOrder()->Compare("b", "C"), 0);
    // As text "10" would come before "2", so this holds only if the values are compared as
    // numbers.
    EXPECT_LT(SpreadsheetUtility::NumericOrder()->Compare("2", "10"), 0);
}

// A lobby whose words for the empty cell of a '~num' column are "10"; it
// notes each localisation it is asked for.
class WordingLobby final : public Lobby {
  public:
    explicit WordingLobby(MemoryStrategy* memory) : Lobby(memory) {}
    void Localize(uint32_t tag, const char* input, char* output, int32_t size) override {
        // Unpacks the four-character tag, highest byte first, into a terminated string: '~num'
        // becomes "~num".
        char type[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), '\0'};
        asked.push_back(std::string(type) + ":" + input + ":" + std::to_string(size));
        snprintf(output, size_t(size), "%s", tag == PELL_FOURCC('~', 'n', 'u', 'm') ? "10" : input);
    }
    // The remaining overrides give empty answers; they are here so that the class can be
    // instantiated, and Localize alone does any work.
    int32_t GetLobbyUserCount() override { return 0; }
    int32_t GetServerPopulation() override { return 0; }
    List<LobbyCategory>* GetCategories() override { return nullptr; }
    LobbyCategory* GetCategory(int32_t) override { return nullptr; }
    LobbyRoom* GetRoomById(int32_t) override { return nullptr; }
    Operation* SendCommand(uint32_t, Dictionary*, LobbyCommandCallback*) override { return nullptr; }
    LobbyRoom* GetRoomByName(const char*) override { return nullptr; }
    LobbyRoom* GetCurrentRoom() override { return nullptr; }
    Operation* CreateRoom(const CreateRoomParameters*, LobbyCreateRoomCallback*) override { return nullptr; }
    Operation* StartLatencyCheck(int32_t, LatencyObserver*) override { return nullptr; }
    bool AddSortCriteria(LobbySortCriteria*) override { return false; }
    const char* GetSortLabel() override { return ""; }
    void CycleSortCriteria(int32_t) override {}
    void SetLobbyTimeout(uint32_t) override {}
    void ResetLobbyTimeout() override {}
    void AddKeepAliveRequest() override {}
    void RemoveKeepAliveRequest() override {}
    Operation* JoinRoom(int32_t, int32_t, const char*, LobbyEnterRoomCallback*) override { return nullptr; }
    Operation* FindUser(const char*, LobbyFindUserCallback*) override { return nullptr; }
    // Static because the lobby is made by a module factory and the test has no pointer to it. The
    // list outlives each lobby, so a test has to clear it before use.
    static inline std::vector<std::string> asked;
};

// Has the shape the module factory table expects. The object is built in the strategy it is given,
// and the second argument isn't needed.
Module* CreateWordingLobby(MemoryStrategy* strategy, uint32_t) {
    return AutoRelease(new (__FILE__, __LINE__, 0, strategy) WordingLobby(strategy));
}

// The sort finds the empty cells by the lobby's words for them in the
// column's type: here the cells "10" are the empty ones and go last.
TEST_F(RankingTest, TheSortsEmptyCellIsTheLobbysWordsForIt) {
    LoadSet();
    RefPtr<SpreadsheetLeaderboard> sheet = Download(Board(0, 0, 0));
    ASSERT_NE(sheet.Get(), nullptr);
    // The sheet is downloaded before the lobby is swapped, so its cells keep the usual "-".
    // Clearing here leaves only what is asked from now on.
    WordingLobby::asked.clear();
    // The factory must be registered before the change of state, since entering the front end is
    // what makes the lobby available.
    SetGroupModuleFactory(GroupModuleId::Lobby, GroupModuleFactory{&CreateWordingLobby});
    facade->SetQuibState(QUIB_STATE_FRONT_END);
    ASSERT_TRUE(facade->IsLobbyAvailable());
    sheet->Sort(2, false);
    // The empty cell's words are asked for once per sort, not once per row, with the column's
    // type, the text "-" and a buffer of 128 bytes.
    EXPECT_EQ(WordingLobby::asked, std::vector<std::string>{"~num:-:128"});
    // The "-" cells now count as ordinary values and come before 2, while the two cells reading
    // "10" are taken as empty and go last in their old order.
    EXPECT_EQ(Column(sheet, 2), (std::vector<std::string>{"Carol:-", "erin:-", "Alice:2", "Bob:10", "Dave:10"}));
}

TEST_F(RankingTest, AFriendsBoardWithoutFriendsFailsBeforeItsSecondFetch) {
    LoadSet();
    DownloadRecorder r;
    // SetUp gave this board the same table as 0.0.0, so the failure isn't for want of rows: Alice
    // has no friends, and that has a code of its own.
    RefPtr<Operation> op = Board(0, 0, 1)->Download(&r);
    ASSERT_TRUE(PumpUntil([&] { return r.successes + int(r.failures.size()) > 0; }));
    EXPECT_EQ(r.failures, std::vector<int32_t>{LeaderboardDownloadCallback::kNoFriends});
    // A board the server has no rows for fails as a request.
    DownloadRecorder week;
    RefPtr<Operation> other = Board(0, 1, 0)->Download(&week);
    ASSERT_TRUE(PumpUntil([&] { return week.successes + int(week.failures.size()) > 0; }));
    EXPECT_EQ(week.failures, std::vector<int32_t>{LeaderboardDownloadCallback::kRequestFailed});
}

// One recorder serves all four interfaces and writes to a single log, so a call to the wrong
// callback shows up as the wrong text.
class ScreenRecorder final : public LeaderboardLoadListCallback,
                             public LeaderboardClearListCallback,
                             public LeaderboardUsersOnlineCallback,
                             public LeaderboardLoadCplCallback {
  public:
    void LeaderboardLoadListSuccess() override { events.push_back("loaded"); }
    void LeaderboardLoadListFailure(int32_t code) override { events.push_back("load failed " + std::to_string(code)); }
    void LeaderboardClearListSuccess() override { events.push_back("cleared"); }
    void LeaderboardClearListFailure(int32_t code) override { events.push_back("clear failed " + std::to_string(code)); }
    void LeaderboardUserOnline() override { events.push_back("online"); }
    void LeaderboardUserOffline() override { events.push_back("offline"); }
    void LeaderboardUserOnlineFailure() override { events.push_back("online failed"); }
    void LeaderboardCplLoaded(const char* text) override { events.push_back(std::string("cpl ") + text); }
    void LeaderboardCplFailure() override { events.push_back("cpl failed"); }
    std::vector<std::string> events;
};

TEST_F(RankingTest, TheScreensRequestsReachTheirCallbacks) {
    LoadSet();
    LeaderboardConcrete* board = Board(0, 0, 0);
    ScreenRecorder r;
    // The request is started while the argument is evaluated, before `before` is read. A callback
    // fired inside the starting call would therefore not end the wait: an answer has to arrive
    // while pumping.
    auto next = [&](Operation* op) {
        RefPtr<Operation> keep = op;
        const size_t before = r.events.size();
        EXPECT_TRUE(PumpUntil([&] { return r.events.size() > before; }));
        return r.events.empty() ? std::string() : r.events.back();
    };
    // The buffer starts with a text so that the check for "" proves that it was written, even for
    // an empty friends list.
    char list[Leaderboard::kListBufferSize] = "unchanged";
    EXPECT_EQ(next(board->LoadList(&r, Leaderboard::kFriendList, list)), "loaded");
    EXPECT_STREQ(list, "");
    EXPECT_EQ(next(board->ClearList(&r, Leaderboard::kBlockList)), "cleared");
    EXPECT_EQ(next(board->CheckUserOnline(&r, "alice")), "online");
    EXPECT_EQ(next(board->CheckUserOnline(&r, "Nobody")), "offline");

    http.Serve("/cpl/WEEK1", "a\nb\n");
    auto* configuration = static_cast<DictionaryCollection*>(facade->GetDictionaryCollection());
    const std::string text = "IL_CPL_URL=" + http.Url("/cpl/$SCHEDULE$");
    // The 'core' dictionary supplies the address pattern, in which $SCHEDULE$ gives way to the
    // requested name: "WEEK1" is fetched from /cpl/WEEK1.
    configuration->SetDictionary(PELL_FOURCC('c', 'o', 'r', 'e'), DictionaryConcrete::CreateFromText(256, text.c_str(), nullptr));
    // The served text "a\nb\n" arrives with each line break turned into a semicolon.
    EXPECT_EQ(next(board->LoadCpl(&r, "WEEK1")), "cpl a;b;");
    // Nothing is served under /cpl/NONE, so the HTTP failure must reach the failure callback.
    EXPECT_EQ(next(board->LoadCpl(&r, "NONE")), "cpl failed");
}

}  // namespace
}  // namespace QuibTest
