// Latency measurements through the facade: a round trip from the lobby
// server, or failure code 3 at the deadline.
#include "pellnet/netconn.h"
#include "pellnet/nettick.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/facade/module_groups.h"
#include "quib/core/facade/quib_state_machine.h"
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

// The probe goes out on the lobby of the facade's connection, here one
// signed in to a test server in its place.
class LatencyOnALobbyTest : public FacadeTest {
  protected:
    void SignIn(FacadeConcrete* facade) {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("user", "pass", "persona"));
        facade->DisableDisconnectChecks();
        facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
        isp = facade->GetStateMachine()->GetConnectedToIspModules();
        ASSERT_NE(isp, nullptr);
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "user", "pass"));
        own = isp->m_pLobbyApi;
        isp->m_pLobbyApi = client.Lobby();
        SetLobbyHandle(client.Lobby());
    }
    void TearDown() override {
        if (isp != nullptr && own != nullptr) {
            isp->m_pLobbyApi = own;
            SetLobbyHandle(own);
        }
        FacadeTest::TearDown();
    }

    pellnet::testing::TestServer server;
    pellnet::testing::TestClient client;
    ConnectedToIspModules* isp = nullptr;
    LobbyApiRefT* own = nullptr;
};

TEST_F(LatencyOnALobbyTest, MeasuresTheLobbyServer) {
    FacadeConcrete* facade = Create();
    ASSERT_NO_FATAL_FAILURE(SignIn(facade));
    LatencyRecorder recorder;
    facade->StartLatencyOperation(5000, &recorder);
    ASSERT_TRUE(pellnet::testing::PumpUntil([&] {
        facade->Process();
        return !recorder.results.empty();
    }));
    EXPECT_GE(recorder.results[0], 1);
}

}  // namespace
}  // namespace QuibTest
