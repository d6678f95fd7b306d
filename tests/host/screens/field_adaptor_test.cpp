// The field screen's adaptor: the model's life, what the screen reads of a
// running local match, pause toggling, the field's reports as script calls,
// and the drawing list and score achievements over a field of the test's.
#include <algorithm>
#include <string>
#include <vector>

#include "host/framework/app_clock.h"
#include "host/game/match_signals.h"
#include "host/game/player.h"
#include "host/game/voro_object.h"
#include "host/screens/field_adaptor.h"
#include "tests/host/screens/screen_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Voro::Field;
using Voro::FieldAdaptor;
using Voro::LocalPlayer;
using Voro::Player;
using Voro::VoroObject;

// A field with the players and objects a test gives it; records awards.
class TestField final : public Field {
 public:
  explicit TestField(uint32_t type = kTypeLocal) : Field(type) {}
  ~TestField() override {
    for (Player* p : players) delete p;
    for (VoroObject* o : objects) delete o;
  }
  void Update() override {}
  void SetupField() override {}
  uint32_t GetNumberOfPlayers() override { return static_cast<uint32_t>(players.size()); }
  Player* GetPlayer(uint32_t id) override { return players[id]; }
  LocalPlayer* GetLocalPlayer(uint32_t channel) override { return channel < 4 ? locals[channel] : nullptr; }
  uint32_t GetNumberOfObjects() override { return static_cast<uint32_t>(objects.size()); }
  VoroObject* GetVoroObject(uint32_t index) override { return objects[index]; }
  void EndGame() override {}
  void Shutdown() override {}
  void AwardAchievement(Player*, uint32_t id) override { awards.push_back(id); }
  void AwardGameplayCredit(Player*, uint32_t) override {}
  void AddBall(uint32_t) override {}
  bool IsWaitingForConnection() override { return waiting; }

  bool waiting = false;

  std::vector<Player*> players;
  LocalPlayer* locals[4] = {};
  std::vector<VoroObject*> objects;
  std::vector<uint32_t> awards;
};

class FieldAdaptorTest : public zqtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    adaptor = Register<FieldAdaptor>();
  }
  FieldAdaptor* adaptor = nullptr;
};

TEST_F(FieldAdaptorTest, ANormalModelRunsALocalMatchUntilTerminated) {
  Call("FieldAdaptor", "GetNumberOfPlayers");
  EXPECT_EQ(R(), "i:0") << "no model yet";
  Call("FieldAdaptor", "IsOnlineGame");
  EXPECT_EQ(R(), "b:false");

  Call("FieldAdaptor", "InitializeModel", {"\"_root.fieldScreen\"", "\"normal\""});
  ASSERT_NE(adaptor->GetModel(), nullptr);
  EXPECT_EQ(R(), "i:" + std::to_string(static_cast<int32_t>(adaptor->GetModel()->GetId())));
  EXPECT_EQ(Printed("Assuming Kickstart"), zqtest::kDebugChecksCompiled) << "no controller was set";
  EXPECT_EQ(adaptor->GetControllerId(), FieldAdaptor::NO_CONTROLLER) << "the controller is used up";
  EXPECT_EQ(zarn.lastSetState, 3);
  Field* field = adaptor->GetModel()->GetField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(processes.GetHandler(0), field) << "the field runs every frame";

  Call("FieldAdaptor", "GetNumberOfPlayers");
  EXPECT_EQ(R(), "i:2");
  Call("FieldAdaptor", "GetPlayerScore", {"0"});
  EXPECT_EQ(R(), "i:0");
  Call("FieldAdaptor", "GetCoordinateScale");
  EXPECT_EQ(R(), "f:1000");

  Call("FieldAdaptor", "TerminateModel");
  EXPECT_EQ(R(), "s:");
  EXPECT_EQ(adaptor->GetModel(), nullptr);
  EXPECT_EQ(processes.GetHandler(0), nullptr);
  EXPECT_TRUE(capture.asserts.empty());
}

TEST_F(FieldAdaptorTest, TheControllerIsSetOnceBetweenModels) {
  Call("FieldAdaptor", "SetLocalUserController", {"2"});
  EXPECT_EQ(adaptor->GetControllerId(), 2);
  Call("FieldAdaptor", "SetLocalUserController", {"1"});
  EXPECT_EQ(capture.ReportedMessage("Two calls to SetLocalUserController without a call to InitializeModel happened."), zqtest::kDebugChecksCompiled);
  capture.Clear();
  Call("FieldAdaptor", "InitializeModel", {"\"cb\"", "\"normal\""});
  EXPECT_FALSE(Printed("Assuming Kickstart"));
  Call("FieldAdaptor", "InitializeModel", {"\"cb\"", "\"normal\""});
  EXPECT_EQ(capture.ReportedMessage("Model already created."), zqtest::kDebugChecksCompiled);
  Call("FieldAdaptor", "TerminateModel");
}

TEST_F(FieldAdaptorTest, ALongCallbackPathIsCutAnd127CharactersKept) {
  const std::string path(200, 'p');
  Call("FieldAdaptor", "InitializeModel", {"\"" + path + "\"", "\"normal\""});
  EXPECT_EQ(std::string(adaptor->GetCallbackPath()), path.substr(0, 127));
  Call("FieldAdaptor", "TerminateModel");
}

TEST_F(FieldAdaptorTest, TogglePauseFollowsTheFieldsState) {
  Call("FieldAdaptor", "InitializeModel", {"\"_root.f\"", "\"normal\""});
  Field* field = adaptor->GetModel()->GetField();
  ASSERT_EQ(field->GetState(), Field::kRunning);
  Call("FieldAdaptor", "TogglePauseGame");
  EXPECT_EQ(R(), "b:true");
  EXPECT_EQ(field->GetState(), Field::kPausedByUser);
  Call("FieldAdaptor", "TogglePauseGame");
  EXPECT_EQ(R(), "b:false");
  EXPECT_EQ(field->GetState(), Field::kRunning);
  field->Pause(false);
  Call("FieldAdaptor", "TogglePauseGame");
  EXPECT_EQ(R(), "b:false");
  EXPECT_EQ(field->GetState(), Field::kPausedBySystem) << "a system pause is left alone";
  Call("FieldAdaptor", "TerminateModel");
}

TEST_F(FieldAdaptorTest, TheFieldsReportsBecomeCallsOnTheScreensObject) {
  Call("FieldAdaptor", "InitializeModel", {"\"_root.f\"", "\"normal\""});
  events.clear();
  adaptor->Paused(true);
  adaptor->Resumed(false);
  adaptor->AlertOccurred(4, -2);
  adaptor->GameOver(nullptr);
  EXPECT_EQ(TakeEvents(),
            "_root.f.pauseGame(USER);_root.f.resumeGame(SYSTEM);_root.f.alertOccurred(4,-2);_root.f.doEndGame();");
  Call("FieldAdaptor", "TerminateModel");
}

TEST_F(FieldAdaptorTest, GoToGameQueuesTheLoadScreen) {
  Call("FieldAdaptor", "GoToGame");
  ASSERT_NE(machine.GetQueuedState(), nullptr);
  EXPECT_STREQ(machine.GetQueuedState()->GetName(), "game/loadscreen");
}

TEST_F(FieldAdaptorTest, TheDrawingListHoldsTwentyEntriesAtMost) {
  TestField field;
  field.players = {new Player("Ann", new VoroObject(Voro::kTagPaddle, 0xAA123456, 30, 200, true, 100)),
                   new Player("Bob", nullptr)};
  field.objects.push_back(field.players[0]->GetPaddle());
  for (int i = 0; i < 24; ++i) field.objects.push_back(new VoroObject(Voro::kTagWall, 0x00FF00, 10, 20, false, 0));
  field.players[1]->m_uScore = 4;
  KivValue* list = Voro::MakeFieldDrawList(&field);
  list->AddRef();
  for (int i = 0; i < 20; ++i) EXPECT_NE(Member(list, ("o" + std::to_string(i)).c_str()), nullptr) << i;
  EXPECT_EQ(Member(list, "o20"), nullptr);
  KivValue* second = Member(list, "o1");
  EXPECT_EQ(M(second, "y"), "f:1000");
  EXPECT_EQ(M(second, "t"), "s:scor");
  EXPECT_EQ(M(second, "s"), "i:4");
  EXPECT_EQ(M(second, "n"), "s:Bob");
  KivValue* paddle = Member(list, "o2");
  EXPECT_EQ(M(paddle, "t"), "s:padl");
  EXPECT_EQ(M(paddle, "c"), "i:" + std::to_string(0x123456)) << "the colour without its top byte";
  EXPECT_EQ(M(paddle, "s"), "i:-1");
  EXPECT_EQ(M(Member(list, "txtNetworkStatus"), "_visible"), "b:false");
  list->Release();
  field.objects.erase(field.objects.begin());  // the paddle goes with its player
}

// The screen's network status follows the field: it shows while a networked
// match waits for its connection to come back.
TEST_F(FieldAdaptorTest, TheNetworkStatusShowsWhileTheMatchWaitsForItsConnection) {
  for (const bool waiting : {false, true}) {
    TestField field(Field::kTypeNetworked);
    field.waiting = waiting;
    KivValue* list = Voro::MakeFieldDrawList(&field);
    list->AddRef();
    EXPECT_EQ(M(Member(list, "txtNetworkStatus"), "_visible"), waiting ? "b:true" : "b:false");
    list->Release();
  }
}

// What the screen reads of the match comes from the field: a networked match
// is online whatever its game type, and only it offers the player review.
TEST_F(FieldAdaptorTest, TheMatchesKindModeAndReviewComeFromTheField) {
  Call("FieldAdaptor", "InitializeModel", {"\"_root.f\"", "\"normal\""});
  Call("FieldAdaptor", "IsOnlineGame");
  EXPECT_EQ(R(), "b:false");
  Call("FieldAdaptor", "GetGameMode");
  EXPECT_EQ(R(), "i:0");
  Call("FieldAdaptor", "ShouldOfferRematch");
  EXPECT_EQ(R(), "b:false");
  capture.Clear();
  Call("FieldAdaptor", "FeedbackPlayers");
  EXPECT_EQ(capture.ReportedMessage("This is not an online game"), zqtest::kDebugChecksCompiled);
  Call("FieldAdaptor", "TerminateModel");

  // Without the online SDK the networked field has no match to play, but it
  // is still an online one.
  Call("FieldAdaptor", "InitializeModel", {"\"_root.f\"", "\"NETWORK\""});
  ASSERT_NE(adaptor->GetModel()->GetField(), nullptr);
  EXPECT_EQ(adaptor->GetModel()->GetField()->GetFieldType(), uint32_t(Field::kTypeNetworked));
  Call("FieldAdaptor", "IsOnlineGame");
  EXPECT_EQ(R(), "b:true");
  capture.Clear();
  Call("FieldAdaptor", "FeedbackPlayers");
  EXPECT_FALSE(capture.ReportedMessage("This is not an online game"));
  Call("FieldAdaptor", "TerminateModel");
}

TEST_F(FieldAdaptorTest, OnlyTheSingleLocalPlayerEarnsScoreAchievements) {
  struct Case {
    uint32_t score;
    int locals;
    bool scorerIsLocal;
    std::vector<uint32_t> awards;
  };
  const Case cases[] = {
      {5, 1, true, {980004}}, {10, 1, true, {980005}}, {15, 1, true, {980006}}, {20, 1, true, {980007}},
      {12, 1, true, {}},      {15, 2, true, {}},       {15, 1, false, {}},
  };
  for (const Case& c : cases) {
    TestField field;
    auto* local = new LocalPlayer("Me", nullptr, 0, &field);
    auto* other = new LocalPlayer("You", nullptr, 1, &field);
    field.players = {local, other};
    field.locals[0] = local;
    if (c.locals == 2) field.locals[1] = other;
    Player* scorer = c.scorerIsLocal ? static_cast<Player*>(local) : other;
    scorer->m_uScore = c.score;
    Voro::AwardScoreAchievement(&field, scorer);
    EXPECT_EQ(field.awards, c.awards) << "score " << c.score << ", locals " << c.locals;
  }
}

TEST_F(FieldAdaptorTest, APlayerIsRemoteUnlessALocalPlayerHasItsName) {
  TestField field;
  auto* local = new LocalPlayer("Me", nullptr, 0, &field);
  field.players = {local, new Player("Them", nullptr)};
  field.locals[2] = local;
  EXPECT_FALSE(Voro::IsRemoteFieldPlayer(&field, 0));
  EXPECT_TRUE(Voro::IsRemoteFieldPlayer(&field, 1));
}

// The game hears that the match is over as it heard that it began, by its
// state: the match state the screen set gives way to the game's own state
// from before when the match ends, or when the screen closes the model
// first; a state the game changed itself stays as it is.
TEST_F(FieldAdaptorTest, TheGameHearsTheMatchIsOverByItsStateAsItHeardItBegan) {
  for (const bool endsFirst : {true, false}) {
    SCOPED_TRACE(endsFirst ? "the match ends, then the screen closes" : "the screen closes the match");
    zarn.state = 7;
    Call("FieldAdaptor", "InitializeModel", {"\"_root.f\"", "\"normal\""});
    EXPECT_EQ(zarn.lastSetState, 3);
    zarn.state = 3;  // the game keeps what it is told
    const int calls = zarn.setStateCalls;
    if (endsFirst) {
      Call("FieldAdaptor", "LeaveGame");
      EXPECT_EQ(zarn.lastSetState, 7);
      EXPECT_EQ(zarn.setStateCalls, calls + 1);
      zarn.state = 7;
    }
    Call("FieldAdaptor", "TerminateModel");
    EXPECT_EQ(zarn.lastSetState, 7);
    EXPECT_EQ(zarn.setStateCalls, calls + 1) << "once a match";
  }
  Call("FieldAdaptor", "InitializeModel", {"\"_root.f\"", "\"normal\""});
  zarn.state = 9;  // the game moved on by itself
  const int calls = zarn.setStateCalls;
  Call("FieldAdaptor", "TerminateModel");
  EXPECT_EQ(zarn.setStateCalls, calls);
}

// A script may end the field screen's model in any call the field makes to
// it: the field, still inside its own code (its update, its end of the
// match), is not touched after its call returns; the model goes on the
// handlers' next pass. Every route by which a field reaches the script,
// each ending the model there (ASan finds any use of the freed field).
class FieldEndedByItsScript : public FieldAdaptorTest {
 protected:
  static inline FieldEndedByItsScript* sTest = nullptr;
  static inline uint64_t sNowMs = 0;
  static inline std::string sEndsOn;
  static uint64_t Clock() { return sNowMs; }
  // The screen's script: records the call and, on `sEndsOn`, ends the model.
  static void EndingRoute(const char* path, const char* function, char* result, int32_t size, int32_t count,
                          const char* const* texts) {
    if (sTest == nullptr) return;
    sTest->events.push_back(function);
    if (sEndsOn == function) sTest->Call("FieldAdaptor", "TerminateModel");
  }
  void SetUp() override {
    FieldAdaptorTest::SetUp();
    sTest = this;
    sNowMs = 1000;
    Voro::SetAppClockSource(Clock);
    Voro::SetScreenEventRoute(EndingRoute);
  }
  void TearDown() override {
    Voro::SetScreenEventRoute(nullptr);
    Voro::SetAppClockSource(nullptr);
    Voro::ClearEndOfMatch();
    sTest = nullptr;
    FieldAdaptorTest::TearDown();
  }
  // A goal past the right-hand wall, in the field's own update.
  static void ShootIntoAGoal(Field* field) {
    for (uint32_t i = 0; i < field->GetNumberOfObjects() && i < Field::MAX_OBJECTS; ++i) {
      VoroObject* object = field->GetVoroObject(i);
      if (object->GetTag() != Voro::kTagBall) continue;
      object->SetPosition(Voro::Vec4(985, 700, 0));
      object->SetVelocity(Voro::Vec4(400, 0, 0));
    }
  }
};

TEST_F(FieldEndedByItsScript, ItsModelGoesAfterTheFieldsCallReturns) {
  enum class Trigger { kLeaveGame, kGameSignalsTheEnd, kGoalInTheUpdate, kPause, kResume, kAlert };
  const struct {
    const char* what;
    const char* endsOn;  // the script function that ends the model
    Trigger trigger;
  } cases[] = {
      {"the script leaves the match", "doEndGame", Trigger::kLeaveGame},
      {"the game signals the match's end", "doEndGame", Trigger::kGameSignalsTheEnd},
      {"a goal in the field's update ends the signalled match", "doEndGame", Trigger::kGoalInTheUpdate},
      {"a pause the field reports", "pauseGame", Trigger::kPause},
      {"a resume the field reports", "resumeGame", Trigger::kResume},
      {"an alert the field reports", "alertOccurred", Trigger::kAlert},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sEndsOn = c.endsOn;
    events.clear();
    Call("FieldAdaptor", "InitializeModel", {"\"_root.f\"", "\"normal\""});
    ASSERT_NE(adaptor->GetModel(), nullptr);
    Field* field = adaptor->GetModel()->GetField();
    switch (c.trigger) {
      case Trigger::kLeaveGame: Call("FieldAdaptor", "LeaveGame"); break;
      case Trigger::kGameSignalsTheEnd: Voro::SignalEndOfMatch(true); break;
      case Trigger::kGoalInTheUpdate:
        Voro::SetScreenField(nullptr);
        Voro::SignalEndOfMatch(true);
        ShootIntoAGoal(field);
        sNowMs += 16;
        processes.Process();
        break;
      case Trigger::kPause: adaptor->Paused(false); break;
      case Trigger::kResume: adaptor->Resumed(false); break;
      case Trigger::kAlert: adaptor->AlertOccurred(1, 2); break;
    }
    EXPECT_NE(std::find(events.begin(), events.end(), std::string(c.endsOn)), events.end());
    EXPECT_EQ(adaptor->GetModel(), nullptr) << "the script sees no model from its call on";
    EXPECT_FALSE(processes.Holds(field)) << "the field runs no more";
    Call("FieldAdaptor", "GetNumberOfPlayers");
    EXPECT_EQ(R(), "i:0");
    // The handlers' next pass deletes it, and a new model may follow.
    processes.Process();
    for (uint32_t i = 0; i < Voro::ProcessManager::MAX_PROCESS_HANDLERS; ++i)
      EXPECT_EQ(processes.GetHandler(i), nullptr) << i;
    Voro::ClearEndOfMatch();
  }
  EXPECT_TRUE(capture.asserts.empty());
}

}  // namespace
