// The matchup service against a real lobby server: its match-up values and
// game settings, the sorted table of found games, hosting, joining, quick
// match and their failures, each reported to the scripts as an event.
#include "quib/core/base/game_facade.h"
#include "quib/game/session/game_session_summary.h"
#include "quib/users/user.h"
#include "quib/users/user_manager.h"
#include "quibinterface/common/binding_settings.h"
#include "tests/quibinterface/common/matchup/matchup_fixture.h"

namespace bindtest {
namespace {

using Quib::RefPtr;

// Plays the scripts' part towards the matchup service: it sets values by key, starts a search, a
// hosting, a join or a quick match, pumps frames until the event arrives, and reads the outcome
// through the recorders. The values stay in the service between calls, so a test that starts over
// calls SearchAnything, which clears them and asks for any game mode. Failures of the server are
// provoked with Script, which pairs a command with an error code. The table test needs no games on
// the server and works on summaries made from text.
TEST_F(MatchupServiceTest, MatchupValuesTakeTheirDefaults) {
    // The expected opponent defaults are read from the core's parameters, so the cases follow the
    // game's configuration.
    const auto* core = facade->GetCoreGameParameters();
    struct Case {
        int32_t key;
        int32_t value;
        std::string expected;
    } cases[] = {
        {CMatchup::KEY_LEVEL_RANGE, -1, "i:100"},
        {CMatchup::KEY_LEVEL_RANGE, 7, "i:7"},
        {CMatchup::KEY_MAXIMUM_DNF, -1, "i:100"},
        {CMatchup::KEY_MINIMUM_OPPONENTS, -1, Int(int32_t(core->m_Server.m_uGameParametersMinPlayers))},
        {CMatchup::KEY_MAXIMUM_OPPONENTS, -1, Int(int32_t(core->m_Server.m_uGameParametersMaxPlayers))},
        {CMatchup::KEY_MAXIMUM_OPPONENTS, 4, "i:4"},
        {CMatchup::KEY_PUBLIC_SLOTS, -1, "i:0"},
        {CMatchup::KEY_GAME_MODE, -1, "i:-1"},
        {CMatchup::KEY_PRIVATE, 1, "b:1"},
        {CMatchup::KEY_STANDBY, 0, "b:0"},
    };
    // -1 asks for a key's default: the level range turns -1 into 100 but keeps 7. For the game
    // mode -1 is itself a value, any mode, and comes back unchanged. The private and standby keys
    // are set as integers and read back as booleans.
    for (const Case& c : cases) {
        Set(c.key, c.value);
        EXPECT_EQ(Value(c.key), c.expected) << c.key << " " << c.value;
    }
    // Booleans from the scripts count as 0 or 1.
    SetFlag(CMatchup::KEY_SECOND_PRIVATE, true);
    EXPECT_EQ(Value(CMatchup::KEY_SECOND_PRIVATE), "b:1");
}

TEST_F(MatchupServiceTest, OtherKeysBecomeGameSettings) {
    // The pointer is kept for the whole test and read again after ClearMatchupValues, which
    // therefore has to empty this dictionary in place, not replace it.
    Quib::DictionaryConcrete* settings = service.GetCustomValues();
    ASSERT_NE(settings, nullptr);
    Set(20, 5);
    // Key 20 is stored as "GS20". The fallback -9 is a number no case stores, so a missing setting
    // cannot pass for a 0 or a -1.
    EXPECT_EQ(settings->GetInteger("GS20", -9), 5);
    EXPECT_EQ(Value(20), "i:5");
    // The build stamp stands in for 'hash' only while the switch is on.
    Set(20, CMatchup::kHashRequest);
    // With the switch off the request is stored as 0, replacing the 5 set before.
    EXPECT_EQ(settings->GetInteger("GS20", -9), 0);
    BindingSettings::SetUseHashForGameSession(true);
    Set(20, CMatchup::kHashRequest);
    // The switches are static and would carry over into other tests, so they are turned back right
    // after the call. The stamp was stored while the switch was on and stays.
    BindingSettings::SetUseHashForGameSession(false);
    EXPECT_EQ(settings->GetInteger("GS20", -9), int32_t(CMatchup::BuildStampHash()));
    // 112 writes setting 14 and is not read back through its own key.
    Set(CMatchup::KEY_SETTING_14, 3);
    // 3 goes in and 1 is stored: the number is converted, not copied.
    EXPECT_EQ(settings->GetInteger("GS14", -9), 1);
    EXPECT_EQ(Value(CMatchup::KEY_SETTING_14), "i:0");
    Set(CMatchup::KEY_GUESTS, 1);
    EXPECT_EQ(settings->GetInteger("GUESTS", -9), 1);
    EXPECT_EQ(Value(CMatchup::KEY_GUESTS), "i:1");
    // The rebroadcaster flag holds only while the host allows it.
    SetFlag(CMatchup::KEY_REBROADCASTER, true);
    EXPECT_EQ(Value(CMatchup::KEY_REBROADCASTER), "b:0");
    BindingSettings::SetUseRebroadcaster(true);
    // The permission counts at the moment of setting. The value is read after the switch is off
    // again and still holds, while the same call made before the switch came on was stored as
    // false.
    SetFlag(CMatchup::KEY_REBROADCASTER, true);
    BindingSettings::SetUseRebroadcaster(false);
    EXPECT_EQ(Value(CMatchup::KEY_REBROADCASTER), "b:1");

    Set(CMatchup::KEY_LEVEL_RANGE, 3);
    // Clearing covers both kinds of value: the custom setting disappears, and the level range goes
    // from 3 back to its default.
    service.ClearMatchupValues();
    EXPECT_FALSE(settings->KeyExists("GS20"));
    EXPECT_EQ(Value(CMatchup::KEY_LEVEL_RANGE), "i:100");
}

TEST(MatchupBuildStamp, IsAnFnv1Hash) {
    // With no input the result is the offset basis, the hash's starting value.
    EXPECT_EQ(CMatchup::Fnv1(""), 0x811C9DC5u);
    // FNV-1 multiplies first and then XORs the byte: the basis times the prime 0x01000193 gives
    // 0x050C5D1F, and XOR with 0x61 for 'a' gives 0x050C5D7E. The FNV-1a order would give another
    // number.
    EXPECT_EQ(CMatchup::Fnv1("a"), 0x050C5D7Eu);
}

// The table over summaries made here: sort orders and cell texts.
TEST_F(MatchupServiceTest, TheResultTableSortsNumbersAsNumbersAndTextWithoutCase) {
    Quib::MemoryStrategy* memory = Quib::GetDefaultMemoryStrategy();
    RefPtr<Quib::List<Quib::GameSessionSummary>> games =
        Quib::AutoRelease(new (__FILE__, __LINE__, 0, memory) Quib::List<Quib::GameSessionSummary>(8, memory));
    // The identifiers tell the two sort orders apart: as numbers they run 9, 10, 100, as text they
    // would run 10, 100, 9.
    const char* texts[] = {"IDENT=10 HOST=bravo MAXSIZE=2 COUNT=1", "IDENT=9 HOST=Alpha MAXSIZE=2 SYSFLAGS=65536",
                           "IDENT=100 HOST=charlie MAXSIZE=2 SYSFLAGS=266240"};
    for (const char* text : texts) {
        RefPtr<Quib::GameSessionSummaryConcrete> game =
            Quib::AutoRelease(new (__FILE__, __LINE__, 0, memory) Quib::GameSessionSummaryConcrete(text));
        games->AddElement(game);
    }

    MatchupResults table;
    table.Set(games);
    // Joins one column's cells in the table's current order, so a single comparison checks both
    // the order and the cell texts.
    auto column = [&](uint32_t c) {
        std::string cells;
        for (uint32_t row = 0; row < table.GetCount(); ++row) {
            char cell[MatchupResults::kColumnSize];
            MatchupResults::FormatColumn(table.GetAt(int32_t(row)), table.GetAt(int32_t(row))->GetHostName(), c, cell);
            cells += (row == 0 ? "" : " ") + std::string(cell);
        }
        return cells;
    };
    table.Sort(0, true);
    EXPECT_EQ(column(0), "9 10 100");
    table.Sort(0, false);
    EXPECT_EQ(column(0), "100 10 9");
    // The row numbers in the checks below rest on this order: row 0 is Alpha, 1 is bravo and 2 is
    // charlie.
    table.Sort(MatchupResults::kNameColumn, true);
    EXPECT_EQ(column(2), "Alpha bravo charlie");
    EXPECT_EQ(column(1), "QUIB_PRIVATE QUIB_WAITING QUIB_LOCKED");
    EXPECT_EQ(column(3), "QUIB_NO QUIB_NO QUIB_YES");
    EXPECT_EQ(column(19), "0 0 0");
    char cell[MatchupResults::kColumnSize];
    // Columns run from 0 to 19: the last one still gave texts above, and 20 is refused.
    EXPECT_FALSE(MatchupResults::FormatColumn(table.GetAt(0), "x", 20, cell));
    EXPECT_FALSE(MatchupResults::IsJoinable(table.GetAt(0)));  // private
    EXPECT_TRUE(MatchupResults::IsJoinable(table.GetAt(1)));
    // Three rows end at index 2. An index past either end gives null, not a fault.
    EXPECT_EQ(table.GetAt(3), nullptr);
    EXPECT_EQ(table.GetAt(-1), nullptr);

    // A list that changed under the order is reported and answers nothing.
    games->RemoveElementAt(0);
    EXPECT_EQ(table.GetAt(0), nullptr);
    EXPECT_EQ(game.debug.Count("List cannot changed under the permutor.  This permutor can't handle that."), 1);
}

TEST_F(MatchupServiceTest, ASearchFillsTheSortedTable) {
    // Before a first search the table is empty, and asking for a row is allowed and answers false.
    EXPECT_EQ(service.GetNumberOfSearchResults(), 0);
    EXPECT_FALSE(service.IsRowEnabled(0));
    const int32_t first = Hosts("bravo");
    const int32_t second = Hosts("Alpha");
    const int32_t third = Hosts("charlie", "MAXSIZE=2 SYSFLAGS=65536");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_GT(third, 0);
    SearchAnything();
    service.OptiMatch(0, 10);
    ASSERT_TRUE(PumpUntilSent("EVENT_SEARCHGAME_SUCCESS|"));
    ASSERT_EQ(service.GetNumberOfSearchResults(), 3);
    // Any value of setting 14 matches, and the search keeps its own copy.
    EXPECT_EQ(service.GetCustomValues()->GetInteger("GS14", 0), -1);
    EXPECT_EQ(service.GetSearchValues()->GetInteger("GS14", 0), -1);

    // The first sort on the column is ascending, and the server numbers games in the order they
    // were hosted, so the first game hosted is in row 0.
    service.Sort(0);
    RecordingStrings row;
    service.GetSearchResult(0, &row);
    ASSERT_EQ(row.values.size(), MatchupResults::kColumnCount);
    EXPECT_EQ(row.values[0], std::to_string(first));
    EXPECT_EQ(row.values[1], "QUIB_WAITING");
    EXPECT_EQ(row.values[3], "QUIB_NO");
    EXPECT_TRUE(service.IsRowEnabled(0));
    EXPECT_FALSE(service.IsRowEnabled(2));  // charlie's game is all private
    RecordingStrings last;
    service.GetSearchResult(2, &last);
    EXPECT_EQ(last.values[1], "QUIB_PRIVATE");
    RecordingObject population;
    service.GetMatchPopulations(0, &population);
    // The whole record is compared, so a third field would fail here: one player, the host, in a
    // game for two.
    EXPECT_EQ(population.fields, (Record{{"current", "i:1"}, {"max", "i:2"}}));

    service.Sort(0);  // the current column: descending
    RecordingStrings top;
    service.GetSearchResult(0, &top);
    EXPECT_EQ(top.values[0], std::to_string(third));
    EXPECT_NE(service.GetSearchResultSession(0), nullptr);

    // The search is already over, so cancelling has no request to stop, but it still empties the
    // results.
    service.CancelMatchupOperation();
    EXPECT_EQ(service.GetNumberOfSearchResults(), 0);
}

TEST_F(MatchupServiceTest, SearchFailuresAndAnEmptySearchAreReported) {
    SearchAnything();
    // No game is hosted in this test, so the search itself succeeds with nothing found, which has
    // an event of its own, apart from the failure below.
    Set(CMatchup::KEY_MAXIMUM_OPPONENTS, 8);
    Set(CMatchup::KEY_MINIMUM_OPPONENTS, 8);
    service.OptiMatch(0, 10);
    ASSERT_TRUE(PumpUntilSent("EVENT_SEARCHGAME_NO_GAME_FOUND|"));
    Script("CMD=gsea CODE=urom");
    // Clears the 8 and 8 set above, so the next search differs from a plain one only in the
    // scripted refusal.
    SearchAnything();
    service.OptiMatch(0, 10);
    ASSERT_TRUE(PumpUntilSent("EVENT_SEARCHGAME_FAILURE|"));
    // Opponent counts below the core's are the caller's fault, reported.
    Set(CMatchup::KEY_MINIMUM_OPPONENTS, 0);
    service.OptiMatch(0, 10);
    // The fault is caught before a request goes out and reported through the debug output, so no
    // frames are pumped.
    EXPECT_EQ(game.debug.Count("Trying to CustomMatch with m_uMinimumOpponents<2"), 1);
}

TEST_F(MatchupServiceTest, HostingWithoutGuestsCreatesAtOnce) {
    SearchAnything();
    Set(CMatchup::KEY_GAME_MODE, 0);  // ranked
    GivenValue text = GivenValue::Of("north");
    service.SetCustomValue("PITCH", &text);
    service.CreateSession("a-very-long-password-text");
    // The password is cut to 16 characters; the 25 given here lose "word-text".
    EXPECT_STREQ(service.GetPassword(), "a-very-long-pass");
    ASSERT_TRUE(PumpUntilSent("EVENT_CREATEGAME_SUCCESS|"));
    // The operation is already released when the success event has been seen.
    EXPECT_EQ(service.GetMatchupOperation(), nullptr);

    RecordingStrings joined;
    service.GetJoinedResult(&joined);
    ASSERT_EQ(joined.values.size(), MatchupResults::kColumnCount);
    // rfind from position 0 tests for a prefix: the game's name starts with the host's, and what
    // follows the dash is left open.
    EXPECT_EQ(joined.values[2].rfind("Alice-", 0), 0u) << joined.values[2];
    EXPECT_EQ(joined.values[3], "QUIB_YES");
    RecordingObject population;
    // Row -1 stands for the game the user is in, where 0 and up are rows of the search results.
    service.GetMatchPopulations(-1, &population);
    EXPECT_EQ(population.fields.at("current"), "i:1");
    RecordingValue pitch;
    // Read back from the game just created, so it shows that the setting made before CreateSession
    // travelled with it.
    service.GetCustomValue("PITCH", &pitch);
    EXPECT_EQ(pitch.value, "s:north");
}

TEST_F(MatchupServiceTest, HostingWithAGuestWaitsForTheHud) {
    SearchAnything();
    Set(CMatchup::KEY_GUESTS, 1);
    service.CreateSession("");
    // With a guest to sign in, nothing is sent yet: the service remembers what to do and holds no
    // operation until HudClosed.
    EXPECT_EQ(service.GetPendingAction(), CMatchup::PENDING_CREATE_THEN_GUESTS);
    EXPECT_EQ(service.GetMatchupOperation(), nullptr);
    // Two guests are refused.
    Set(CMatchup::KEY_GUESTS, 2);
    service.CreateSession("");
    EXPECT_EQ(game.debug.Count("CMatchup::CreateSession: m_uNumberGuests [2] is invalid"), 1);
    // No one signed in as a guest when the HUD closes.
    Set(CMatchup::KEY_GUESTS, 1);
    service.HudClosed();
    // The check for guests runs inside HudClosed, so the event is there without a pumped frame.
    EXPECT_TRUE(log.Saw("EVENT_GAME_FAILURE_INSUFFICIENT_GUESTS|"));
}

TEST_F(MatchupServiceTest, CreateFailuresNameTheirCause) {
    struct Case {
        const char* code;
        const char* event;
    } cases[] = {{"dupl", "EVENT_CREATEGAME_FAILURE_NOT_FOUND|"}, {"odd!", "EVENT_CREATEGAME_FAILURE|"}};
    // A code the service knows gets its own event, and an unknown one falls back to the general
    // failure. Each pass scripts its answer and resets the values before it creates.
    for (const Case& c : cases) {
        Script(std::string("CMD=ghst CODE=") + c.code);
        SearchAnything();
        service.CreateSession("");
        ASSERT_TRUE(PumpUntilSent(c.event)) << c.code;
    }
    // Outside a game there is nothing to read.
    RecordingValue missing;
    // Both creations failed, so there is no current game. The getter then writes an empty text and
    // also reports a join failure.
    service.GetCustomValue("PITCH", &missing);
    EXPECT_EQ(missing.value, "s:");
    EXPECT_TRUE(log.Saw("EVENT_JOIN_GAME_FAILURE|"));
}

TEST_F(MatchupServiceTest, JoiningAFoundGameAndAUsersGame) {
    ASSERT_GT(Hosts("Open", "MAXSIZE=4"), 0);
    SearchAnything();
    // SearchAnything leaves the search at two players, so the limit is raised to take in a game
    // with four seats.
    Set(CMatchup::KEY_MAXIMUM_OPPONENTS, 4);
    service.OptiMatch(0, 10);
    ASSERT_TRUE(PumpUntilSent("EVENT_SEARCHGAME_SUCCESS|"));
    // Row 0 refers to the results of the search, so the search must have succeeded first.
    service.JoinSession(0, "");
    ASSERT_TRUE(PumpUntilSent("EVENT_JOIN_GAME_SUCCESS|"));
    ASSERT_NE(sessions->GetCurrentGameSession(), nullptr);
    // The host and Alice.
    EXPECT_EQ(sessions->GetCurrentGameSession()->GetNumPlayers(), 2u);
}

// Whether Alice's SDK knows the user, in the game given (0: any or none).
bool KnowsUser(const char* name, int32_t game = 0) {
    Quib::UserManager* users = Quib::GetUserManager();
    Quib::User* user = users != nullptr ? users->GetUser(name) : nullptr;
    // A condition for polling: false while the user is unknown, and with a game given also while
    // the user is known but not yet placed in it.
    return user != nullptr && (game == 0 || user->GetGame() == game);
}

TEST_F(MatchupServiceTest, JoiningTheGameOfAUserFindsTheGameTheLobbySaysTheUserIsIn) {
    // A user in no game: the join ends at once in its failure, each time.
    ASSERT_TRUE(server.AddAccount("idle", "pw", "Idle"));
    pellnet::testing::TestClient idle;
    ASSERT_TRUE(idle.ConnectAndLogin(server.Port(), "idle", "pw"));
    ASSERT_TRUE(PumpUntil([] { return KnowsUser("Idle"); })) << "the lobby told Alice of the user";
    // Two calls with no frame between them: the first must be finished when it returns, or the
    // second would be turned down as pending. No such report and two failure events show that both
    // ran to their end.
    service.JoinUsersSession("Idle");
    service.JoinUsersSession("Idle");
    EXPECT_EQ(game.debug.Count("Trying to start joining a users session when another operation is pending"), 0);
    EXPECT_EQ(log.Count("EVENT_JOIN_GAME_FAILURE|"), 2);
    EXPECT_EQ(sessions->GetCurrentGameSession(), nullptr);

    // A user who hosts: the lobby told where the user plays, and that game is joined.
    const int32_t hosted = Hosts("Host", "MAXSIZE=4");
    ASSERT_GT(hosted, 0);
    // Waits for the game as well as the name. A user known without a game would end in the same
    // failure as Idle.
    ASSERT_TRUE(PumpUntil([&] { return KnowsUser("Host", hosted); })) << "the lobby told Alice where the user plays";
    service.JoinUsersSession("Host");
    ASSERT_TRUE(PumpUntilSent("EVENT_JOIN_GAME_SUCCESS|"));
    ASSERT_NE(sessions->GetCurrentGameSession(), nullptr);
    EXPECT_EQ(sessions->GetCurrentGameSession()->GetNumPlayers(), 2u);
}

TEST_F(MatchupServiceTest, QuickMatchJoinsAnOpenGame) {
    ASSERT_GT(Hosts("Open", "MAXSIZE=4 PRIV=1"), 0);
    SearchAnything();
    Set(CMatchup::KEY_GAME_MODE, 1);
    SetFlag(CMatchup::KEY_STANDBY, true);
    service.QuickMatch();
    // QuickMatch copies the standby flag into the custom settings before it returns, so this is
    // checked without pumping.
    EXPECT_EQ(service.GetCustomValues()->GetInteger("STANDBY", 0), 1);
    ASSERT_TRUE(PumpUntilSent("EVENT_MATCHUP_SUCCESS|"));
    // The sent event comes before the outcome, so it is already in the log here.
    EXPECT_TRUE(log.Saw("EVENT_MATCHUP_SENT|"));
    ASSERT_NE(sessions->GetCurrentGameSession(), nullptr);
}

TEST_F(MatchupServiceTest, RefusedQuickMatchesNameTheirCause) {
    // A code without a meaning of its own to the service, so the general failure event is
    // expected.
    Script("CMD=gqwk CODE=odd!");
    SearchAnything();
    Set(CMatchup::KEY_GAME_MODE, 1);
    service.QuickMatch();
    ASSERT_TRUE(PumpUntilSent("EVENT_MATCHUP_FAILURE|"));
}

TEST_F(MatchupServiceTest, CancellingAPendingQuickMatchEndsTheLobbysSearch) {
    SearchAnything();
    Set(CMatchup::KEY_GAME_MODE, 1);
    service.QuickMatch();
    // Cancelling waits until the search is with the lobby. No game is hosted, so nothing can
    // complete it in the meantime.
    ASSERT_TRUE(PumpUntilSent("EVENT_MATCHUP_SENT|"));
    service.CancelMatchupOperation();
    ASSERT_TRUE(PumpUntilSent("EVENT_CANCEL_MATCHUP_SUCCESS|"));
    // A cancelled search ends in the cancel event and is not reported as a failure too.
    EXPECT_FALSE(log.Saw("EVENT_MATCHUP_FAILURE|"));
}

}  // namespace
}  // namespace bindtest
