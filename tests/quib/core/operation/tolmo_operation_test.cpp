// Lobby requests as operations against the in-process lobby server: a reply
// handled at once removes the operation inside the callback, a send that
// fails reports its error on the next frame, asynchronous replies end with
// Discontinue, cancelling forgets the request, a request that finds the
// operation list full is answered through OnCancel at once, and a lost lobby
// fails what would otherwise wait for good.
#include <string>
#include <vector>

#include "pellnet/netconn.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/operation/operation_concrete.h"
#include "quib/core/operation/tolmo_operation.h"
#include "tests/quib/core/operation/operation_fixture.h"

namespace {

using pellnet::testing::PumpFor;
using pellnet::testing::PumpUntil;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;
using Quib::RefPtr;
using Quib::TolmoOperationAbstract;

constexpr uint32_t kPing = PELL_FOURCC('p', 'i', 'n', 'g');

// A ping whose reply handling the test scripts; it records every outcome.
class PingRequest : public TolmoOperationAbstract {
  public:
    explicit PingRequest(std::vector<std::string>* log) : m_log(log) {}
    ~PingRequest() override { m_log->push_back("deleted"); }

    void Start(const char* text) { Send(kPing, text, nullptr); }
    void Stop() { Discontinue(); }
    void FailWith(int32_t code) { Fail(code); }

    void OnError(int32_t code) override { m_log->push_back("error " + std::to_string(code)); }
    bool OnReply(const LobbyMsgT* reply) override {
        m_log->push_back(std::string("reply ") + reply->pData);
        ++replies;
        if (sendAgain) {
            sendAgain = false;
            Start("SEQ=2");
            return false;
        }
        return goOn;
    }
    void OnCancel() override { m_log->push_back("cancel"); }

    bool goOn = false;
    bool sendAgain = false;
    int replies = 0;

  private:
    std::vector<std::string>* m_log;
};

class TolmoOperationTest : public QuibTest::OperationTest {
  protected:
    void SetUp() override {
        OperationTest::SetUp();
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("ann@example.com", "s3cret", "Ann"));
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "ann@example.com", "s3cret"));
        Quib::SetLobbyHandle(client.Lobby());
    }
    void TearDown() override {
        Quib::SetLobbyHandle(nullptr);
        OperationTest::TearDown();
    }

    // Owned by its operation alone, as the SDK's modules leave them.
    PingRequest* NewPing() {
        return Quib::AutoRelease(new (__FILE__, __LINE__, 0, &facade.defaultHeap) PingRequest(&log));
    }

    TestServer server;
    TestClient client;
    std::vector<std::string> log;
};

TEST_F(TolmoOperationTest, ASynchronousReplyRemovesTheOperationInsideTheCallback) {
    PingRequest* ping = NewPing();
    ping->Start("SEQ=1");
    EXPECT_EQ(ping->GetState(), TolmoOperationAbstract::PENDING);
    EXPECT_GT(ping->GetRequestId(), 0);
    EXPECT_EQ(manager->GetOperationCount(), 1u);
    Collect();  // the operation holds the strategy now
    EXPECT_TRUE(log.empty());

    ASSERT_TRUE(PumpUntil([&] { return !log.empty(); }));
    // No frame of the manager has run: the callback removed it, and with it
    // the strategy, whose only holder the operation was.
    EXPECT_EQ(log, (std::vector<std::string>{"reply SEQ=1", "deleted"}));
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(TolmoOperationTest, ASendThatFailsReportsItsErrorOnTheNextFrame) {
    TestClient offline;  // a lobby handle that never connected
    Quib::SetLobbyHandle(offline.Lobby());
    PingRequest* ping = NewPing();
    ping->Start("SEQ=1");
    EXPECT_EQ(ping->GetState(), TolmoOperationAbstract::FAILED);
    EXPECT_EQ(ping->GetErrorCode(), LOBBYAPI_ERR_OFFLINE);
    EXPECT_TRUE(log.empty());
    manager->Process();
    EXPECT_EQ(log, (std::vector<std::string>{"error " + std::to_string(LOBBYAPI_ERR_OFFLINE), "deleted"}));
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    Quib::SetLobbyHandle(client.Lobby());
}

TEST_F(TolmoOperationTest, AnAsynchronousReplyEndsWithDiscontinueAndAReplyMaySendAgain) {
    RefPtr<PingRequest> ping = NewPing();
    ping->goOn = true;
    ping->Start("SEQ=1");
    ASSERT_TRUE(PumpUntil([&] { return ping->replies == 1; }));
    EXPECT_EQ(ping->GetState(), TolmoOperationAbstract::ASYNC);
    manager->Process();
    EXPECT_EQ(manager->GetOperationCount(), 1u);
    ping->Stop();
    EXPECT_EQ(ping->GetState(), TolmoOperationAbstract::DONE);
    manager->Process();
    EXPECT_EQ(manager->GetOperationCount(), 0u);

    EXPECT_TRUE(facade.debug.reports.empty());

    // Sending again from OnReply keeps the request pending in the same
    // operation, which ends with the second reply.
    RefPtr<PingRequest> again = NewPing();
    again->sendAgain = true;
    again->Start("SEQ=1");
    Quib::Operation* operation = again->GetOperation();
    ASSERT_TRUE(PumpUntil([&] { return again->replies == 1; }));
    EXPECT_EQ(again->GetState(), TolmoOperationAbstract::PENDING);
    EXPECT_EQ(again->GetOperation(), operation);
    EXPECT_EQ(manager->GetOperationCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return again->replies == 2; }));
    EXPECT_EQ(again->GetState(), TolmoOperationAbstract::DONE);
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"reply SEQ=1", "reply SEQ=1", "reply SEQ=2"}));
    EXPECT_TRUE(facade.debug.reports.empty());

    // Misuse is reported and the call goes on.
    ping->Stop();
    EXPECT_EQ(facade.debug.Count("Tolmo operation discontinue unexpected."), 1);
}

TEST_F(TolmoOperationTest, CancellingForgetsThePendingRequest) {
    RefPtr<PingRequest> ping = NewPing();
    ping->Start("SEQ=1");
    RefPtr<Quib::Operation> operation = ping->GetOperation();
    ASSERT_NE(operation, nullptr);
    operation->Cancel();
    EXPECT_EQ(log, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(LobbyApiCancelCB(client.Lobby(), ping->GetRequestId()), 0);  // already forgotten
    PumpFor(50);
    EXPECT_EQ(ping->replies, 0);
    EXPECT_EQ(manager->GetOperationCount(), 0u);
}

TEST_F(TolmoOperationTest, AStrategyDeletedWhileItsRequestIsPendingNeverHearsTheReply) {
    PingRequest* ping = NewPing();
    ping->Start("SEQ=1");
    const int32_t id = ping->GetRequestId();
    RefPtr<Quib::Operation> operation = ping->GetOperation();
    manager->RemoveOperation(operation);  // drops the strategy's last holder
    EXPECT_EQ(log, (std::vector<std::string>{"deleted"}));
    EXPECT_EQ(LobbyApiCancelCB(client.Lobby(), id), 0);
    PumpFor(50);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TolmoOperationTest, FailIsReportedOnTheNextFrame) {
    PingRequest* ping = NewPing();
    ping->FailWith(-7);
    EXPECT_TRUE(log.empty());
    manager->Process();
    EXPECT_EQ(log, (std::vector<std::string>{"error -7", "deleted"}));
}

TEST_F(TolmoOperationTest, ARequestThatFindsTheListFullIsCancelledAtOnce) {
    std::vector<RefPtr<QuibTest::ScriptedStrategy>> fillers;
    for (uint32_t i = 0; i < Quib::OperationManagerConcrete::MAXIMUM_OPERATIONS; ++i) {
        fillers.push_back(NewStrategy("filler"));
        manager->CreateOperation(0, fillers.back(), nullptr);
    }
    RefPtr<PingRequest> ping = NewPing();
    ping->Start("SEQ=1");
    EXPECT_EQ(log, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(ping->GetOperation(), nullptr);
    EXPECT_EQ(facade.debug.Count("Operation list full"), 1);
    PumpFor(50);
    EXPECT_EQ(ping->replies, 0);  // the request was forgotten
    Collect();
    EXPECT_EQ(ping->GetReferenceCount(), 1u);
}

// The connection closes under a request that waits for its reply and one
// that waits for pushed messages: both end as failed requests at the next
// frame, with no reply and nobody cancelling them.
TEST_F(TolmoOperationTest, ALostLobbyFailsPendingAndWaitingRequests) {
    RefPtr<PingRequest> waiting = NewPing();
    waiting->goOn = true;
    waiting->Start("SEQ=1");
    ASSERT_TRUE(PumpUntil([&] { return waiting->replies == 1; }));
    ASSERT_EQ(waiting->GetState(), TolmoOperationAbstract::ASYNC);
    RefPtr<PingRequest> pending = NewPing();
    pending->Start("SEQ=2");
    log.clear();

    LobbyApiDisconnect(client.Lobby(), 0);
    ASSERT_TRUE(PumpUntil([&] { return pending->GetState() == TolmoOperationAbstract::FAILED; }));
    EXPECT_EQ(pending->replies, 0);
    EXPECT_TRUE(log.empty());  // reported by the frame, not inside the library
    manager->Process();
    const std::string lost = "error " + std::to_string(LOBBYAPI_CODE_DISCONNECT);
    EXPECT_EQ(log, (std::vector<std::string>{lost, lost}));
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

// A lobby handle that is gone can answer nothing: its pending request fails.
TEST_F(TolmoOperationTest, ARequestWhoseLobbyHandleIsGoneFails) {
    ASSERT_TRUE(server.AddAccount("bob@example.com", "s3cret", "Bob"));
    RefPtr<PingRequest> ping = NewPing();
    {
        TestClient other;
        ASSERT_TRUE(other.ConnectAndLogin(server.Port(), "bob@example.com", "s3cret"));
        Quib::SetLobbyHandle(other.Lobby());
        ping->Start("SEQ=1");
        ASSERT_EQ(ping->GetState(), TolmoOperationAbstract::PENDING);
        Quib::SetLobbyHandle(nullptr);
    }
    manager->Process();
    EXPECT_EQ(log, (std::vector<std::string>{"error " + std::to_string(LOBBYAPI_CODE_DISCONNECT)}));
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    Quib::SetLobbyHandle(client.Lobby());
}

}  // namespace
