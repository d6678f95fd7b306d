// Matchup, the end of a matchup search and the rematch step against the
// lobby server.
#include <string>
#include <vector>

#include "pellnet/nettick.h"
#include "quib/core/settings/lobby_setting_storage.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "tests/quib/lobby/games/games_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Keeps the callbacks in the order they came. A matchup that the server accepts gives two events,
// "sent" and then its end, so tests wait for a size of 2; one that is refused gives its failure
// alone.
struct MatchupLog final : LobbyMatchupCallback {
    void LobbyMatchupSent() override { events.push_back("sent"); }
    void LobbyMatchupSuccess(GameSession* session) override {
        events.push_back("success");
        id = session != nullptr ? session->GetId() : -2;
    }
    void LobbyMatchupFailure(int32_t code) override { events.push_back("failure " + std::to_string(code)); }
    std::vector<std::string> events;
    int32_t id = -1;
};

struct EndLog final : LobbyCancelMatchupCallback {
    void LobbyMatchupCancelled() override { Add("cancelled"); }
    void LobbyMatchupMatched() override { Add("matched"); }
    void LobbyCancelMatchupFailure(int32_t code) override { Add("failure " + std::to_string(code)); }
    void Add(const std::string& event) {
        events.push_back(event);
        // The time is taken inside the callback, so it doesn't include frames the test runs
        // afterwards.
        at = NetConnElapsed();
    }
    std::vector<std::string> events;
    int32_t at = 0;
};

// A game manager request's answer: its code and the game it names.
struct GameReply {
    bool in = false;
    int32_t code = -1;
    int32_t id = -1;
    // Has the signature of a game manager callback; `context` is the GameReply handed over with
    // the request, which has to stay alive until the answer is in. Callers wait on `in`, because a
    // `code` or `id` of -1 can't say whether an answer came.
    static void Take(GameManagerRefT*, const LobbyMsgT* message, void* context) {
        auto* reply = static_cast<GameReply*>(context);
        reply->in = true;
        reply->code = message->iCode;
        // An answer without a GID field leaves the id at -1.
        reply->id = TagFieldGetNumber(TagFieldFind(message->pData, "GID"), -1);
    }
};

class MatchupTest : public LobbyGamesTest {
  protected:
    // Parameters for a game of one or two users. With a minimum of 1 a search can end in a game
    // hosted by somebody else; tests in which Alice has to wait for Bob's own search raise the
    // minimum to 2. The returned RefPtr holds its own reference besides the one AutoRelease gives
    // up later.
    RefPtr<MatchupParameters> Parameters() {
        RefPtr<MatchupParameters> parameters =
            AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) MatchupParameters());
        parameters->iGameMode = 1;
        parameters->uMinimumUsers = 1;
        parameters->uMaximumUsers = 2;
        return parameters;
    }
    // Alice joins the game that Bob hosts, and Bob starts it: the two play
    // its match. `game` takes the game's identifier.
    void PlayBobsGame(int32_t* game) {
        *game = Hosts("Bob");
        // A failed ASSERT leaves only this helper and not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE. ASSERT also requires a void function, which is why the id goes
        // out through a pointer.
        ASSERT_GT(*game, 0);
        GameManagerRefT* alice = facade->GetGameManagerApi();
        ASSERT_NE(alice, nullptr);
        GameReply joined;
        // The return value only tells that the request was taken on; its outcome arrives later
        // through GameReply::Take and is checked as `joined.code`.
        ASSERT_GT(GameManagerJoinCb(alice, ("IDENT=" + std::to_string(*game)).c_str(), &GameReply::Take, &joined), 0);
        ASSERT_TRUE(PumpUntil([&] { return joined.in; }));
        ASSERT_EQ(joined.code, 0);
        GameReply started;
        // The start goes through the hosting player's own game manager, not Alice's. NAME is the
        // name the game was hosted under above.
        ASSERT_GT(GameManagerStartCb(players[0]->games, "NAME=Bob", &GameReply::Take, &started), 0);
        ASSERT_TRUE(PumpUntil([&] { return started.in; }));
        ASSERT_EQ(started.code, 0);
        for (int i = 0; i < 10; ++i) Frame();
    }
};

TEST_F(MatchupTest, AMatchupJoinsAnOpenGame) {
    const int32_t id = Hosts("Open", "MAXSIZE=4 PRIV=1");
    ASSERT_GT(id, 0);
    MatchupLog log;
    RefPtr<MatchupParameters> parameters = Parameters();
    RefPtr<Operation> operation = LobbyGames::Matchup(parameters, &log);
    ASSERT_NE(operation, nullptr);
    // Waiting for the first event would stop at "sent", before the game is known.
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 2; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"sent", "success"}));
    EXPECT_EQ(log.id, id);
    EXPECT_TRUE(telemetry.Saw("QMAT:SrchNew.Unrnk"));
    EXPECT_TRUE(telemetry.Saw("QMAT:SrchFound"));
}

TEST_F(MatchupTest, AMatchupNeverPlacedEndsTheSearchAtItsTimeOut) {
    facade->GetCoreGameParameters()->m_Server.m_uLobbyMatchupTimeout = 300;
    MatchupLog log;
    RefPtr<MatchupParameters> parameters = Parameters();
    // Taken before the request, so the measured time can't come out shorter than the time-out
    // itself.
    const int32_t start = NetConnElapsed();
    RefPtr<Operation> operation = LobbyGames::Matchup(parameters, &log);
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 2; }));
    EXPECT_GE(NetConnElapsed() - start, 300);
    EXPECT_EQ(log.events, (std::vector<std::string>{"sent", "failure 2"}));
    EXPECT_TRUE(telemetry.Saw("QMAT:SrchEnd.Timeout"));
    EXPECT_TRUE(telemetry.Saw("QMAT:search.End"));
}

TEST_F(MatchupTest, RefusedMatchupsFailWithTheirCode) {
    // Both refusals come in place of "sent", so the failure is the only event.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {{"urom", "failure 6"}, {"odd!", "failure 0"}};
    for (const Case& c : cases) {
        Script(std::string("CMD=gqwk CODE=") + c.code);
        MatchupLog log;
        RefPtr<MatchupParameters> parameters = Parameters();
        RefPtr<Operation> operation = LobbyGames::Matchup(parameters, &log);
        ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); })) << c.code;
        EXPECT_EQ(log.events, std::vector<std::string>{c.expected}) << c.code;
    }
    // One report for each of the two refused requests.
    EXPECT_EQ(game.debug.Count("Failure to send GQWK command?"), 2);
}

TEST_F(MatchupTest, ReservedKeysInTheGameSettingsAreReported) {
    RefPtr<MatchupParameters> parameters = Parameters();
    parameters->pMatchupGameParameters = DictionaryConcrete::Create(64, nullptr);
    parameters->pMatchupGameParameters->SetInteger("ROOM", 3);
    parameters->pMatchupGameParameters->SetInteger("DNF", 3);
    MatchupLog log;
    RefPtr<Operation> operation = LobbyGames::Matchup(parameters, &log);
    // No frame has run yet, so both keys are reported during the Matchup call itself.
    EXPECT_EQ(game.debug.Count("You can't use key ROOM in your game settings, it is reserved by Pellnet."), 1);
    EXPECT_EQ(game.debug.Count("You can't use key DNF in your game settings, it is reserved by QUIB."), 1);
    // A reserved key is reported but doesn't silence the request: the callback still hears from
    // it.
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
    operation->Cancel();
}

TEST_F(MatchupTest, AnEndSearchAnsweredNotFoundIsCancelledAfterItsGrace) {
    // Ending a search uses the same `gqwk` command as starting one, so this answer is the one
    // EndSearch receives.
    Script("CMD=gqwk CODE=nfnd");
    EndLog log;
    const int32_t start = NetConnElapsed();
    RefPtr<Operation> operation = LobbyGames::EndSearch(&log);
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events, std::vector<std::string>{"cancelled"});
    // The answer isn't passed on at once: "cancelled" comes no sooner than 500 after the request,
    // measured up to the callback.
    EXPECT_GE(log.at - start, 500);

    // Answered while the user is in a game: matched.
    ASSERT_GT(Hosts("Open", "MAXSIZE=4"), 0);
    // This part has no scripted answer. The matchup really puts Alice into "Open", and both of its
    // events are awaited so that she is in the game before EndSearch is called.
    MatchupLog joined;
    RefPtr<MatchupParameters> parameters = Parameters();
    RefPtr<Operation> matchup = LobbyGames::Matchup(parameters, &joined);
    ASSERT_TRUE(PumpUntil([&] { return joined.events.size() == 2; }));
    EndLog late;
    RefPtr<Operation> second = LobbyGames::EndSearch(&late);
    ASSERT_TRUE(PumpUntil([&] { return !late.events.empty(); }));
    EXPECT_EQ(late.events, std::vector<std::string>{"matched"});
}

// Keeps every completion, so a comparison with a single `true` also proves that the step ended
// only once.
struct SetupLog final : LobbySetupCallback {
    void LobbySetupStrategyComplete(Operation*, bool success) override { results.push_back(success); }
    std::vector<bool> results;
};

// Counts instead of setting a flag, so that a second call by the rematch would be noticed.
void CountDone(void* context) { ++*static_cast<int*>(context); }

TEST_F(MatchupTest, ARematchInAnUnknownRoomIsRetriedWithoutOne) {
    const int32_t id = Hosts("Again", "MAXSIZE=2");
    ASSERT_GT(id, 0);
    RefPtr<MatchupParameters> last = Parameters();
    // The room makes the refusal below meaningful: after "urom" the step clears it to 0 in these
    // same parameters and searches again.
    last->iRoom = 5;
    last->pMatchupGameParameters = DictionaryConcrete::Create(64, nullptr);
    last->pMatchupGameParameters->SetInteger("MIN_LEVEL", 3);
    last->pMatchupGameParameters->SetInteger("GS1", 7);
    int done = 0;
    RefPtr<LobbySetupParticipant> rematch = CreateLobbyRematch(last, &CountDone, &done);
    ASSERT_NE(rematch, nullptr);
    // Meant for the first attempt only; the retry is answered by the server itself and finds the
    // game hosted above.
    Script("CMD=gqwk CODE=urom");
    SetupLog setup;
    RefPtr<Operation> operation = rematch->Start(&setup);
    ASSERT_NE(operation, nullptr);
    // Start has already rewritten the caller's parameters when it returns, before any frame: the
    // mode is set, MIN_LEVEL is removed and the game's own setting GS1 stays.
    EXPECT_EQ(last->iMatchupMode, 1);
    EXPECT_FALSE(last->pMatchupGameParameters->KeyExists("MIN_LEVEL"));
    EXPECT_TRUE(last->pMatchupGameParameters->KeyExists("GS1"));
    ASSERT_TRUE(PumpUntil([&] { return !setup.results.empty(); }));
    // Lets a second completion or a second `done` call show before the counts are checked.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(setup.results, std::vector<bool>{true});
    EXPECT_EQ(done, 1);
    EXPECT_EQ(last->iRoom, 0);
    // Both events are expected: the failure from the attempt in room 5, the success from the retry
    // without a room.
    EXPECT_TRUE(telemetry.Saw("RMCH:RematchFail"));
    EXPECT_TRUE(telemetry.Saw("RMCH:RematchSucc"));
    ASSERT_NE(sessions->GetCurrentGameSession(), nullptr);
    EXPECT_EQ(sessions->GetCurrentGameSession()->GetId(), id);
    EXPECT_STREQ(Slot()->GetInviteSessionId(), ("pelld-" + std::to_string(id)).c_str());
}

TEST_F(MatchupTest, ARematchThatFindsNoGameStillEndsItsStep) {
    Script("CMD=gqwk CODE=odd!");
    RefPtr<MatchupParameters> last = Parameters();
    int done = 0;
    RefPtr<LobbySetupParticipant> rematch = CreateLobbyRematch(last, &CountDone, &done);
    SetupLog setup;
    RefPtr<Operation> operation = rematch->Start(&setup);
    ASSERT_TRUE(PumpUntil([&] { return !setup.results.empty(); }));
    // `true` says that the step is over, not that a game was found. The missing invite session id
    // below is what shows that there is none.
    EXPECT_EQ(setup.results, std::vector<bool>{true});
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Slot()->GetInviteSessionId(), nullptr);
}


// After a match Alice is still a player of its started game. Her rematch
// search is open when Bob's comes, so the server hosts her search and moves
// her into the new game; she hears that only when she left the finished game
// first, and then hands the new game on.
TEST_F(MatchupTest, ARematchLeavesTheFinishedGameAndLandsInTheGameItsSearchGets) {
    int32_t first = 0;
    ASSERT_NO_FATAL_FAILURE(PlayBobsGame(&first));
    GameManagerRefT* alice = facade->GetGameManagerApi();

    RefPtr<MatchupParameters> last = Parameters();
    // With a minimum of 2 Alice's search can't end with her alone, so it stays open until Bob's
    // arrives.
    last->uMinimumUsers = 2;
    int done = 0;
    RefPtr<LobbySetupParticipant> rematch = CreateLobbyRematch(last, &CountDone, &done);
    SetupLog setup;
    RefPtr<Operation> operation = rematch->Start(&setup);
    ASSERT_NE(operation, nullptr);
    // Out of the finished game, with the search open on the server.
    ASSERT_TRUE(PumpUntil([&] { return GameManagerStatus(alice, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0) == 1; }));
    // The step must still be waiting here; otherwise the game checked below wouldn't come from
    // Bob's search.
    EXPECT_TRUE(setup.results.empty());

    GameReply bobs;
    // Bob asks for exactly two players, which fits Alice's minimum and maximum of 2, so the server
    // can put both into one game.
    ASSERT_GT(GameManagerQuickJoinCb(players[0]->games, "MINSIZE=2 MAXSIZE=2", &GameReply::Take, &bobs), 0);
    ASSERT_TRUE(PumpUntil([&] { return bobs.in; }));
    ASSERT_EQ(bobs.code, 0);
    // Rules out the finished game: the new one has to carry a higher id than the first.
    ASSERT_GT(bobs.id, first);
    ASSERT_TRUE(PumpUntil([&] { return !setup.results.empty(); }));
    EXPECT_EQ(setup.results, std::vector<bool>{true});
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(telemetry.Saw("RMCH:RematchSucc"));
    ASSERT_NE(sessions->GetCurrentGameSession(), nullptr);
    EXPECT_EQ(sessions->GetCurrentGameSession()->GetId(), bobs.id);
    EXPECT_STREQ(Slot()->GetInviteSessionId(), ("pelld-" + std::to_string(bobs.id)).c_str());
}

// Alice joined Bob's game and played it: the SDK went down to Suspended for
// the match and came back. She left the finished game on the way: the
// server counts only Bob in it and her in no game, and a later matchup that
// the server places reaches her.
TEST_F(MatchupTest, BackFromAMatchTheUserLeavesItsGameAndALaterMatchupPlacesHer) {
    int32_t first = 0;
    ASSERT_NO_FATAL_FAILURE(PlayBobsGame(&first));
    GameManagerRefT* alice = facade->GetGameManagerApi();

    facade->Suspend();
    ASSERT_TRUE(facade->IsSuspended());
    for (int i = 0; i < 10; ++i) Frame();
    // An empty `outcome` means that neither callback has run, which is what the wait below relies
    // on.
    struct Unsuspended final : UnsuspendObserver {
        void UnsuspendSuccess() override { outcome = "success"; }
        void UnsuspendFailure() override { outcome = "failure"; }
        std::string outcome;
    } unsuspended;
    facade->Unsuspend(&unsuspended);
    ASSERT_TRUE(PumpUntil([&] { return !unsuspended.outcome.empty(); }));
    ASSERT_EQ(unsuspended.outcome, "success");
    ASSERT_EQ(facade->GetQuibState(), QUIB_STATE_FRONT_END);
    // Alice's own game manager has to be out of the game before the server is asked, or the counts
    // below could still include her.
    ASSERT_TRUE(PumpUntil([&] { return GameManagerStatus(alice, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0) == 1; }));
    // From here on `game` is this string and hides the fixture's member of the same name.
    std::string game;
    // Asked through Bob's connection, so the answer is the server's view and not what Alice's
    // client believes.
    ASSERT_EQ(players[0]->client.Request("gget", "IDENT=" + std::to_string(first), &game), 0);
    // A missing COUNT reads as -1, so it can't pass for the one player expected.
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(game.c_str(), "COUNT"), -1), 1) << game;
    char player[32] = {};
    TagFieldGetString(TagFieldFind(game.c_str(), "PERS_0"), player, int32_t(sizeof player), "");
    EXPECT_STREQ(player, "Bob");
    std::string user;
    ASSERT_EQ(players[0]->client.Request("onln", "PERS=Alice", &user), 0);
    // The server's entry for a user names a game only while the user is in one, so the field must
    // be absent altogether.
    EXPECT_EQ(TagFieldFind(user.c_str(), "GID"), nullptr) << user;

    MatchupLog log;
    RefPtr<MatchupParameters> parameters = Parameters();
    parameters->uMinimumUsers = 2;
    RefPtr<Operation> matchup = LobbyGames::Matchup(parameters, &log);
    ASSERT_NE(matchup, nullptr);
    // "sent" has to come first: Alice's search is then open when Bob's request reaches the server.
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
    GameReply bobs;
    ASSERT_GT(GameManagerQuickJoinCb(players[0]->games, "MINSIZE=2 MAXSIZE=2", &GameReply::Take, &bobs), 0);
    ASSERT_TRUE(PumpUntil([&] { return bobs.in; }));
    ASSERT_EQ(bobs.code, 0);
    ASSERT_GT(bobs.id, first);
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 2; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"sent", "success"}));
    EXPECT_EQ(log.id, bobs.id);
}

// With the peer connections, which keep the match through the suspension.
class KeptMatchTest : public MatchupTest {
  protected:
    void InstallMoreModules() override { InstallPeerConnectionModules(); }
};

// Alice plays Bob's game with host migration on (the game manager's 'mgrt').
// Going down to Suspended for the match, the game session manager goes and
// the peer connections keep its game as the match; the lobby then hears that
// Alice keeps her game.
TEST_F(KeptMatchTest, GoingDownForAMatchWithHostMigrationTellsTheLobbyTheGameIsKept) {
    int32_t first = 0;
    ASSERT_NO_FATAL_FAILURE(PlayBobsGame(&first));
    // Has to be set before Suspend, which goes by it when it takes the game session manager down.
    facade->GetCoreGameParameters()->m_Client.m_eModulePersistenceGameSessionManager = MODULE_SUSPENDED;
    auto* peers = GetPeerConnectionManagerConcrete();
    ASSERT_NE(peers, nullptr);
    GameManagerControl(facade->GetGameManagerApi(), PELL_FOURCC('m', 'g', 'r', 't'), 1, 0, nullptr);
    const char* const selected = "pelld: Alice selects its game's messages";
    // The server may have logged this line before, so the test compares with the count taken just
    // ahead of Suspend and expects exactly one more.
    const int before = server.CountLogged(selected);
    facade->Suspend();
    ASSERT_TRUE(facade->IsSuspended());
    // The kept game is there as soon as Suspend has returned, while the message to the lobby needs
    // frames to reach the server, hence the wait below.
    ASSERT_NE(peers->GetPersistentSession(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return server.CountLogged(selected) == before + 1; }));
}

}  // namespace
}  // namespace QuibTest
