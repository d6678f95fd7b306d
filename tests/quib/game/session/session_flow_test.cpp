// A game through the SDK against the lobby server: the local user (Alice,
// through the facade) joins a game that a second client (Bob, straight on
// pellnet) hosts, sees it start and leaves it; the session manager follows
// every step and tells its observers.
#include <string>
#include <vector>

#include "pellnet/connapi.h"
#include "pellnet/gamemanager.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/game/session/game_session_install.h"
#include "quib/game/session/game_session_manager.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

struct Outcome final : GameSessionJoinCallback, GameSessionRequestCallback {
    void GameSessionJoinSucceeded() override { events.push_back("joined"); }
    void GameSessionJoinFailed(int32_t code) override { events.push_back("join failed " + std::to_string(code)); }
    void GameSessionRequestSucceeded() override { events.push_back("done"); }
    void GameSessionRequestFailed(int32_t code) override { events.push_back("failed " + std::to_string(code)); }
    std::vector<std::string> events;
};

struct SessionEvents final : GameSessionObserver {
    void GameSessionAdded(GameSessionSummary* s) override { Add("added", s->GetId()); }
    void GameSessionChanged(GameSessionSummary*) override { ++changes; }
    void GameSessionDeleted(GameSessionSummary* s) override { Add("deleted", s->GetId()); }
    void GameSessionJoined(GameSession* s) override { Add("joined", s->GetId()); }
    void GameSessionLeft(GameSession* s, int32_t reason) override { Add("left" + std::to_string(reason), s->GetId()); }
    void GameSessionStarted(GameSession* s) override { Add("started", s->GetId()); }
    void Add(const std::string& what, int32_t id) { events.push_back(what + " " + std::to_string(id)); }
    bool Saw(const std::string& e) const {
        for (const std::string& x : events)
            if (x == e) return true;
        return false;
    }
    std::vector<std::string> events;
    int changes = 0;
};

void StoreReplyCode(GameManagerRefT*, const LobbyMsgT* msg, void* context) {
    *static_cast<int32_t*>(context) = msg->iCode;
}

class GameSessionFlowTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        InstallGameSessionModules();
        ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
        StartLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer0"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("Success"));
        manager = GetGameSessionManagerConcrete();
        ASSERT_NE(manager, nullptr);
        manager->AddObserver(&sessions);
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));
        bobGames = GameManagerCreate(bob.Lobby());
    }
    void TearDown() override {
        summary = nullptr;
        if (manager != nullptr) manager->RemoveObserver(&sessions);
        GameManagerDestroy(bobGames);
        LoginTest::TearDown();
    }
    // Bob hosts; answers the game's identifier once Alice's manager has
    // added it (a summary nobody holds leaves the list again at the end of
    // that frame).
    int32_t BobHosts() {
        int32_t code = -1;
        EXPECT_GT(GameManagerHostCb(bobGames, "NAME=Final MINSIZE=2 MAXSIZE=2", StoreReplyCode, &code), 0);
        RefPtr<GameSessionSummaryConcrete> held;
        struct Keeper final : GameSessionObserver {
            void GameSessionAdded(GameSessionSummary* s) override { kept = static_cast<GameSessionSummaryConcrete*>(s); }
            void GameSessionChanged(GameSessionSummary*) override {}
            void GameSessionDeleted(GameSessionSummary*) override {}
            void GameSessionJoined(GameSession*) override {}
            void GameSessionLeft(GameSession*, int32_t) override {}
            void GameSessionStarted(GameSession*) override {}
            RefPtr<GameSessionSummaryConcrete> kept;
        } keeper;
        manager->AddObserver(&keeper);
        const bool added = PumpUntil([&] { return code == 0 && keeper.kept != nullptr; });
        manager->RemoveObserver(&keeper);
        EXPECT_TRUE(added);
        summary = keeper.kept;
        return summary != nullptr ? summary->GetId() : -1;
    }

    RefPtr<GameSessionSummaryConcrete> summary;
    SessionEvents sessions;
    Outcome outcome;
    GameSessionManagerConcrete* manager = nullptr;
    pellnet::testing::TestClient bob;
    GameManagerRefT* bobGames = nullptr;
};

TEST_F(GameSessionFlowTest, JoinStartAndLeaveAGameHostedByAnotherPlayer) {
    const int32_t gameId = BobHosts();
    ASSERT_GT(gameId, 0);
    EXPECT_EQ(sessions.events, (std::vector<std::string>{"added " + std::to_string(gameId)}));
    ASSERT_EQ(manager->FindGameSession(gameId), summary);
    EXPECT_STREQ(summary->GetHostName(), "Bob");
    EXPECT_EQ(summary->GetNumPlayers(), 1u);

    RefPtr<Operation> join = summary->Join(JoinGameParams{}, &outcome);
    ASSERT_NE(join, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !outcome.events.empty(); }));
    EXPECT_EQ(outcome.events, (std::vector<std::string>{"joined"}));
    ASSERT_TRUE(sessions.Saw("joined " + std::to_string(gameId)));
    GameSessionConcrete* session = manager->GetCurrentGameSessionConcrete();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetNumPlayers(), 2u);
    ASSERT_NE(session->GetHostUser(), nullptr);
    EXPECT_STREQ(session->GetHostUser()->GetName(), "Bob");
    ASSERT_NE(session->GetLocalUser(), nullptr);
    EXPECT_STREQ(session->GetLocalUser()->GetName(), "Alice");
    EXPECT_FALSE(session->IsLocalUserHost());

    // Ready states travel as user parameters: Bob's record shows Alice's.
    DictionaryConcrete ready(64, &game.defaultHeap);
    ready.SetInteger("O_RTP", 2);
    RefPtr<Operation> rtp = session->UpdateUserParameters(&ready, &outcome);
    ASSERT_TRUE(PumpUntil([&] { return outcome.events.size() == 2; }));
    EXPECT_EQ(outcome.events[1], "done");
    ASSERT_TRUE(PumpUntil([&] {
        LobbyApiPlayT record{};
        GameManagerStatus(bobGames, PELL_FOURCC('g', 'n', 'f', 'o'), &record, sizeof(record));
        return std::string(record.Players[1].strParams) == "O_RTP=2";
    }));
    ASSERT_TRUE(PumpUntil([&] {
        GameUser* local = manager->GetCurrentGameSessionConcrete()->GetLocalUser();
        return local != nullptr && local->GetPlayerParameters()->GetInteger("O_RTP", 0) == 2;
    }));
    session = manager->GetCurrentGameSessionConcrete();
    outcome.events.pop_back();

    // Alice may not start Bob's game; Bob starts it and Alice hears of it.
    RefPtr<Operation> refused = session->StartGame(&outcome);
    ASSERT_TRUE(PumpUntil([&] { return outcome.events.size() == 2; }));
    EXPECT_EQ(outcome.events[1], "failed 4");
    int32_t code = -1;
    ASSERT_GT(GameManagerStartCb(bobGames, "NAME=Final", StoreReplyCode, &code), 0);
    ASSERT_TRUE(PumpUntil([&] { return sessions.Saw("started " + std::to_string(gameId)); }));
    EXPECT_EQ(code, 0);

    RefPtr<Operation> leave = session->LeaveGame(&outcome);
    ASSERT_TRUE(PumpUntil([&] { return outcome.events.size() == 3; }));
    EXPECT_EQ(outcome.events[2], "done");
    EXPECT_TRUE(sessions.Saw("left0 " + std::to_string(gameId)));
    EXPECT_EQ(manager->GetCurrentGameSession(), nullptr);
    for (const Report& r : game.debug.reports) ADD_FAILURE() << r.message;
}

TEST_F(GameSessionFlowTest, RefusedJoinsReachTheCallbackWithTheirCodes) {
    const int32_t gameId = BobHosts();
    ASSERT_GT(gameId, 0);
    // A second game seat is taken by a guest that does not fit.
    const char guests[1][JoinGameParams::GUEST_NAME_SIZE] = {"Kid"};
    JoinGameParams withGuest;
    withGuest.uNumGuests = 1;
    withGuest.pGuestNames = guests;
    RefPtr<Operation> full = summary->Join(withGuest, &outcome);
    ASSERT_TRUE(PumpUntil([&] { return !outcome.events.empty(); }));
    EXPECT_EQ(outcome.events[0], "join failed 5");
    // A guest join into a game without private slots fails at the first frame.
    RefPtr<Operation> guest = summary->JoinAsGuest("Kid", &outcome);
    ASSERT_TRUE(PumpUntil([&] { return outcome.events.size() == 2; }));
    EXPECT_EQ(outcome.events[1], "join failed 5");
    EXPECT_EQ(manager->GetCurrentGameSession(), nullptr);
}

// The lobby's record of the game joined counts one player more than it
// lists: the record is refused in words, nothing is joined (no player is
// read as kicked from a game he was never placed in), and the join ends with
// its own code. The same game joined once its record agrees is joined.
TEST_F(GameSessionFlowTest, AJoinIntoAGameWhoseRecordDisagreesWithItselfEndsRefused) {
    const int32_t gameId = BobHosts();
    ASSERT_GT(gameId, 0);
    ASSERT_EQ(bob.Request("ctrl", "GAMECOUNT=+1"), 0);
    RefPtr<Operation> join = summary->Join(JoinGameParams{}, &outcome);
    ASSERT_TRUE(PumpUntil([&] { return !outcome.events.empty(); }));
    EXPECT_EQ(outcome.events, (std::vector<std::string>{"join failed " + std::to_string(JOIN_BAD_RECORD)}));
    EXPECT_EQ(manager->GetCurrentGameSession(), nullptr);
    EXPECT_FALSE(sessions.Saw("joined " + std::to_string(gameId)));
    bool said = false;
    for (const Report& r : game.debug.reports)
        said = said || r.message.find("the lobby's record of game " + std::to_string(gameId) +
                                      " counts 3 players and lists 2: refused") != std::string::npos;
    EXPECT_TRUE(said);
    // Out of it on the server too: Bob's record lists him alone.
    ASSERT_TRUE(PumpUntil([&] {
        LobbyApiPlayT record{};
        GameManagerStatus(bobGames, PELL_FOURCC('g', 'n', 'f', 'o'), &record, sizeof(record));
        return record.Players[0].strPers[0] != '\0' && record.Players[1].strPers[0] == '\0';
    }));
    ASSERT_EQ(bob.Request("ctrl", "GAMECOUNT="), 0);
    outcome.events.clear();
    RefPtr<Operation> again = summary->Join(JoinGameParams{}, &outcome);
    ASSERT_TRUE(PumpUntil([&] { return !outcome.events.empty(); }));
    EXPECT_EQ(outcome.events, (std::vector<std::string>{"joined"}));
    ASSERT_NE(manager->GetCurrentGameSessionConcrete(), nullptr);
    EXPECT_EQ(manager->GetCurrentGameSessionConcrete()->GetNumPlayers(), 2u);
}

TEST_F(GameSessionFlowTest, TheLobbysDeletionIsAnnouncedAndASummaryNobodyHoldsGoes) {
    const int32_t gameId = BobHosts();
    ASSERT_GT(gameId, 0);
    // Bob, the last player, leaves: the lobby deletes the game ('+agm').
    int32_t code = -1;
    ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", StoreReplyCode, &code), 0);
    ASSERT_TRUE(PumpUntil([&] { return sessions.Saw("deleted " + std::to_string(gameId)); }));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(summary->IsDeleted());
    EXPECT_EQ(manager->GetCurrentGameSession(), nullptr);
    // Held by nobody but the list: gone on the next frame.
    summary = nullptr;
    Frame();
    EXPECT_EQ(manager->GetGameCount(), 0u);
}

TEST_F(GameSessionFlowTest, AFloodOfGamesIsBoundedReportedOnceAndFoundByIdentifier) {
    const uint32_t bound = 110;  // the default maximum
    ASSERT_EQ(manager->GetGameCount(), 0u);
    RefPtr<GameSessionSummaryConcrete> kept;
    struct Keeper final : GameSessionObserver {
        void GameSessionAdded(GameSessionSummary* s) override {
            if (kept == nullptr) kept = static_cast<GameSessionSummaryConcrete*>(s);
        }
        void GameSessionChanged(GameSessionSummary*) override {}
        void GameSessionDeleted(GameSessionSummary*) override {}
        void GameSessionJoined(GameSession*) override {}
        void GameSessionLeft(GameSession*, int32_t) override {}
        void GameSessionStarted(GameSession*) override {}
        RefPtr<GameSessionSummaryConcrete> kept;
    } keeper;
    manager->AddObserver(&keeper);
    const auto kGame = uint32_t(MakeFourCharId('+', 'g', 'a', 'm'));
    auto push = [&](uint32_t type, int32_t first, int32_t count, const char* extra) {
        for (int32_t id = first; id < first + count; ++id) {
            const std::string text = "IDENT=" + std::to_string(id) + extra;
            manager->LobbyMessageReceived(type, text.c_str());
        }
    };
    const char* kWords = "The lobby names more than 110 games; the ones past them are left out.";
    push(kGame, 1, 50000, " NAME=Flood COUNT=-3 MAXSIZE=2 HOST=Bob");
    EXPECT_EQ(manager->GetGameCount(), bound);
    EXPECT_EQ(game.debug.Count(kWords), 1);
    // Known games are found again and updated in place, whatever follows.
    push(kGame, 1, 110, " NAME=Flood COUNT=1 MAXSIZE=2 HOST=Bob");
    EXPECT_EQ(manager->GetGameCount(), bound);
    ASSERT_NE(keeper.kept, nullptr);
    EXPECT_EQ(manager->FindGameSession(keeper.kept->GetId()), keeper.kept.Get());
    EXPECT_EQ(manager->FindGameSession(110 + 1), nullptr);
    // A deletion names the game by its identifier alone.
    push(uint32_t(MakeFourCharId('+', 'a', 'g', 'm')), keeper.kept->GetId(), 1, "");
    EXPECT_TRUE(sessions.Saw("deleted " + std::to_string(keeper.kept->GetId())));
    manager->RemoveObserver(&keeper);
    // What nobody holds leaves at the end of the frame; the list has room and
    // a second flood is reported again, once.
    Frame();
    EXPECT_EQ(manager->GetGameCount(), 1u);
    EXPECT_EQ(manager->FindGameSession(2), nullptr);
    push(kGame, 100000, 20000, " NAME=Again MAXSIZE=2");
    EXPECT_EQ(manager->GetGameCount(), bound);
    EXPECT_EQ(game.debug.Count(kWords), 2);
    keeper.kept = nullptr;
    Frame();
    EXPECT_EQ(manager->GetGameCount(), 0u);
}

}  // namespace
}  // namespace QuibTest
