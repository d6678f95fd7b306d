// The lobby setup: its steps run together once the ticker files are in, the
// first failure fails the whole setup, and registrations are used up; a
// setup freed while it runs (with the lobby, on a lost connection) takes its
// steps' operations with it and its own operation ends without touching it.
#include "quib/core/operation/operation_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/lobby/lobby_setup.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// A step that runs until the test ends it.
class ManualStep final : public LobbySetupParticipant {
  public:
    // Runs until something cancels it: OperationProcess keeps answering true, so the operation
    // can't end by itself, and the cancels count shows how often the setup, or the test, stopped
    // it.
    class Strategy final : public OperationStrategy {
      public:
        bool OperationProcess(Operation*) override { return true; }
        void OperationCancel(Operation*) override { ++cancels; }
        int cancels = 0;
    };
    // The step keeps its own references to the strategy and the operation, so a test can still
    // read the cancel count after the setup has let go of both.
    Operation* Start(LobbySetupCallback* callback) override {
        m_pCallback = callback;
        ++starts;
        strategy = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) Strategy());
        operation = GetOperationManager()->CreateOperation(0, strategy, nullptr);
        return operation;
    }
    // Start must have run first, because the callback and the operation are set there. The local
    // reference keeps the operation alive through the callback, whatever the setup does with it in
    // answer. The setup hears the result before the operation is cancelled.
    void Finish(bool success) {
        RefPtr<Operation> done = operation;
        m_pCallback->LobbySetupStrategyComplete(done, success);
        done->Cancel();
    }
    int starts = 0;
    RefPtr<Strategy> strategy;
    RefPtr<Operation> operation;

  private:
    LobbySetupCallback* m_pCallback = nullptr;
};

class SetupOutcome final : public UnsuspendObserver, public LobbySetupObserver {
  public:
    // An empty outcome means that no answer has come yet, which is what the tests pump for. It
    // holds the last answer only, while observed grows with each call, so comparing it with a
    // one-element vector also shows that completion was announced once.
    void UnsuspendSuccess() override { outcome = "success"; }
    void UnsuspendFailure() override { outcome = "failure"; }
    void LobbySetupComplete(bool success) override { observed.push_back(success); }
    std::string outcome;
    std::vector<bool> observed;
};

class LobbySetupTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        setup = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                LobbySetupConcrete(GetDefaultMemoryStrategy()));
        setup->AddLobbySetupObserver(&outcome);
    }
    void TearDown() override {
        // The observer is a member of this fixture, so it is taken off while the setup still
        // exists. This line needs a live setup: a test that frees its own must put another in
        // place before it ends.
        setup->RemoveLobbySetupObserver(&outcome);
        setup = nullptr;
        LoginTest::TearDown();
    }
    ManualStep* NewStep() { return AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) ManualStep()); }

    RefPtr<LobbySetupConcrete> setup;
    SetupOutcome outcome;
};

TEST_F(LobbySetupTest, WithoutStepsTheSetupSucceedsOnceTheTickerFilesAreIn) {
    // The flag is static and is cleared before Start, so the setup can't get past its wait for the
    // files.
    ReadyNewsFiles::ready = false;
    RefPtr<Operation> operation = setup->Start(&outcome);
    ASSERT_NE(operation.Get(), nullptr);
    // A condition that is never true makes the pump run to its limit. The empty outcome afterwards
    // then means the setup is really waiting, not that it had no frames to work in.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(outcome.outcome, "");
    ReadyNewsFiles::ready = true;
    ASSERT_TRUE(PumpUntil([&] { return !outcome.outcome.empty(); }));
    EXPECT_EQ(outcome.outcome, "success");
    EXPECT_EQ(outcome.observed, std::vector<bool>{true});
    EXPECT_FALSE(setup->IsRunning());
}

TEST_F(LobbySetupTest, TheFirstFailedStepFailsTheSetupWithoutWaitingForTheRest) {
    RefPtr<ManualStep> slow = NewStep();
    RefPtr<ManualStep> failing = NewStep();
    setup->RegisterLobbySetupStrategy(slow);
    setup->RegisterLobbySetupStrategy(failing);
    RefPtr<Operation> operation = setup->Start(&outcome);
    // Both steps have started although neither has finished, so they run side by side and not one
    // after the other.
    ASSERT_TRUE(PumpUntil([&] { return slow->starts == 1 && failing->starts == 1; }));
    // Registration during a setup is refused.
    setup->RegisterLobbySetupStrategy(NewStep());
    EXPECT_EQ(game.debug.Count("Attempting to register LobbySetupStrategy during operation."), 1);
    // A second start while one runs is refused too.
    EXPECT_EQ(setup->Start(&outcome), nullptr);
    EXPECT_EQ(game.debug.Count("Lobby setup operation called recursively."), 1);

    failing->Finish(false);
    // The slow step is still open here, so the answer can come from the failing one alone.
    ASSERT_TRUE(PumpUntil([&] { return !outcome.outcome.empty(); }));
    EXPECT_EQ(outcome.outcome, "failure");
    EXPECT_EQ(setup->GetEntries().GetNumberOfElements(), 0u);
    // The slow step reports late and finds nothing to change.
    slow->Finish(true);
    // The late report goes through a callback pointer into a setup that is still alive. A second
    // entry in observed would mean that a finished setup had announced itself again.
    EXPECT_EQ(outcome.observed, std::vector<bool>{false});
}

TEST_F(LobbySetupTest, RegistrationsAreUsedUpByOneSetup) {
    RefPtr<ManualStep> step = NewStep();
    setup->RegisterLobbySetupStrategy(step);
    setup->RegisterLobbySetupStrategy(step);
    EXPECT_EQ(game.debug.Count("Registering duplicate LobbySetupStrategy interface."), 1);
    setup->UnregisterLobbySetupStrategy(step);
    // Two registrations and one removal leave one entry, and the step is started once below.
    EXPECT_EQ(setup->GetEntries().GetNumberOfElements(), 1u);
    RefPtr<Operation> operation = setup->Start(&outcome);
    ASSERT_TRUE(PumpUntil([&] { return step->starts == 1; }));
    step->Finish(true);
    ASSERT_TRUE(PumpUntil([&] { return !outcome.outcome.empty(); }));
    EXPECT_EQ(outcome.outcome, "success");
    EXPECT_EQ(setup->GetEntries().GetNumberOfElements(), 0u);

    // The next setup runs nothing registered before.
    outcome.outcome.clear();
    // The outcome had to be emptied before this start; otherwise the pump below would return at
    // once on the first setup's "success".
    operation = setup->Start(&outcome);
    ASSERT_TRUE(PumpUntil([&] { return !outcome.outcome.empty(); }));
    EXPECT_EQ(step->starts, 1);
}

TEST_F(LobbySetupTest, ACancelledSetupCancelsItsStepsAndFails) {
    RefPtr<ManualStep> step = NewStep();
    setup->RegisterLobbySetupStrategy(step);
    RefPtr<Operation> operation = setup->Start(&outcome);
    ASSERT_TRUE(PumpUntil([&] { return step->starts == 1; }));
    operation->Cancel();
    // No frame runs between the cancel and these checks, so the step's cancel and the failure
    // answer both have to happen inside Cancel itself.
    EXPECT_EQ(step->strategy->cancels, 1);
    EXPECT_EQ(outcome.outcome, "failure");
}

TEST_F(LobbySetupTest, ASetupFreedWhileItRunsEndsItsOperationAndItsSteps) {
    RefPtr<ManualStep> step = NewStep();
    setup->RegisterLobbySetupStrategy(step);
    RefPtr<Operation> operation = setup->Start(&outcome);
    ASSERT_TRUE(PumpUntil([&] { return step->starts == 1; }));
    // Taken while the setup's operation and the step's operation are both counted, which is where
    // the difference of two below comes from.
    const uint32_t running = GetOperationManagerConcrete()->GetOperationCount();
    setup->RemoveLobbySetupObserver(&outcome);
    // Drops the fixture's reference to the running setup. The step's cancel is expected at once,
    // but the operation count is read only after one more frame.
    setup = nullptr;
    EXPECT_EQ(step->strategy->cancels, 1);
    Frame();
    EXPECT_EQ(GetOperationManagerConcrete()->GetOperationCount(), running - 2);
    // The test's own reference keeps this operation readable after the manager has stopped
    // counting it.
    EXPECT_TRUE(static_cast<OperationConcrete*>(operation.Get())->IsCancelled());
    // Nobody is told: the one who waited went with the setup.
    EXPECT_EQ(outcome.outcome, "");
    operation = nullptr;
    setup = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                            LobbySetupConcrete(GetDefaultMemoryStrategy()));
    // TearDown removes the observer from whatever setup the fixture holds, so a fresh one stands
    // in for the freed one.
    setup->AddLobbySetupObserver(&outcome);
}

}  // namespace
}  // namespace QuibTest
