// Game manager requests as operations against the in-process lobby server:
// the reply reaches the subclass on the next frame, a waiting operation ends
// with MarkDone, failed sends, cancels and time-outs each end it once, a lost
// lobby fails what waits on it, and the copied reply text is bounded by the
// operation's buffer.
#include <string>
#include <vector>

#include "pellnet/gamemanager.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/game/operation/game_manager_operation.h"
#include "tests/quib/core/operation/operation_fixture.h"

namespace {

using pellnet::testing::PumpFor;
using pellnet::testing::PumpUntil;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;
using Quib::GameManagerOperation;
using Quib::RefPtr;

// Hosts a game (or sends nothing, for a given id) and records every hook.
class HostRequest : public GameManagerOperation {
  public:
    HostRequest(std::vector<std::string>* log, GameManagerRefT* manager, const char* params) : m_log(log) {
        SetCallbackId(manager ? GameManagerHostCb(manager, params, &OnGameManagerMessage, this) : -1);
    }
    HostRequest(std::vector<std::string>* log, int32_t id) : m_log(log) { SetCallbackId(id); }
    ~HostRequest() override { m_log->push_back("deleted"); }

    void OnSendFailed() override { m_log->push_back("send failed"); }
    bool OnReply(const LobbyMsgT* message) override {
        m_log->push_back("reply " + std::to_string(message->iCode));
        return wait;
    }
    void OnCancel() override { m_log->push_back("cancel"); }

    bool wait = false;

  private:
    std::vector<std::string>* m_log;
};

class GameManagerOperationTest : public QuibTest::OperationTest {
  protected:
    void SetUp() override {
        OperationTest::SetUp();
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "ann", "pw"));
        Quib::SetLobbyHandle(client.Lobby());
        games = GameManagerCreate(client.Lobby());
    }
    void TearDown() override {
        GameManagerDestroy(games);
        operation = nullptr;
        Quib::SetLobbyHandle(nullptr);
        OperationTest::TearDown();
    }
    // Runs under the operation manager, which alone keeps it.
    HostRequest* Start(HostRequest* request, uint32_t timeout = 0) {
        RefPtr<HostRequest> keep = request;
        operation = manager->CreateOperation(timeout, request, nullptr);
        return request;
    }
    HostRequest* New(const char* params = "NAME=Final") {
        return new (__FILE__, __LINE__, 0, &facade.defaultHeap) HostRequest(&log, games, params);
    }

    TestServer server;
    TestClient client;
    GameManagerRefT* games = nullptr;
    RefPtr<Quib::Operation> operation;
    std::vector<std::string> log;
};

TEST_F(GameManagerOperationTest, TheReplyReachesTheSubclassOnTheNextFrame) {
    HostRequest* request = Start(New());
    EXPECT_EQ(request->GetState(), GameManagerOperation::STATE_SENT);
    EXPECT_GT(request->GetCallbackId(), 0);
    ASSERT_TRUE(PumpUntil([&] { return request->GetState() == GameManagerOperation::STATE_REPLY_RECEIVED; }));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(request->GetMessage().uKind, PELL_FOURCC('g', 'h', 's', 't'));
    EXPECT_NE(std::string(request->GetMessage().pData).find("NAME=Final"), std::string::npos);
    manager->Process();
    EXPECT_EQ(log, (std::vector<std::string>{"reply 0", "deleted"}));
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(GameManagerOperationTest, AWaitingOperationHasNoCallbackLeftToCancel) {
    RefPtr<HostRequest> request = Start(New());
    request->wait = true;
    ASSERT_TRUE(PumpUntil([&] { return request->GetState() == GameManagerOperation::STATE_REPLY_RECEIVED; }));
    manager->Process();
    EXPECT_EQ(request->GetState(), GameManagerOperation::STATE_WAITING);
    EXPECT_EQ(request->GetCallbackId(), -1);
    operation->Cancel();
    EXPECT_EQ(log, (std::vector<std::string>{"reply 0", "cancel"}));
    EXPECT_EQ(request->GetState(), GameManagerOperation::STATE_DONE);
    EXPECT_TRUE(facade.debug.reports.empty());

    // Waiting ends with MarkDone at the next frame.
    GameManagerDestroy(games);
    games = GameManagerCreate(client.Lobby());
    RefPtr<HostRequest> second = Start(New("NAME=Second"));
    second->wait = true;
    ASSERT_TRUE(PumpUntil([&] { return second->GetState() == GameManagerOperation::STATE_REPLY_RECEIVED; }));
    manager->Process();
    EXPECT_EQ(manager->GetOperationCount(), 1u);
    second->MarkDone();
    manager->Process();
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    second->MarkDone();  // not waiting any more
    EXPECT_EQ(facade.debug.Count("Trying to mark an operation as done when it isn't waiting"), 1);
}

// The connection closes under an operation that waits for lobby messages
// and one that waits for its reply: both end as failed sends at the next
// frame, with no reply and nothing reported as unexpected.
TEST_F(GameManagerOperationTest, ALostLobbyFailsWaitingAndPendingRequests) {
    RefPtr<HostRequest> waiting = Start(New());
    waiting->wait = true;
    ASSERT_TRUE(PumpUntil([&] { return waiting->GetState() == GameManagerOperation::STATE_REPLY_RECEIVED; }));
    manager->Process();
    ASSERT_EQ(waiting->GetState(), GameManagerOperation::STATE_WAITING);
    GameManagerDestroy(games);
    games = GameManagerCreate(client.Lobby());
    RefPtr<HostRequest> pending = Start(New("NAME=Second"));
    ASSERT_EQ(pending->GetState(), GameManagerOperation::STATE_SENT);
    log.clear();

    LobbyApiDisconnect(client.Lobby(), 0);
    ASSERT_TRUE(PumpUntil([&] { return pending->GetState() == GameManagerOperation::STATE_SEND_FAILED; }));
    EXPECT_TRUE(log.empty());
    manager->Process();
    EXPECT_EQ(log, (std::vector<std::string>{"send failed", "send failed"}));
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(GameManagerOperationTest, ANegativeIdFailsTheSendOnTheNextFrame) {
    HostRequest* request = Start(new (__FILE__, __LINE__, 0, &facade.defaultHeap) HostRequest(&log, -1));
    EXPECT_EQ(request->GetState(), GameManagerOperation::STATE_SEND_FAILED);
    manager->Process();
    EXPECT_EQ(log, (std::vector<std::string>{"send failed", "deleted"}));
    // A strategy that was never given an id reports it when processed.
    RefPtr<HostRequest> idle = new (__FILE__, __LINE__, 0, &facade.defaultHeap) HostRequest(&log, -1);
    idle->SetCallbackId(5);
    EXPECT_EQ(facade.debug.Count("Trying to set the callback id when we have already sent an operation."), 1);
}

TEST_F(GameManagerOperationTest, CancelAndTimeOutForgetThePendingRequest) {
    RefPtr<HostRequest> cancelled = Start(New());
    const int32_t id = cancelled->GetCallbackId();
    operation->Cancel();
    EXPECT_EQ(LobbyApiCancelCB(client.Lobby(), id), 0);  // already forgotten
    EXPECT_EQ(cancelled->GetCallbackId(), -1);

    RefPtr<HostRequest> late = Start(New("NAME=Late"), 1);
    PumpFor(20);  // the reply is held back by the time-out below
    late->OperationTimeout(operation);
    EXPECT_EQ(log, (std::vector<std::string>{"cancel", "cancel"}));  // OnTimeout defaults to OnCancel
    late->OperationTimeout(operation);
    EXPECT_EQ(facade.debug.Count("Trying to timeout an operation that is already done?"), 1);
    EXPECT_EQ(facade.debug.Count("Trying to cancel an operation that is either already cancelled"), 1);
    manager->RemoveOperation(operation);
}

TEST_F(GameManagerOperationTest, AStrategyDeletedWhileItsRequestIsPendingNeverHearsTheReply) {
    HostRequest* request = Start(New());
    const int32_t id = request->GetCallbackId();
    manager->RemoveOperation(operation);  // its last holder
    EXPECT_EQ(log, (std::vector<std::string>{"deleted"}));
    EXPECT_EQ(LobbyApiCancelCB(client.Lobby(), id), 0);
    PumpFor(50);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(GameManagerOperationTest, TheCopiedTextIsBoundedByTheBuffer) {
    struct Case {
        size_t length;
        size_t kept;
        int reports;
    } cases[] = {
        {GameManagerOperation::MESSAGE_DATA_SIZE - 1, GameManagerOperation::MESSAGE_DATA_SIZE - 1, 0},
        {GameManagerOperation::MESSAGE_DATA_SIZE, GameManagerOperation::MESSAGE_DATA_SIZE - 1, 1},
        {GameManagerOperation::MESSAGE_DATA_SIZE * 2, GameManagerOperation::MESSAGE_DATA_SIZE - 1, 1},
    };
    for (const Case& c : cases) {
        facade.debug.reports.clear();
        RefPtr<HostRequest> request = new (__FILE__, __LINE__, 0, &facade.defaultHeap) HostRequest(&log, 9);
        const std::string text(c.length, 'x');
        const LobbyMsgT message{PELL_FOURCC('g', 'h', 's', 't'), 0, 9, int32_t(c.length), text.c_str()};
        GameManagerOperation::OnGameManagerMessage(games, &message, request);
        EXPECT_EQ(request->GetState(), GameManagerOperation::STATE_REPLY_RECEIVED);
        EXPECT_EQ(strlen(request->GetMessage().pData), c.kept) << c.length;
        EXPECT_EQ(facade.debug.Count("Message data too large"), c.reports) << c.length;
        // A second reply is refused: the operation no longer awaits one.
        GameManagerOperation::OnGameManagerMessage(games, &message, request);
        EXPECT_EQ(facade.debug.Count("Got a callback for an operation that isn't awaiting one?"), 1);
        request->MarkDone();  // reported: it is not waiting, yet it ends
    }
    GameManagerOperation::OnGameManagerMessage(games, nullptr, nullptr);
    EXPECT_EQ(facade.debug.Count("Got a callback for an operation that doesn't exist?"), 1);
}

}  // namespace
