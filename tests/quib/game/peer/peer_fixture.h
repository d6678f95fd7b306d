// What the peer connection tests share: the local user (Alice) logged in
// through the real login against the lobby server, Bob connected straight on
// pellnet with his own game manager and connection API, a recorder of the
// connection progress and a helper that joins Bob's game.
#pragma once

#include <string>
#include <vector>

#include "pellnet/connapi.h"
#include "pellnet/gamemanager.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/session/game_session_install.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {

using namespace Quib;

// Turns session and join callbacks into short strings, kept in arrival order, so a test can pump
// frames until the one it waits for appears. One object serves both as the manager's observer and
// as the callback handed to Join.
struct Progress final : PeerConnectSessionObserver, GameSessionJoinCallback {
    void PeerConnectGameSuccess(PeerConnection* c) override { Add(std::string("game ") + c->GetGameUser()->GetName()); }
    void PeerConnectGameFailed() override { Add("failed"); }
    void PeerConnectGameDisconnected(PeerConnection* c, int32_t reason) override {
        // The game user may be null here, and the entry then names "?"; losing Bob with reason 0
        // gives "lost Bob 0".
        Add("lost " + std::string(c->GetGameUser() ? c->GetGameUser()->GetName() : "?") + " " + std::to_string(reason));
    }
    void PeerConnectVoiceSuccess() override { Add("voice"); }
    void PeerConnectVoiceFailed() override { Add("voice failed"); }
    void PeerConnectVoiceDisconnected() override { Add("voice lost"); }
    void PeerConnectAllPeersConnected() override { Add("all"); }
    void PeerConnectConnectionStarted() override { Add("started"); }
    void PeerConnectGameSessionStarted() override { Add("session started"); }
    void PeerConnectGameSessionEnded() override { Add("session ended"); }
    void GameSessionJoinSucceeded() override { Add("joined"); }
    void GameSessionJoinFailed(int32_t code) override { Add("join failed " + std::to_string(code)); }
    void Add(const std::string& e) { events.push_back(e); }
    // Matches a whole entry, not a part of it. Nothing here removes entries, so an event once seen
    // stays seen, however often it recurs.
    bool Saw(const std::string& e) const {
        for (const std::string& x : events)
            if (x == e) return true;
        return false;
    }
    std::vector<std::string> events;
};

// Holds a counted reference to the summary from the latest GameSessionAdded; a second added game
// would replace the first.
struct Keeper final : GameSessionObserver {
    void GameSessionAdded(GameSessionSummary* s) override { kept = static_cast<GameSessionSummaryConcrete*>(s); }
    void GameSessionChanged(GameSessionSummary*) override {}
    void GameSessionDeleted(GameSessionSummary*) override {}
    void GameSessionJoined(GameSession*) override {}
    void GameSessionLeft(GameSession*, int32_t) override {}
    void GameSessionStarted(GameSession*) override {}
    RefPtr<GameSessionSummaryConcrete> kept;
};

// The context must point to an int32_t. Callers preset it to -1, so a reply code of 0 can be told
// from no reply yet.
inline void OnReply(GameManagerRefT*, const LobbyMsgT* msg, void* context) { *static_cast<int32_t*>(context) = msg->iCode; }

class PeerFlowTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        InstallGameSessionModules();
        InstallPeerConnectionModules();
        ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
        StartLogin();
        // The login stops at two web offers in turn, and each needs ContinuePostLogin before the
        // next event can come.
        ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer0"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("Success"));
        // static_cast checks nothing at run time, so this relies on the installed module having
        // made a PeerConnectionManagerConcrete.
        peers = static_cast<PeerConnectionManagerConcrete*>(
            static_cast<PeerConnectionManager*>(facade->GetPeerConnectionManager()));
        ASSERT_NE(peers, nullptr);
        ASSERT_NE(peers->GetConnApi(), nullptr);
        peers->AddObserver(&progress);
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));
        bobGames = GameManagerCreate(bob.Lobby());
        bobLinks = ConnApiCreate(0, 4, nullptr, nullptr);
        ConnApiOnline(bobLinks, nullptr, "Bob", nullptr);
        // Both flags are set so that Bob's side takes part in voice as well as in the game
        // connection.
        ConnApiControl(bobLinks, PELL_FOURCC('t', 'y', 'p', 'e'), CONNAPI_TYPE_GAME | CONNAPI_TYPE_VOIP, 0, nullptr);
    }
    void TearDown() override {
        // A failed assertion in SetUp returns early and TearDown still runs, so peers can be null
        // here.
        if (peers != nullptr) peers->RemoveObserver(&progress);
        ConnApiDestroy(bobLinks);
        GameManagerDestroy(bobGames);
        LoginTest::TearDown();
    }

    // Bob hosts a game; `keeper` keeps Alice's summary of it.
    void HostBobsGame(Keeper& keeper, const char* params = "NAME=Final MINSIZE=2 MAXSIZE=2") {
        GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
        ASSERT_NE(sessions, nullptr);
        // Registered before the host request goes out, so the notice of the new game can't be
        // missed.
        sessions->AddObserver(&keeper);
        int32_t code = -1;
        // A positive result only says the request was sent; the wait below ends when the game
        // reaches Alice's session manager.
        ASSERT_GT(GameManagerHostCb(bobGames, params, OnReply, &code), 0);
        ASSERT_TRUE(PumpUntil([&] { return keeper.kept != nullptr; }));
        sessions->RemoveObserver(&keeper);
    }

    // Bob hosts, Alice joins, and the peers connect.
    void JoinBobsGame() {
        Keeper keeper;
        // Through the server's rebroadcaster, which takes a seat of its own.
        GameManagerControl(bobGames, PELL_FOURCC('g', 's', 'r', 'v'), rebroadcast ? 1 : 0, 0, nullptr);
        // The relayed game needs three seats, for Bob, Alice and the rebroadcaster; the direct one
        // needs two.
        HostBobsGame(keeper, rebroadcast ? "NAME=Final MINSIZE=3 MAXSIZE=3" : "NAME=Final MINSIZE=2 MAXSIZE=2");
        // A failed assertion inside HostBobsGame leaves only that function, so the summary is
        // checked again before it is used.
        ASSERT_NE(keeper.kept, nullptr);
        RefPtr<Operation> join = keeper.kept->Join(JoinGameParams{}, &progress);
        // The join's result and the peers' connections are reported through separate interfaces,
        // so both are awaited.
        ASSERT_TRUE(PumpUntil([&] { return progress.Saw("joined") && progress.Saw("all"); }));
    }

    Progress progress;
    bool rebroadcast = false;  // Bob's game is relayed by the server
    PeerConnectionManagerConcrete* peers = nullptr;
    pellnet::testing::TestClient bob;
    GameManagerRefT* bobGames = nullptr;
    ConnApiRefT* bobLinks = nullptr;
};

}  // namespace QuibTest
