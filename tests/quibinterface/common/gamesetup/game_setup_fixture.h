// What the game setup service tests share: Alice in the Front End with the
// lobby's games, chat streams, peer connections and the game setup module
// against a real lobby server; Bob, who hosts games straight on pellnet with
// his own game manager and connections; the script runtime's allocator for
// the adaptor, and the event log.
#pragma once

#include <string>

#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "pellnet/connapi.h"
#include "pellnet/gamemanager.h"
#include "pellnet/netgamedist.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/setup/game_setup.h"
#include "quib/social/messenger.h"
#include "quibinterface/common/adaptors/game_setup_adaptor.h"
#include "quibinterface/common/c_game_setup.h"
#include "tests/quib/lobby/games/games_fixture.h"
#include "tests/quibinterface/common/lobby/lobby_service_fixture.h"

namespace bindtest {

// Keeps the first game the session manager hears of.
struct FirstGame final : Quib::GameSessionObserver {
    // The lobby may announce several games and this runs for each, so the null test makes the
    // first one stick. Holding it in a RefPtr keeps the summary usable after the callback has
    // returned.
    void GameSessionAdded(Quib::GameSessionSummary* s) override {
        // The cast to the concrete type is needed because JoinBobsGame calls Join on what is kept
        // here.
        if (kept == nullptr) kept = static_cast<Quib::GameSessionSummaryConcrete*>(s);
    }
    void GameSessionChanged(Quib::GameSessionSummary*) override {}
    void GameSessionDeleted(Quib::GameSessionSummary*) override {}
    void GameSessionJoined(Quib::GameSession*) override {}
    void GameSessionLeft(Quib::GameSession*, int32_t) override {}
    void GameSessionStarted(Quib::GameSession*) override {}
    Quib::RefPtr<Quib::GameSessionSummaryConcrete> kept;
};

// Holds the outcome of one join: -1 until either callback runs, then 1 for success or 0 for
// failure. The failure code is dropped, so a wait for 1 simply runs out when the join fails.
struct Joined final : Quib::GameSessionJoinCallback {
    void GameSessionJoinSucceeded() override { result = 1; }
    void GameSessionJoinFailed(int32_t) override { result = 0; }
    int result = -1;
};

class GameSetupServiceTest : public QuibTest::LobbyGamesTest {
  protected:
    void InstallMoreModules() override {
        Quib::InstallSocialModules();
        Quib::InstallPeerConnectionModules();
        Quib::InstallGameSetupModules();
    }
    void SetUp() override {
        LobbyGamesTest::SetUp();
        ASSERT_NE(KivInitializeAllocator(256 * 1024, 256 * 1024, 256 * 1024, 256 * 1024), nullptr);
        adaptor = new GameSetupAdaptor();
        adaptor->SetServiceInterface(&service);
        ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));
        // Bob's game manager is built on his lobby connection, so the login above has to come
        // first.
        bobGames = GameManagerCreate(bob.Lobby());
        bobLinks = ConnApiCreate(0, 4, nullptr, nullptr);
        ConnApiOnline(bobLinks, nullptr, "Bob", nullptr);
        ConnApiControl(bobLinks, PELL_FOURCC('t', 'y', 'p', 'e'), CONNAPI_TYPE_GAME, 0, nullptr);
    }
    void TearDown() override {
        // The order matters: the service stops first, then the adaptor lets go of it, then the
        // queued script values are released while their allocator still exists, and only then does
        // the allocator go.
        service.Terminate();
        adaptor->ClearServiceInterface();
        KivDelayedRelease::Flush();
        KivShutdownAllocator();
        // Only OpenBobsStream creates the distribution, so it is null in most tests. It runs over
        // a link that belongs to bobLinks and must go before those connections do.
        if (bobDist != nullptr) NetGameDistDestroy(bobDist);
        ConnApiDestroy(bobLinks);
        GameManagerDestroy(bobGames);
        LobbyGamesTest::TearDown();
    }

    // Bob hosts a two-seat game, Alice joins it and the peers connect.
    void JoinBobsGame(const char* create = "NAME=Final MINSIZE=2 MAXSIZE=2") {
        FirstGame first;
        sessions->AddObserver(&first);
        // The host callback is empty because the outcome is watched from Alice's side, where the
        // lobby announces the game.
        ASSERT_GT(GameManagerHostCb(bobGames, create, [](GameManagerRefT*, const LobbyMsgT*, void*) {}, nullptr), 0);
        ASSERT_TRUE(PumpUntil([&] { return first.kept != nullptr; }));
        // The observer is a local of this method, so it has to be unregistered before the method
        // returns.
        sessions->RemoveObserver(&first);
        Joined joined;
        // The operation is held in a local so that it lasts through the pumping below, as does the
        // callback object it reports to.
        Quib::RefPtr<Quib::Operation> join = first.kept->Join(Quib::JoinGameParams{}, &joined);
        Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete();
        // Joining in the lobby and connecting to the peer finish separately, so both are awaited.
        // The count of one makes sure that Bob is really listed among the peers.
        ASSERT_TRUE(PumpUntil([&] {
            return joined.result == 1 && peers->AreAllPeersConnected() &&
                   peers->GetPeerConnections()->GetNumberOfElements() == 1;
        }));
    }
    // Bob's end of the setup's stream to Alice; what he hears goes to `heard`.
    void OpenBobsStream() {
        // A client entry can exist before its link does, so the wait asks for an active status and
        // a link reference together.
        ASSERT_TRUE(PumpUntil([&] {
            const ConnApiClientListT* list = ConnApiGetClientList(bobLinks);
            for (int32_t i = 0; i < list->iNumClients; ++i)
                if (list->Clients[i].uGameStatus == CONNAPI_STATUS_ACTV && list->Clients[i].pGameLinkRef) return true;
            return false;
        }));
        // The list is fetched again because the pointer above was local to the lambda. In a
        // two-seat game only one client, Alice, can supply a link.
        const ConnApiClientListT* list = ConnApiGetClientList(bobLinks);
        for (int32_t i = 0; i < list->iNumClients; ++i)
            if (list->Clients[i].pGameLinkRef) bobDist = pellnet::testing::CreateDistribution(list->Clients[i].pGameLinkRef);
        ASSERT_NE(bobDist, nullptr);
        // The identifier has to be the one the game setup uses, or the two ends would not meet on
        // the same stream.
        bobStream = NetGameDistCreateStream(bobDist, 0, Quib::GameSetupConcrete::kStreamIdentifier, 4096, 4096, 0);
        ASSERT_NE(bobStream, nullptr);
        // The vector is static and outlives a test, so whatever an earlier one heard is dropped
        // here.
        heard.clear();
        // The lambda captures nothing and so cannot reach the fixture's members, which is why
        // `heard` is static. Kind 5 with the bytes "hi" is kept as "5 hi"; the length comes from
        // `size`, not from a terminator.
        bobStream->Recv = [](NetGameDistStreamT*, int32_t, int32_t kind, const void* data, uint32_t size) {
            heard.push_back(std::to_string(kind) + " " + std::string(static_cast<const char*>(data), size));
        };
    }
    // Bob's distribution has to be updated on every pass for his messages to be delivered. The
    // count covers everything heard since OpenBobsStream, not just what is new, and that method
    // must have run first.
    bool BobHears(size_t count) {
        return PumpUntil([&] {
            NetGameDistUpdate(bobDist);
            return heard.size() >= count;
        });
    }
    // An event that is already in the log satisfies this at once, so clear the log beforehand when
    // only a new one should count.
    bool PumpUntilSent(const std::string& event) {
        return PumpUntil([&] { return log.Saw(event); });
    }

    static inline std::vector<std::string> heard;
    zqtest::KivHost host;
    CGameSetup service;
    // Points back at the `service` member, a link that TearDown cuts before the fixture is
    // destroyed.
    GameSetupAdaptor* adaptor = nullptr;
    EventLog log;
    pellnet::testing::TestClient bob;
    GameManagerRefT* bobGames = nullptr;
    ConnApiRefT* bobLinks = nullptr;
    NetGameDistRefT* bobDist = nullptr;
    NetGameDistStreamT* bobStream = nullptr;
};

}  // namespace bindtest
