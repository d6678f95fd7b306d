// Hosting, looking up and searching games through the lobby against the
// lobby server.
#include <string>
#include <vector>

#include "tests/quib/lobby/games/games_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Records how a hosting request ended. The ids tell the outcomes apart: -1 means no success was
// reported, and -2 means a success came without a session. Each test declares its log before the
// operation, so the operation's reference is released first.
struct CreateLog final : LobbyCreateGameCallback {
    void LobbyCreateGameSuccess(GameSession* session) override {
        done = true;
        id = session != nullptr ? session->GetId() : -2;
    }
    void LobbyCreateGameFailure(int32_t failure) override {
        done = true;
        code = failure;
    }
    bool done = false;
    int32_t id = -1;
    int32_t code = -1;
};

// Counts results and failures in one counter, so `calls == 1` proves a single answer of either
// kind, and `code` still at -1 proves it was a result. `list` holds a reference, so the list can
// still be examined after the callback has returned.
struct SearchLog final : LobbySearchGameCallback {
    void LobbySearchGameResult(List<GameSessionSummary>* games) override {
        ++calls;
        list = games;
        ids.clear();
        // A null list leaves `ids` empty just as an empty list does. A test that must tell the two
        // apart looks at `list`.
        for (uint32_t i = 0; games != nullptr && i < games->GetNumberOfElements(); ++i)
            ids.push_back(games->GetElementAt(i)->GetId());
    }
    void LobbySearchGameFailure(int32_t failure) override {
        ++calls;
        code = failure;
    }
    int calls = 0;
    int32_t code = -1;
    RefPtr<List<GameSessionSummary>> list;
    std::vector<int32_t> ids;
};

TEST_F(LobbyGamesTest, HostingEndsWhenTheUserIsInTheAnnouncedGame) {
    LobbyCreateGameParams params = TwoPlayerGame("Cup");
    CreateLog log;
    RefPtr<Operation> operation = LobbyGames::CreateGame(&params, &log);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log.done; }));
    // Both callbacks set `done`, so this is what shows that the hosting succeeded.
    EXPECT_EQ(log.code, -1);
    GameSession* current = sessions->GetCurrentGameSession();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(log.id, current->GetId());
    EXPECT_STREQ(current->GetName(), "Cup");
    EXPECT_TRUE(telemetry.Saw("SESS:Create.Unrnk"));
    EXPECT_TRUE(telemetry.Saw("CGOK:Success"));
}

// The Suspended group puts the game manager online for the local user.
TEST_F(LobbyGamesTest, TheGameManagerIsOnlineForTheLocalUser) {
    char persona[32] = {};
    EXPECT_EQ(GameManagerStatus(facade->GetGameManagerApi(), PELL_FOURCC('p', 'e', 'r', 's'), persona, sizeof persona), 5);
    EXPECT_STREQ(persona, "Alice");
}

TEST_F(LobbyGamesTest, RefusedHostingReportsItsFailure) {
    // "filt" and "odd!" give the caller the same failure, so only the telemetry text tells them
    // apart.
    struct Case {
        const char* code;
        int32_t failure;
        const char* telemetry;
    } cases[] = {{"dupl", CREATE_GAME_NOT_FOUND, "CERR:Not Found"},
                 {"filt", CREATE_GAME_UNDEFINED, "CERR:Undefined1"},
                 {"odd!", CREATE_GAME_UNDEFINED, "CERR:Undefined2"}};
    for (const Case& c : cases) {
        // The answer has to be planted before CreateGame, since it replaces the server's reply to
        // that request's `ghst` command.
        Script(std::string("CMD=ghst CODE=") + c.code);
        LobbyCreateGameParams params;
        params.iGameMode = 1;
        CreateLog log;
        RefPtr<Operation> operation = LobbyGames::CreateGame(&params, &log);
        ASSERT_TRUE(PumpUntil([&] { return log.done; })) << c.code;
        EXPECT_EQ(log.code, c.failure) << c.code;
        EXPECT_TRUE(telemetry.Saw(c.telemetry)) << c.code;
        EXPECT_EQ(sessions->GetCurrentGameSession(), nullptr);
    }
    // The text names the code, so the single report belongs to the third case; it is counted once
    // the loop has run all three.
    EXPECT_EQ(game.debug.Count("Create game result error code odd! unexpected."), 1);
}

TEST_F(LobbyGamesTest, LookUpsFindOneGameOrNone) {
    const int32_t id = Hosts("Final");
    ASSERT_GT(id, 0);
    // A lambda has to be without captures to convert to the plain `start` pointer, so the id is
    // passed in as an argument. The name case asks for "final" although the game is "Final": the
    // look-up ignores case.
    struct Case {
        const char* name;
        Operation* (*start)(int32_t id, LobbySearchGameCallback* callback);
        std::vector<int32_t> expected;
    } cases[] = {
        {"by id", [](int32_t i, LobbySearchGameCallback* c) { return LobbyGames::JoinGameById(i, c); }, {id}},
        {"by name", [](int32_t, LobbySearchGameCallback* c) { return LobbyGames::JoinGameByName("final", c); }, {id}},
        {"by session",
         [](int32_t i, LobbySearchGameCallback* c) {
             // The session name is the id behind a fixed prefix: game 7 is looked up as "pelld-7".
             return LobbyGames::JoinGameBySession(("pelld-" + std::to_string(i)).c_str(), c);
         },
         {id}},
        {"unknown", [](int32_t i, LobbySearchGameCallback* c) { return LobbyGames::JoinGameById(i + 100, c); }, {}},
    };
    for (const Case& c : cases) {
        SearchLog log;
        RefPtr<Operation> operation = c.start(id, &log);
        ASSERT_TRUE(PumpUntil([&] { return log.calls > 0; })) << c.name;
        EXPECT_EQ(log.calls, 1) << c.name;
        // This holds for the unknown id too: a game that doesn't exist is an empty result and not
        // a failure.
        EXPECT_EQ(log.code, -1) << c.name;
        EXPECT_EQ(log.ids, c.expected) << c.name;
    }
    // An answer with the code "miss" is a failure, unlike the empty result above, even though the
    // game with this id exists.
    Script("CMD=gget CODE=miss");
    SearchLog missing;
    RefPtr<Operation> operation = LobbyGames::JoinGameById(id, &missing);
    ASSERT_TRUE(PumpUntil([&] { return missing.calls > 0; }));
    EXPECT_EQ(missing.code, SEARCH_GAME_UNDEFINED);
}

TEST_F(LobbyGamesTest, ASearchReportsOnceAfterItsLastGame) {
    // A braced list is evaluated from left to right, so `hosted` is in hosting order. The
    // comparison with `log.ids` below therefore checks the order of the results as well as their
    // content.
    std::vector<int32_t> hosted = {Hosts("One"), Hosts("Two"), Hosts("Three")};
    for (int32_t id : hosted) ASSERT_GT(id, 0);
    SearchGameParameters params;
    SearchLog log;
    RefPtr<Operation> operation = LobbyGames::SearchGames(&params, false, &log);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log.calls > 0; }));
    // The wait ends at the first call, so these further frames give a second report the chance to
    // show up in `calls`.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.ids, hosted);
    EXPECT_TRUE(telemetry.Saw("CMAT:SrchFound.3"));
    EXPECT_TRUE(telemetry.Saw("CMAT:SrchStart.Unrnk"));
}

TEST_F(LobbyGamesTest, AnEmptySearchEndsAtOnce) {
    SearchGameParameters params;
    params.strName = "nothing-like-it";
    SearchLog log;
    RefPtr<Operation> operation = LobbyGames::SearchGames(&params, false, &log);
    ASSERT_TRUE(PumpUntil([&] { return log.calls > 0; }));
    EXPECT_EQ(log.ids, std::vector<int32_t>{});
    // An empty search still delivers a list object; `ids` alone would look the same for a null
    // list.
    ASSERT_NE(log.list, nullptr);
    EXPECT_TRUE(telemetry.Saw("CMAT:SrchEnd.Timeout"));

    // A cancel request reports the empty list without the time-out event.
    telemetry.events.clear();
    char text[32] = "CANCEL=1";
    DictionaryConcrete cancel(text, nullptr);
    SearchGameParameters cancelling;
    cancelling.pSearchParameters = &cancel;
    SearchLog cancelled;
    RefPtr<Operation> second = LobbyGames::SearchGames(&cancelling, false, &cancelled);
    ASSERT_TRUE(PumpUntil([&] { return cancelled.calls > 0; }));
    EXPECT_EQ(cancelled.ids, std::vector<int32_t>{});
    EXPECT_FALSE(telemetry.Saw("CMAT:SrchEnd.Timeout"));
}

TEST_F(LobbyGamesTest, AGameServerSearchCountsItsExtraSeat) {
    const int32_t small = Hosts("Small", "MAXSIZE=2");
    const int32_t large = Hosts("Large", "MAXSIZE=3");
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    SearchGameParameters params;
    params.bGameServer = true;
    params.uMinimumSize = 2;
    params.uMaximumSize = 2;
    SearchLog log;
    RefPtr<Operation> operation = LobbyGames::SearchGames(&params, false, &log);
    // SearchGames adds the extra seat to the caller's own struct before it returns: both bounds go
    // from 2 to 3. The search then fits "Large" with its size of 3 and passes over "Small" with 2.
    // Parameters reused for another search would start from 3.
    EXPECT_EQ(params.uMinimumSize, 3u);
    EXPECT_EQ(params.uMaximumSize, 3u);
    ASSERT_TRUE(PumpUntil([&] { return log.calls > 0; }));
    EXPECT_EQ(log.ids, std::vector<int32_t>{large});
}

TEST_F(LobbyGamesTest, SearchFailuresAndCancel) {
    Script("CMD=gsea CODE=urom");
    SearchGameParameters params;
    SearchLog unknownRoom;
    RefPtr<Operation> first = LobbyGames::SearchGames(&params, false, &unknownRoom);
    ASSERT_TRUE(PumpUntil([&] { return unknownRoom.calls > 0; }));
    EXPECT_EQ(unknownRoom.code, SEARCH_GAME_UNDEFINED);
    EXPECT_TRUE(telemetry.Saw("EROR:UnknownRoom"));

    // Cancelled before the answer: failure 2, once.
    SearchLog cancelled;
    RefPtr<Operation> second = LobbyGames::SearchGames(&params, false, &cancelled);
    // No frame runs between the request and the cancel.
    second->Cancel();
    // A fixed number of frames, not a wait for the first call, so that an answer arriving after
    // the cancel would be counted as a second call.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_EQ(cancelled.code, SEARCH_GAME_CANCELLED);

    LobbyGames::CancelGameSearch();
    EXPECT_TRUE(telemetry.Saw("CMAT:SrchEnd"));
}

}  // namespace
}  // namespace QuibTest
