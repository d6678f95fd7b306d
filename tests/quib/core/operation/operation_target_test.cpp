// An operation never outlives what it points at: when a strategy's target
// goes while its operation is queued, the operation ends at the next pass
// without the strategy being called again, a lobby reply that arrives first
// is dropped, and everything is given back. The lobby-request cases hold the
// server's reply simply by not pumping the connection until the target went.
#include <string>
#include <vector>

#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/operation/operation_concrete.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"
#include "quib/core/settings/lobby_setting_storage.h"
#include "quib/core/settings/setting_manager.h"
#include "tests/quib/core/operation/operation_fixture.h"

namespace {

using pellnet::testing::PumpUntil;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;
using Quib::Operation;
using Quib::OperationTarget;
using Quib::OperationTargetLink;
using Quib::RefPtr;

struct PlainTarget final : OperationTarget {
    int calls = 0;
};

// Calls its target on every step and when cancelled.
class LinkedStrategy final : public Quib::OperationStrategy {
  public:
    LinkedStrategy(PlainTarget* first, PlainTarget* second, std::vector<std::string>* log)
        : m_pFirst(this, first), m_pSecond(this, second), m_log(log) {}
    ~LinkedStrategy() override { m_log->push_back("deleted"); }
    bool OperationProcess(Operation*) override {
        m_log->push_back("process");
        Touch();
        return true;
    }
    void OperationCancel(Operation*) override {
        m_log->push_back("cancel");
        Touch();
    }
    void Retarget(PlainTarget* target) { m_pSecond = target; }

  private:
    void Touch() {
        if (m_pFirst != nullptr) ++m_pFirst->calls;
        if (m_pSecond != nullptr) ++m_pSecond->calls;
    }
    OperationTargetLink<PlainTarget> m_pFirst;
    OperationTargetLink<PlainTarget> m_pSecond;
    std::vector<std::string>* m_log;
};

class OperationTargetTest : public QuibTest::OperationTest {
  protected:
    LinkedStrategy* NewLinked(PlainTarget* first, PlainTarget* second) {
        return Quib::AutoRelease(new (__FILE__, __LINE__, 0, &facade.defaultHeap) LinkedStrategy(first, second, &log));
    }
    std::vector<std::string> log;
};

TEST_F(OperationTargetTest, AnOperationWhoseTargetWentEndsAtTheNextPassWithoutAnotherCall) {
    auto* kept = new PlainTarget();
    auto* going = new PlainTarget();
    RefPtr<Operation> operation = manager->CreateOperation(0, NewLinked(kept, going), nullptr);
    manager->Process();
    EXPECT_EQ(going->calls, 1);
    delete going;
    manager->Process();
    EXPECT_EQ(log, (std::vector<std::string>{"process", "deleted"}));
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    EXPECT_TRUE(static_cast<Quib::OperationConcrete*>(operation.Get())->IsCancelled());
    // A late cancel calls nobody either.
    operation->Cancel();
    EXPECT_EQ(kept->calls, 1);
    EXPECT_EQ(log.size(), 2u);
    delete kept;
}

TEST_F(OperationTargetTest, ACancelAfterTheTargetWentCallsNobodyAndALinkLetGoIsNoLongerWatched) {
    auto* first = new PlainTarget();
    auto* second = new PlainTarget();
    auto* other = new PlainTarget();
    LinkedStrategy* strategy = NewLinked(first, second);
    RefPtr<Operation> operation = manager->CreateOperation(0, strategy, nullptr);
    // Re-pointed links leave the old target: its going changes nothing.
    strategy->Retarget(other);
    delete second;
    manager->Process();
    EXPECT_EQ(log, (std::vector<std::string>{"process"}));
    EXPECT_EQ(other->calls, 1);
    delete first;
    operation->Cancel();
    EXPECT_EQ(log, (std::vector<std::string>{"process", "deleted"}));
    EXPECT_EQ(other->calls, 1);
    // A target that outlives its strategy has no link left to clear.
    delete other;
}

// A ping that reports to a target and records every outcome.
class TargetedPing final : public Quib::TolmoOperationAbstract {
  public:
    TargetedPing(PlainTarget* target, std::vector<std::string>* log) : m_pTarget(this, target), m_log(log) {}
    ~TargetedPing() override { m_log->push_back("deleted"); }
    void Start() { Send(PELL_FOURCC('p', 'i', 'n', 'g'), "SEQ=1", nullptr); }
    void OnError(int32_t) override { Record("error"); }
    bool OnReply(const LobbyMsgT*) override {
        Record("reply");
        return false;
    }
    void OnCancel() override { Record("cancel"); }

  private:
    void Record(const char* what) {
        m_log->push_back(what);
        if (m_pTarget != nullptr) ++m_pTarget->calls;
    }
    OperationTargetLink<PlainTarget> m_pTarget;
    std::vector<std::string>* m_log;
};

class LobbyOperationTargetTest : public OperationTargetTest {
  protected:
    void SetUp() override {
        OperationTargetTest::SetUp();
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("ann@example.com", "s3cret", "Ann"));
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "ann@example.com", "s3cret"));
        Quib::SetLobbyHandle(client.Lobby());
    }
    void TearDown() override {
        Quib::SetLobbyHandle(nullptr);
        OperationTargetTest::TearDown();
    }
    TestServer server;
    TestClient client;
};

TEST_F(LobbyOperationTargetTest, AReplyForAStrategyWhoseTargetWentIsDropped) {
    auto* target = new PlainTarget();
    auto* ping = Quib::AutoRelease(new (__FILE__, __LINE__, 0, &facade.defaultHeap) TargetedPing(target, &log));
    ping->Start();
    Collect();
    delete target;
    // The reply arrives before the manager's next pass.
    ASSERT_TRUE(client.Request("ping", "SEQ=2") == 0);
    EXPECT_TRUE(log.empty());
    manager->Process();
    EXPECT_EQ(log, (std::vector<std::string>{"deleted"}));
    EXPECT_EQ(manager->GetOperationCount(), 0u);
}

// The setting manager's quick-message step, freed with its manager (as the
// lobby frees it) while the server's 'qdef' answer is still on its way.
TEST_F(LobbyOperationTargetTest, AQuickMessageStepFreedWhileItsRequestIsOutIsNeverCalled) {
    struct SetupCallback final : Quib::LobbySetupCallback {
        void LobbySetupStrategyComplete(Operation*, bool) override { ++completions; }
        int completions = 0;
    } setup;
    RefPtr<Quib::SettingManagerConcrete> settings =
        new (__FILE__, __LINE__, 0, &facade.defaultHeap) Quib::SettingManagerConcrete(nullptr);
    RefPtr<Operation> request = settings->GetQuickMessageParticipant()->Start(&setup);
    ASSERT_NE(request, nullptr);
    settings = nullptr;
    ASSERT_TRUE(client.Request("ping", "SEQ=2") == 0);  // the 'qdef' answer came first
    for (int i = 0; i < 3; ++i) manager->Process();
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    EXPECT_EQ(setup.completions, 0);
    request = nullptr;
    Collect();
}

}  // namespace
