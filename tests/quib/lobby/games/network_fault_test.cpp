// A connection lost after the login dialogue, through the fault proxy: in
// the lobby while a game is announced, while a search waits for its answer
// or its games, while a game is looked up to join and while one is hosted. The SDK must leave the
// front end, answer a waiting request once with a failure (never a result)
// without anybody cancelling it, and give back everything (the fixture checks
// both heaps).
#include <string>
#include <vector>

#include "pellnet/testing/fault_proxy.h"
#include "tests/quib/lobby/games/games_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;
using pellnet::testing::FaultProxy;
using pellnet::testing::NetworkFault;

struct LostSearchLog final : LobbySearchGameCallback {
    void LobbySearchGameResult(List<GameSessionSummary>*) override { ++results; }
    void LobbySearchGameFailure(int32_t code) override {
        ++failures;
        lastCode = code;
    }
    int results = 0;
    int failures = 0;
    int32_t lastCode = -1;
};

class LobbyConnectionLostTest : public LobbyGamesTest {
  protected:
    // Alice signs in through the proxy; the other players go straight to the server.
    void InstallMoreModules() override {
        proxy = std::make_unique<FaultProxy>(server.Port(), NetworkFault{});
        ASSERT_TRUE(proxy->Started());
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort = proxy->Port();
    }
    void TearDown() override {
        LobbyGamesTest::TearDown();
        proxy.reset();
    }

    bool LeftTheFrontEnd() {
        return PumpUntil([&] { return facade->GetQuibState() < QUIB_STATE_FRONT_END; });
    }

    // The session leaves the front end and the request ends by itself with
    // one failure of `code`; a late cancel changes nothing.
    void ExpectFailedByTheLoss(Operation* operation, const LostSearchLog& log, int32_t code) {
        ASSERT_NE(operation, nullptr);
        ASSERT_TRUE(LeftTheFrontEnd());
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_EQ(log.results, 0);
        EXPECT_EQ(log.failures, 1);
        EXPECT_EQ(log.lastCode, code);
        operation->Cancel();
        EXPECT_EQ(log.failures, 1);
    }

    std::unique_ptr<FaultProxy> proxy;
};

TEST_F(LobbyConnectionLostTest, AGameAnnouncementCutInHalfEndsTheSession) {
    proxy->PlantFault(NetworkFault::kCut);
    Hosts("Cup");  // its announcement reaches Alice
    ASSERT_TRUE(LeftTheFrontEnd());
    for (int i = 0; i < 10; ++i) Frame();
}

// Two games are hosted; the search's first frame is its answer, the second
// and third its games. The connection is lost at frame `lost`.
class SearchConnectionLostTest : public LobbyConnectionLostTest, public ::testing::WithParamInterface<int> {};

TEST_P(SearchConnectionLostTest, FailsOnceAndNeverReportsAResult) {
    ASSERT_GT(Hosts("One"), 0);
    ASSERT_GT(Hosts("Two"), 0);
    for (int i = 0; i < 10; ++i) Frame();
    SearchGameParameters params;
    LostSearchLog log;
    proxy->PlantFault(GetParam() == 1 ? NetworkFault::kClose : NetworkFault::kCut, GetParam());
    RefPtr<Operation> operation = LobbyGames::SearchGames(&params, false, &log);
    ExpectFailedByTheLoss(operation, log, SEARCH_GAME_UNDEFINED);
}

INSTANTIATE_TEST_SUITE_P(AtFrame, SearchConnectionLostTest, ::testing::Values(1, 2, 3));

TEST_F(LobbyConnectionLostTest, ALookUpToJoinCutInHalfFailsAsARequestThatFailed) {
    const int32_t id = Hosts("Final");
    ASSERT_GT(id, 0);
    for (int i = 0; i < 10; ++i) Frame();
    LostSearchLog log;
    proxy->PlantFault(NetworkFault::kCut);
    RefPtr<Operation> operation = LobbyGames::JoinGameById(id, &log);
    ExpectFailedByTheLoss(operation, log, SEARCH_GAME_NOT_SENT);
}

struct LostHostingLog final : LobbyCreateGameCallback {
    void LobbyCreateGameSuccess(GameSession*) override { ++successes; }
    void LobbyCreateGameFailure(int32_t code) override {
        ++failures;
        lastCode = code;
    }
    int successes = 0;
    int failures = 0;
    int32_t lastCode = -1;
};

// A lost connection is no unexpected answer of the server: the hosting
// request fails as one that could not be sent, and nothing is reported.
TEST_F(LobbyConnectionLostTest, HostingCutOffFailsAsARequestThatFailed) {
    LobbyCreateGameParams params;
    params.iGameMode = 1;
    params.uMaximumUsers = 2;
    params.strName = "Cup";
    LostHostingLog log;
    proxy->PlantFault(NetworkFault::kClose);
    RefPtr<Operation> operation = LobbyGames::CreateGame(&params, &log);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(LeftTheFrontEnd());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(log.successes, 0);
    EXPECT_EQ(log.failures, 1);
    EXPECT_EQ(log.lastCode, CREATE_GAME_NOT_SENT);
    EXPECT_EQ(game.debug.Count("unexpected"), 0);
}

}  // namespace
}  // namespace QuibTest
