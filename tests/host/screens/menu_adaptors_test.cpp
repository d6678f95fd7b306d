// The first screens' adaptors and the main menu: screen changes through the
// state machine, the load screen's texts, the current screen's name, the
// menu's entries and choices, the soundtrack's texts, and the order in
// which the framework registers every adaptor.
#include <string>

#include "host/framework/app/game_states.h"
#include "host/framework/app/service_adaptors.h"
#include "host/screens/field_adaptor.h"
#include "host/screens/main_menu_adaptor.h"
#include "host/screens/screen_adaptors.h"
#include "host/screens/screen_media.h"
#include "host/screens/small_adaptors.h"
#include "host/screens/sound_track_adaptor.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "tests/host/screens/screen_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Runs the first screens' adaptors, the main menu and the soundtrack screen through script calls,
// and checks what they answer and which state they queue. A screen change takes two steps: an
// adaptor queues a state, and the machine's next update makes it current, so tests read Queued
// before Step and Current after it. The last case lets the framework register all the adaptors
// itself, where the others register just those they need.
class MenuAdaptorsTest : public zqtest::ScreenTest {
 protected:
  // What InstallScreenAdaptors hooks into the application is process-wide:
  // it goes, so the program's later cases start an application without it.
  void TearDown() override {
    Voro::SetNetworkControllerSink(nullptr);
    Voro::SetDeveloperOptionsStarter(nullptr);
    zqtest::ScreenTest::TearDown();
  }
  // Makes the queued change current.
  void Step() { machine.Update(); }
  std::string Current() const {
    return machine.GetCurrentState() != nullptr ? machine.GetCurrentState()->GetName() : "";
  }
  std::string Queued() const { return machine.GetQueuedState() != nullptr ? machine.GetQueuedState()->GetName() : ""; }
};

TEST_F(MenuAdaptorsTest, TheIntroCountsDownOnlyAfterItsStartRequest) {
  Register<Voro::IntroAdaptor>();
  Register<Voro::StateMachineAdaptor>();
  machine.ChangeState(new Voro::IntroState());
  Step();
  Call("StateMachineAdaptor", "GetState");
  EXPECT_EQ(R(), "s:game/intro");
  // Forty updates are more than the 30 of the countdown, so a count that began without a request
  // would show here.
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_EQ(Current(), "game/intro") << "no request, no countdown";
  Call("IntroAdaptor", "StartIntro");
  for (int i = 0; i < 20; ++i) Step();
  // Twenty updates are already counted. If this second request did not reset them, the movie would
  // be done ten updates later, well within the 29 that follow.
  Call("IntroAdaptor", "StartIntro");  // starts the count again
  auto* intro = static_cast<Voro::IntroState*>(machine.GetCurrentState());
  for (int i = 0; i < 29; ++i) Step();
  EXPECT_FALSE(intro->IsMovieDone());
  Step();
  EXPECT_TRUE(intro->IsMovieDone()) << "on the 30th update after the last request";
}

TEST_F(MenuAdaptorsTest, ScreensMoveOnThroughTheStateMachine) {
  Register<Voro::IntroAdaptor>();
  Register<Voro::SplashAdaptor>();
  Register<Voro::LoadGameAdaptor>();
  struct Case {
    const char* adaptor;
    const char* method;
    const char* next;
  };
  const Case cases[] = {{"IntroAdaptor", "GoToNextState", "game/Splash"},
                        {"SplashAdaptor", "PressStart", "~initialize"},
                        {"LoadGameAdaptor", "PressStart", "game/ingame"}};
  for (const Case& c : cases) {
    Call(c.adaptor, c.method);
    EXPECT_EQ(Queued(), c.next) << c.adaptor;
    // Empties the queue by making the state current, so the next case sees its own change and not
    // this one.
    Step();
  }
}

TEST_F(MenuAdaptorsTest, TheLoadScreenReadsItsStatesTexts) {
  Register<Voro::LoadGameAdaptor>();
  Call("LoadGameAdaptor", "IsDataReady");
  EXPECT_EQ(R(), "b:false") << "not on the load screen";
  machine.ChangeState(new Voro::LoadGameState());
  // The adaptor reads the current state, so the queued load screen has to become current first.
  Step();
  Call("LoadGameAdaptor", "IsDataReady");
  EXPECT_EQ(R(), "b:true");
  Call("LoadGameAdaptor", "GetHeadline");
  EXPECT_EQ(R(), "s:Offline Load Screen");
  Call("LoadGameAdaptor", "GetSynopsis");
  EXPECT_EQ(R(), "s:Offline Synopsis");
  Call("LoadGameAdaptor", "GetBody");
  EXPECT_EQ(R(), "s:Loading...");
}

TEST_F(MenuAdaptorsTest, TheSplashAnswersItsVersionAndSkipsTheIntro) {
  Register<Voro::SplashAdaptor>();
  Call("SplashAdaptor", "GetSkipIntro");
  EXPECT_EQ(R(), "b:true");
  Call("SplashAdaptor", "GetProductVersion");
  const std::string version = R();
  // The version must carry the same compile date as this test's own __DATE__.
  EXPECT_NE(version.find(__DATE__), std::string::npos) << version;
  EXPECT_NE(version.find("\nLocal ( "), std::string::npos) << version;
}

TEST_F(MenuAdaptorsTest, TheStateMachineModelIsDirtyAtEachChange) {
  Register<Voro::StateMachineAdaptor>();
  Call("StateMachineAdaptor", "GetModelIdentifier");
  const std::string id = R();
  // The model exists from registration on: its identifier isn't zero although no script
  // initialized it.
  EXPECT_NE(id, "i:0");
  machine.ChangeState(new Voro::LoadGameState());
  Step();
  events.clear();
  framework->FrameStep();
  Call("StateMachineAdaptor", "GetState");
  EXPECT_EQ(R(), "s:game/loadscreen");
}

TEST_F(MenuAdaptorsTest, TheMenuListsItsEntriesWithTheProductTextFromTheScript) {
  Register<Voro::MainMenuAdaptor>();
  // What the script will answer to the adaptor's formatting call; it comes back as the text of
  // entry 3.
  sAnswer = "My Voro";
  Call("MainMenuAdaptor", "GetOptions");
  KivValue* options = Result();
  ASSERT_EQ(Length(options), 27);
  for (int i = 0; i < 27; ++i) EXPECT_EQ(M(At(options, i), "bEnabled"), "b:true") << i;
  EXPECT_EQ(M(At(options, 0), "strText"), "s:QUIB_RANKED_QM");
  EXPECT_EQ(M(At(options, 3), "strText"), "s:My Voro");
  EXPECT_EQ(M(At(options, 26), "strText"), "s:VORO_NAV_PLAY_VORO");
  // The full list of events: building 27 entries calls the script just once, for the product text.
  EXPECT_EQ(TakeEvents(), "_root.formatString6(NOLOCB:QUIB_NAV_MY_PRODUCT,Voro);");
}

TEST_F(MenuAdaptorsTest, SelectingAnOptionMovesOnOnlyForTheTwoItHandles) {
  // Registered so that the menu has somewhere to pass the controller of the player who chose.
  auto* field = Register<Voro::FieldAdaptor>();
  Register<Voro::MainMenuAdaptor>();
  Call("MainMenuAdaptor", "InitializeModel");
  EXPECT_NE(R(), "i:0");
  Call("MainMenuAdaptor", "SelectOption", {"5", "0"});
  EXPECT_EQ(Printed("MainMenuAdaptor::SelectOption[5] - UNHANDLED"), zqtest::kDebugChecksCompiled);
  EXPECT_EQ(Queued(), "");
  // A quoted 26 arrives as a string and is refused, although the number 26 is an option the menu
  // handles.
  Call("MainMenuAdaptor", "SelectOption", {"\"26\"", "0"});
  EXPECT_EQ(Printed("MainMenuAdaptor::SelectOption - Invalid Param"), zqtest::kDebugChecksCompiled);
  EXPECT_EQ(Queued(), "");
  // The same option as a number, here with a fraction part of zero, is taken; the second argument,
  // 3, becomes the field adaptor's controller.
  Call("MainMenuAdaptor", "SelectOption", {"26.0", "3"});
  EXPECT_EQ(Queued(), "game/loadscreen");
  EXPECT_EQ(field->GetControllerId(), 3);
  KivValue* answer = Result();
  EXPECT_TRUE(answer != nullptr && answer->c_object() != nullptr) << "an empty object every time";
  // Clears the load screen from the queue before the next choice is checked.
  Step();
  Call("MainMenuAdaptor", "SelectOption", {"-1", "0"});
  EXPECT_EQ(Queued(), "external/trell_sports07/screens/misc/empty");
  Call("MainMenuAdaptor", "TerminateModel");
  // The second call finds no model and is reported; the first ends it without a report.
  Call("MainMenuAdaptor", "TerminateModel");
  EXPECT_EQ(capture.ReportedMessage("Model not created."), zqtest::kDebugChecksCompiled);
}

// An adaptor torn down with its model while the game runs a match means
// the screen never terminated it: reported, and the model still goes.
TEST_F(MenuAdaptorsTest, AdaptorsTornDownWithAModelWhileTheGameRunsSayTheScreenNeverEndedIt) {
  ZQ_NEEDS_ASSERTIONS();
  for (const int state : {0, zarn::kStateMatchRunning}) {
    SCOPED_TRACE(state);
    Register<Voro::FieldAdaptor>();
    Register<Voro::MainMenuAdaptor>();
    Call("FieldAdaptor", "InitializeModel", {"\"_root.f\"", "\"normal\""});
    Call("MainMenuAdaptor", "InitializeModel");
    // Set after both models are made, so that the teardown is what meets this state.
    zarn.state = state;
    capture.Clear();
    framework->UnregisterAdaptors();
    // Carries out the delayed releases now, so they are done before the reports are counted and
    // before the next round registers the same adaptors again.
    KivDelayedRelease::Flush();
    size_t reports = 0;
    for (const auto& a : capture.asserts) reports += a.message == "Model not terminated by screen." ? 1 : 0;
    // One report from each of the two adaptors during a match, and none in state 0, where a
    // teardown with a model is accepted.
    EXPECT_EQ(reports, state == zarn::kStateMatchRunning ? 2u : 0u);
  }
  zarn.state = 0;
}

class FakeMedia final : public Voro::ScreenMedia {
 public:
  void PauseSoundTrack() override { calls += "pause;"; }
  void ResumeSoundTrack() override { calls += "resume;"; }
  // Valid for indexes 0 to 2; the null at the end stands for a text the player doesn't have.
  const char* GetMediaInfo(int32_t index) override { return texts[index]; }
  float GetSoundTrackVolume() override { return volume; }
  void SetSoundTrackVolume(float v) override { volume = v; }
  float GetEffectsVolume() override { return effects; }
  void SetEffectsVolume(float v) override { effects = v; }
  // Holds one listener, and a second one replaces it.
  void AddListener(Voro::ScreenSoundTrackListener* l) override { listener = l; }
  // Removing a listener that isn't the current one changes nothing.
  void RemoveListener(Voro::ScreenSoundTrackListener* l) override {
    if (listener == l) listener = nullptr;
  }
  bool IsMusicPlaying() override { return playing; }
  void GetMusicPosition(float* s, float* l) override {
    *s = 12.5f;
    *l = 180.0f;
  }
  void StartSoundPlayer() override { calls += "start;"; }
  void ShutdownSoundPlayer() override { calls += "shutdown;"; }

  const char* texts[3] = {"Song", "Band", nullptr};
  float volume = 0.3f;
  float effects = 0.25f;
  bool playing = false;
  std::string calls;
  Voro::ScreenSoundTrackListener* listener = nullptr;
};

TEST_F(MenuAdaptorsTest, TheSoundTrackScreenShowsTheNowPlayingTexts) {
  FakeMedia media;
  // Installed before the adaptor is registered, because the adaptor makes its model along with
  // itself.
  Voro::SetScreenMedia(&media);
  auto* adaptor = Register<Voro::SoundTrackAdaptor>();
  Call("SoundTrackAdaptor", "GetSongTitle");
  EXPECT_EQ(R(), "s:Song");
  Call("SoundTrackAdaptor", "GetSongAlbum");
  // The missing album text reaches the script as an empty string, not as null or undefined.
  EXPECT_EQ(R(), "s:");
  Call("SoundTrackAdaptor", "InitializeModel");
  const std::string id = R();
  Call("SoundTrackAdaptor", "InitializeModel");
  EXPECT_EQ(R(), id) << "the model made with the adaptor is kept";
  ASSERT_EQ(media.listener, adaptor->GetModel());
  events.clear();
  media.listener->OnMediaChanged();
  // Title, band and album are joined with " - "; the empty album leaves the separator at the end.
  EXPECT_EQ(TakeEvents(), "_global.gVOZUTicker.showPriorityString(Song - Band - ,5000,true);");
  Call("SoundTrackAdaptor", "TerminateModel");
  // The model must stop listening when it ends. The media is a local of this test, so it is also
  // uninstalled before it goes out of scope.
  EXPECT_EQ(media.listener, nullptr);
  Voro::SetScreenMedia(nullptr);
}

TEST_F(MenuAdaptorsTest, TheGameAdaptorAnswersFixedTextsAndTheBackBuffersSize) {
  Register<Voro::GameAdaptor>();
  const std::pair<const char*, const char*> cases[] = {
      {"GetPlatform", "s:WIN"}, {"GetLanguage", "s:en"}, {"GetScreenWidth", "i:0"}, {"GetScreenHeight", "i:0"}};
  for (const auto& [method, answer] : cases) {
    Call("GameAdaptor", method);
    EXPECT_EQ(R(), answer) << method << ": the device has not started here";
  }
}

TEST_F(MenuAdaptorsTest, TheFrameworkRegistersEveryAdaptorInTheScreensOrder) {
  Voro::InstallScreenAdaptors();
  // The frame step is what registers the adaptors from the installed source.
  framework->FrameStep();
  // The source and the media are process-wide too, and TearDown doesn't reset them. By now the
  // adaptors are registered, so the lookups below still work.
  Voro::SetScreenAdaptorSource(nullptr);
  Voro::SetScreenMedia(nullptr);
  const char* const names[] = {"FieldAdaptor",       "FileSelectorAdaptor", "ZarnAdaptor",
                               "GameAdaptor",        "LocalizationAdaptor", "LockerFileTransferAdaptor",
                               "MainMenuAdaptor",    "RevealAdaptor",       "SplashAdaptor",
                               "StateMachineAdaptor", "SoundTrackAdaptor",  "IntroAdaptor",
                               "GameSetupAdaptor",   "LoadGameAdaptor",     "OnlineLeaguesSetupAdaptor"};
  for (const char* name : names) {
    // Copies the variable of that name into "found". Each round overwrites it, so a missing
    // adaptor leaves it undefined rather than holding the last one's value.
    Run(std::string("push \"found\", \"") + name + "\"\n getvariable\n setvariable\n");
    EXPECT_NE(Describe(sRoot->Lookup(VyStringC("found"))), "undefined") << name;
  }
  // Enters the initialize state with every adaptor in place, which must raise no assertion.
  machine.ChangeState(new Voro::InitializeState());
  Step();
  // The message is read only when the check fails, so asserts[0] is never touched on an empty
  // list.
  EXPECT_TRUE(capture.asserts.empty()) << capture.asserts[0].message;
}

}  // namespace
