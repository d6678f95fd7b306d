// The application object's life, its screen states, the unsuspend observer
// and the screen framework's models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engineallocator/engine_allocator.h"
#include "host/framework/app/app.h"
#include "host/framework/app/game_states.h"
#include "host/framework/app/screen_framework.h"
#include "host/framework/app/unsuspend_observer.h"
#include "host/framework/favourite_team_handler.h"
#include "host/framework/file_manager.h"
#include "host/framework/input_repeat.h"
#include "host/framework/localization.h"
#include "host/framework/process_manager.h"
#include "host/framework/state_machine.h"
#include "host/framework/voro_memory.h"
#include "host/game/match_signals.h"
#include "host/game/normal_field.h"
#include "host/game/rewards.h"
#include "host/online/telemetry.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/extensions/career/career_facade_concrete.h"
#include "tests/support/application_leftovers.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/game_entry.h"
#include "tests/support/needs_assertions.h"
#include "tests/support/quiet_zarn.h"

namespace {

using Voro::App;

// TearDown also runs after a test that stopped at a failed ASSERT, so no application leaks into
// the next test. Several tests have already destroyed theirs by then, so App::Destroy() has to
// accept that there is none.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { zqtest::RegisterGame(&mZarn); }
  void TearDown() override {
    App::Destroy();
    zqtest::ForgetApplicationLeftovers();
    zqtest::RegisterGame(nullptr);
  }
  zqtest::QuietZarn mZarn;
  zqtest::DispatchCapture mCapture;  // the missing string database is reported
};

TEST_F(AppTest, StartsInTheSplashStateAndLeavesThroughTheExitState) {
  App* app = App::Create();
  ASSERT_EQ(App::GetInstance(), app);
  // A second Create hands back the running application instead of building another.
  EXPECT_EQ(App::Create(), app);
  EXPECT_TRUE(Voro::Localization::GetInstance().IsStarted());
  Voro::ProcessManager* handlers = app->GetProcessManager();
  EXPECT_TRUE(handlers->Holds(Voro::Util::Telemetry::GetInstance()));
  EXPECT_TRUE(handlers->Holds(&Voro::Rewards::GetInstance()));
  EXPECT_TRUE(handlers->Holds(&Voro::FileManager::GetInstance()));
  // The extensions' SDK halves live with the SDK facade.
  EXPECT_NE(Quib::CareerFacadeConcrete::PeekInstance(), nullptr);
  EXPECT_EQ(app->Update(), 1) << "the SDK facade's frame ran to its end";
  EXPECT_STREQ(app->GetStateMachine()->GetCurrentState()->GetName(), "game/Splash");
  EXPECT_TRUE(app->GetCafeFramework()->AdaptorsRegistered());

  // The machine takes over the state passed to it and deletes it, so the test keeps no pointer to
  // it.
  app->GetStateMachine()->ChangeState(new Voro::ShutdownState());
  app->Update();
  // The exit state has already removed the handler during the update, before the application is
  // destroyed. `handlers` comes from the application and is not used after Destroy.
  EXPECT_FALSE(handlers->Holds(&Voro::FileManager::GetInstance()));
  App::Destroy();
  EXPECT_EQ(App::GetInstance(), nullptr);
  EXPECT_EQ(Quib::CareerFacadeConcrete::PeekInstance(), nullptr);
  EXPECT_EQ(Voro::Util::Telemetry::GetInstance(), nullptr);
  EXPECT_FALSE(Voro::Localization::GetInstance().IsStarted());
  EXPECT_STREQ(App::GetBuildLabel(), "Local ( zarnquib )");
}

// The shell's stop may come in any frame: before the first, with the splash
// state still queued, or after a frame queued a change of its own (a new
// state, or the machine's return state). The exit state takes over at once
// without a report, the queued change never runs, and every state is
// deleted exactly once (the sanitizers see a leak or a second delete).
TEST_F(AppTest, TheExitStateTakesOverWhateverChangeAFrameQueued) {
  enum class Queued { kFirstState, kNewState, kReturnState };
  for (Queued queued : {Queued::kFirstState, Queued::kNewState, Queued::kReturnState}) {
    SCOPED_TRACE(static_cast<int>(queued));
    App* app = App::Create();
    Voro::StateMachine* machine = app->GetStateMachine();
    // Without this frame the splash state is still waiting in the queue, which is the first case.
    // The other two cases need it to be current, so that the queue is free for their own change.
    if (queued != Queued::kFirstState) app->Update();
    if (queued == Queued::kNewState) machine->ChangeState(new Voro::IntroState());
    // This queues a state the machine already has, not a newly made one, so dropping the queued
    // change must not lead to a second delete.
    if (queued == Queued::kReturnState) machine->ChangeState(machine->GetReturnState());
    ASSERT_NE(machine->GetQueuedState(), nullptr);
    // Reports made during start-up are dropped, so the check below sees only those of
    // EnterExitState.
    mCapture.Clear();
    app->EnterExitState();
    // The message after << is evaluated only if the expectation fails, that is when the list has
    // an entry, so front() is never called on an empty list.
    EXPECT_TRUE(mCapture.asserts.empty()) << mCapture.asserts.front().message;
    EXPECT_STREQ(machine->GetCurrentState()->GetName(), "~Shutdown");
    EXPECT_EQ(machine->GetQueuedState(), nullptr);
    EXPECT_FALSE(app->GetProcessManager()->Holds(&Voro::FileManager::GetInstance())) << "the exit state ran";
    App::Destroy();
  }
}

// A game that fills every credential buffer it is given to the last character.
class FullCredentialsZarn final : public zqtest::QuietZarn {
 public:
  void GetPersona(char* b, int size) override { Fill(b, size, 'p'); }
  void GetLocality(char* b, int size) override { Fill(b, size, 'l'); }

 private:
  // Writes size - 1 characters and a terminator: size 4 with 'p' gives "ppp". The size must be at
  // least 1, or the last write would land before the buffer.
  static void Fill(char* b, int size, char c) {
    for (int i = 0; i + 1 < size; ++i) b[i] = c;
    b[size - 1] = '\0';
  }
};

// Without an allocator from the game the host heap serves the engine while
// the application lives; the heap shuts with the application, so a later
// start must not be handed it.
TEST_F(AppTest, TheHostHeapServesTheEngineOnlyWhileTheApplicationLives) {
  ASSERT_EQ(GetEngineDefaultAllocator(), nullptr);
  // The second round shows that a new start gets a working heap and not the one closed at the end
  // of the first.
  for (int start = 0; start < 2; ++start) {
    App::Create();
    Vy::Allocator::ICoreAllocator* engine = GetEngineDefaultAllocator();
    ASSERT_NE(engine, nullptr) << start;
    void* block = engine->Alloc(64, "test", 0, 16, 0);
    EXPECT_NE(block, nullptr) << start;
    // The block is returned before Destroy, because the heap it came from closes there.
    if (block != nullptr) engine->Free(block);
    App::Destroy();
    EXPECT_EQ(GetEngineDefaultAllocator(), nullptr) << start;
  }
}

TEST_F(AppTest, TheSdkFacadeKeepsTheWholePersonaAndLocalityOfTheGamesInterfaceRevision) {
  FullCredentialsZarn game;
  // This replaces the fixture's game and has to come before Create, so that the facade reads its
  // credentials from this one.
  zqtest::RegisterGame(&game);
  App::Create();
  auto* facade = static_cast<Quib::FacadeConcrete*>(Quib::Facade::GetInstance());
  ASSERT_NE(facade, nullptr);
  // The size constant includes the terminator, so the longest text is one character shorter. A
  // buffer smaller than the interface's anywhere on the way would cut the text and fail the
  // comparison.
  EXPECT_EQ(std::string(facade->GetUserPersona()), std::string(zarn::kPersonaSize - 1, 'p'));
  EXPECT_EQ(std::string(facade->GetUserLocality()), std::string(zarn::kLocalitySize - 1, 'l'));
  // Destroyed here and not left to TearDown, because `game` is a local and must outlive the
  // application that uses it.
  App::Destroy();
}

TEST_F(AppTest, IntroEndsThirtyUpdatesAfterItsStartRequest) {
  App* app = App::Create();
  Voro::StateMachine* machine = app->GetStateMachine();
  machine->ChangeState(new Voro::IntroState());
  // The first of these updates enters the intro; the rest show that it does not count down without
  // a start request.
  for (int i = 0; i < 50; ++i) machine->Update();
  EXPECT_STREQ(machine->GetCurrentState()->GetName(), "game/intro");
  Voro::StartIntroOfCurrentState(machine->GetCurrentState());
  // The count begins at the request: after 29 updates nothing is queued, and the 30th queues the
  // splash state.
  for (int i = 0; i < 29; ++i) machine->Update();
  EXPECT_EQ(machine->GetQueuedState(), nullptr);
  machine->Update();  // the 30th
  ASSERT_NE(machine->GetQueuedState(), nullptr);
  EXPECT_STREQ(machine->GetQueuedState()->GetName(), "game/Splash");
  // A start request to another kind of state does nothing.
  machine->Update();
  Voro::StartIntroOfCurrentState(machine->GetCurrentState());
}

// The start-up state starts the state machine's process handler (once, also
// when it is entered again) and moves on; the exit state stops the handler.
TEST_F(AppTest, StartUpStateStartsTheMachinesHandlerAndMovesOnToTheEmptyState) {
  App* app = App::Create();
  Voro::StateMachine* machine = app->GetStateMachine();
  Voro::ProcessManager* handlers = app->GetProcessManager();
  Voro::FavouriteTeamHandler& favourite = Voro::FavouriteTeamHandler::GetInstance();
  EXPECT_FALSE(handlers->Holds(&favourite));
  // The second entry finds the handler already held. If it were added again, the single
  // RemoveHandler after the loop would leave one behind.
  for (int entry = 0; entry < 2; ++entry) {
    machine->ChangeState(new Voro::InitializeState());
    machine->Update();
    EXPECT_TRUE(handlers->Holds(&favourite)) << entry;
    ASSERT_NE(machine->GetQueuedState(), nullptr);
    EXPECT_STREQ(machine->GetQueuedState()->GetName(), "external/trell_sports07/screens/misc/empty");
    // Makes the queued empty state current, so the next round enters the start-up state afresh.
    machine->Update();
  }
  handlers->RemoveHandler(&favourite);
  EXPECT_FALSE(handlers->Holds(&favourite)) << "it was added once";
  // Put back so that the exit state has a handler to stop.
  handlers->AddHandler(&favourite);
  machine->ChangeState(new Voro::ShutdownState());
  machine->Update();
  EXPECT_FALSE(handlers->Holds(&favourite));
}

TEST(LoadGameState, WithoutAFeedTheOfflineTextsStand) {
  Voro::LoadGameState state;
  state.Enter();
  EXPECT_TRUE(state.IsDone());
  EXPECT_STREQ(state.GetHeadline(), "Offline Load Screen");
  EXPECT_STREQ(state.GetSynopsis(), "Offline Synopsis");
  EXPECT_STREQ(state.GetBody(), "Loading...");
  // The expected text is a pair of quote characters, not an empty string.
  EXPECT_STREQ(state.GetImageUrl(), "\"\"");
}

TEST(HostUnsuspendObserver, BelowTheSuspendedStateTheMachineReturnsAtOnce) {
  Voro::StateMachine machine(new Voro::EmptyState());
  Voro::HostUnsuspendObserver observer(&machine);
  observer.RequestReturn();  // no SDK: state 0
  ASSERT_NE(machine.GetQueuedState(), nullptr);
  EXPECT_STREQ(machine.GetQueuedState()->GetName(), "external/trell_sports07/screens/misc/empty");
  // Empties the queue, so the state found after UnsuspendFailure can only have come from that
  // call.
  machine.Update();
  observer.UnsuspendFailure();
  EXPECT_NE(machine.GetQueuedState(), nullptr);
  machine.Update();
  machine.Shutdown();
}

// Records the framework's script calls instead of making them.
class RecordingFramework : public Voro::CafeFramework {
 public:
  std::vector<uint32_t> dirty;
  // Keeps the id instead of the pointer, so the record can be compared without touching the model
  // again.
  void ModelDirty(Voro::ModelAbstract* model) override { dirty.push_back(model->GetId()); }
};

TEST(ScreenFramework, ADirtyModelIsReportedOncePerFrame) {
  // The last checks wait for reported messages, so this test depends on a build that makes them.
  ZQ_NEEDS_ASSERTIONS();
  RecordingFramework framework;
  framework.CreateModelManager();
  Voro::RevealModel a(framework.GetModelManager());
  Voro::RevealModel b(framework.GetModelManager());
  // The id is the low 32 bits of the model's address: a model at 0x7f0012345678 has the id
  // 0x12345678. It therefore holds only while the model stays where it is.
  EXPECT_EQ(a.GetId(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&a)));
  a.SetDirty();
  a.SetDirty();
  framework.FrameStep();
  EXPECT_EQ(framework.dirty, std::vector<uint32_t>{a.GetId()});
  // Reporting clears the mark, so a frame without a new SetDirty adds nothing. Once both models
  // are marked, the count goes from 1 to 3.
  framework.FrameStep();
  EXPECT_EQ(framework.dirty.size(), 1u);
  b.SetDirty();
  a.SetDirty();
  framework.FrameStep();
  EXPECT_EQ(framework.dirty.size(), 3u);

  zqtest::DispatchCapture capture;
  framework.GetModelManager()->RemoveModel(12345);
  EXPECT_TRUE(capture.ReportedMessage("Tried to remove a model that didn't exist."));
  // The first framework is still alive here, so merely constructing another triggers the report.
  Voro::CafeFramework second;
  EXPECT_TRUE(capture.ReportedMessage("Attempt to create a singleton when another is active."));
}

TEST(ScreenFramework, StateMachineModelFollowsTheScreens) {
  RecordingFramework framework;
  framework.CreateModelManager();
  Voro::StateMachine machine(new Voro::EmptyState());
  // Declared after the machine and the framework, so it is destroyed before both of the objects it
  // was given.
  Voro::StateMachineModel model(&machine, framework.GetModelManager());
  machine.ChangeState(new Voro::LoadGameState());
  machine.Update();
  EXPECT_TRUE(model.IsDirty());
  EXPECT_STREQ(model.GetCurrentStateName(), "game/loadscreen");
  framework.FrameStep();
  EXPECT_EQ(framework.dirty.size(), 1u);
  machine.Shutdown();
}

// A global, because the sink lambda captures nothing and could not reach a local variable.
int32_t gRepeatMode = 0;

TEST(ScreenFramework, FieldModelRunsALocalGameForTheController) {
  Voro::Memory::GetInstance().Initialize();
  Voro::SetRepeatModeSink([](int32_t mode) { gRepeatMode = mode; });
  RecordingFramework framework;
  framework.CreateModelManager();
  {
    // The inner block ends the model's life early, so the checks after it see what its destruction
    // does: the repeat mode goes from 2 to 1, the screen's field is gone and the end signal is
    // cleared.
    Voro::FieldModel model("normal", 3, framework.GetModelManager());
    EXPECT_EQ(gRepeatMode, 2);
    Voro::Field* field = model.GetField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Voro::GetScreenField(), field);
    EXPECT_EQ(field->GetState(), Voro::Field::kRunning);
    EXPECT_EQ(field->GetNumberOfPlayers(), 2u);
    // The player is looked up by controller number, not by position: the field has two players,
    // yet 3 finds one.
    EXPECT_NE(field->GetLocalPlayer(3), nullptr);
    EXPECT_EQ(field->GetPointsToWin(), 5u);
    // The game's end signal ends the screen's match.
    Voro::SignalEndOfMatch(true);
    EXPECT_EQ(field->GetState(), Voro::Field::kOver);
  }
  EXPECT_EQ(gRepeatMode, 1);
  EXPECT_EQ(Voro::GetScreenField(), nullptr);
  EXPECT_FALSE(Voro::IsEndOfMatchSignalled());

  zqtest::DispatchCapture capture;
  Voro::FieldModel unknown("other", 0, framework.GetModelManager());
  EXPECT_EQ(unknown.GetField(), nullptr);
  // Comparing with the constant covers both kinds of build: the report is expected where debug
  // checks are compiled in, and must be absent where they are not. The field stays null either
  // way.
  EXPECT_EQ(capture.ReportedMessage("Unknown field type"), zqtest::kDebugChecksCompiled);
  // The sink is global state, so it is removed to keep later tests from writing to gRepeatMode.
  Voro::SetRepeatModeSink(nullptr);
}

}  // namespace
