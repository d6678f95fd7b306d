// Latency measurements through the facade: a round trip from the lobby
// server, or failure code 3 at the deadline.
#include "pellnet/netconn.h"
#include "pellnet/nettick.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/base/facade_link.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class LatencyRecorder final : public LatencyObserver {
  public:
    void OnLatency(int32_t ms) override { results.push_back(ms); }
    void OnLatencyFailed(int32_t code) override { results.push_back(-code); }
    std::vector<int32_t> results;
};

uint32_t gNow = 1000;
uint32_t FakeClock(void*) { return gNow; }

TEST_F(FacadeTest, ALatencyProbeWithoutAnswerFailsWithCode3AtItsDeadline) {
    FacadeConcrete* facade = Create();
    facade->DisableDisconnectChecks();
    NetTickSetClock(&FakeClock, nullptr);
    LatencyRecorder recorder;
    facade->StartLatencyOperation(5000, &recorder);
    gNow += 4999;
    facade->Process();
    EXPECT_TRUE(recorder.results.empty());
    gNow += 1;
    facade->Process();
    EXPECT_EQ(recorder.results, (std::vector<int32_t>{-3}));
    NetTickSetClock(nullptr, nullptr);
}

TEST_F(FacadeTest, ALatencyProbeMeasuresTheLobbyServer) {
    pellnet::testing::TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("user", "pass", "persona"));
    FacadeConcrete* facade = Create();
    facade->DisableDisconnectChecks();
    pellnet::testing::TestClient client;
    ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "user", "pass"));
    LobbyApiRefT* own = GetLobbyHandle();
    SetLobbyHandle(client.Lobby());
    LatencyRecorder recorder;
    facade->StartLatencyOperation(5000, &recorder);
    ASSERT_TRUE(pellnet::testing::PumpUntil([&] {
        facade->Process();
        return !recorder.results.empty();
    }));
    EXPECT_GE(recorder.results[0], 1);
    SetLobbyHandle(own);
}

}  // namespace
}  // namespace QuibTest
