// The advertising kit started by the application: the splash state's images
// and the match state's ad zone, served from a media folder made here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "host/framework/app/ad_service.h"
#include "host/framework/app/app.h"
#include "host/framework/app/game_states.h"
#include "host/framework/options.h"
#include "host/framework/state_machine.h"
#include "platform/debug/debug_output.h"
#include "tests/support/application_leftovers.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/game_entry.h"
#include "tests/support/quiet_zarn.h"

namespace {

using Voro::App;

// A 3 x 2 picture.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xf1, 0x4d, 0x00, 0x00, 0x00, 0x10, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x21, 0x27, 0x07, 0x41, 0x0c, 0x70, 0x16, 0x00, 0x41, 0x00, 0x06, 0x19,
    0xd4, 0x44, 0xee, 0x19, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The folder, the option text and the game are set up before a test calls App::Create(), because
// the application starts the ad service while it is being created. The text in options_ and the
// game in zarn_ are members, so they outlive the application, and TearDown withdraws both before
// they are destroyed.
class AdStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder. Tests
    // within one process share the path, which works because TearDown removes it each time.
    media_ = std::filesystem::temp_directory_path() / ("zq-ads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(media_ / Voro::kAdService);
    // The length is passed because the picture contains zero bytes. A string built from the
    // pointer alone would end at the first of them, after 8 bytes.
    Write("Test1.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    Write("Test2.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    Write("Test3.png", "not a picture");
    options_ = "AdMediaFolder=" + media_.string();
    Voro::Options::SetTextForTesting(options_.c_str());
    zqtest::RegisterGame(&zarn_);
  }
  // The application goes first, while the game, the options and the media folder it was started
  // with are still in place.
  void TearDown() override {
    App::Destroy();
    zqtest::ForgetApplicationLeftovers();
    zqtest::RegisterGame(nullptr);
    Voro::Options::SetTextForTesting(nullptr);
    std::filesystem::remove_all(media_);
  }
  // Opening truncates, so a test can replace a file that SetUp wrote. The temporary stream closes
  // at the end of the statement, so the bytes are written out before the next step runs.
  void Write(const char* name, const std::string& bytes) {
    std::ofstream(media_ / Voro::kAdService / name, std::ios::binary) << bytes;
  }
  // Runs frames until `done`, at most twenty seconds.
  static bool FramesUntil(App* app, const std::function<bool()>& done) {
    // The kit answers from its own thread: a loaded machine (or a sanitizer
    // build) may take seconds, so the bound is time, not a frame count.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each round runs a frame before asking `done`, so the condition sees the result of at least
    // one update. The pause gives the kit's thread time to answer between frames.
    while (std::chrono::steady_clock::now() < deadline) {
      app->Update();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::filesystem::path media_;
  std::string options_;
  zqtest::QuietZarn zarn_;
  zqtest::DispatchCapture capture_;
};

TEST_F(AdStatesTest, TheSplashDecodesTheKitsMediaAndReportsItsImpressions) {
  App* app = App::Create();
  ASSERT_TRUE(Voro::IsAdServiceStarted());
  Voro::StateMachine* machine = app->GetStateMachine();
  // The state is fetched anew on each call since the machine may have changed it. The cast is
  // unchecked, so it is valid only while the splash state is current, and the null check below has
  // to come before the first use.
  auto splash = [&] { return static_cast<Voro::SplashState*>(machine->GetCurrentState()); };
  ASSERT_TRUE(FramesUntil(app, [&] {
    // The wait is for "no longer pending", not for "loaded": slot 1 is served the undecodable
    // Test3 and ends as failed, so waiting for both to load would run into the time limit.
    return machine->GetCurrentState() != nullptr && splash()->GetLoadState(0) != Voro::SplashState::kPending &&
           splash()->GetLoadState(1) != Voro::SplashState::kPending;
  }));
  EXPECT_STREQ(splash()->GetName(), "game/Splash");
  EXPECT_EQ(Voro::GetAdManager().GetState(), AdManager::ADMANAGER_STATE_IN_ZONE);
  EXPECT_STREQ(Voro::GetAdManager().GetCurrentZone(), "TestZone1");
  ASSERT_EQ(splash()->GetLoadState(0), Voro::SplashState::kLoaded);
  EXPECT_EQ(splash()->GetImage(0)->GetWidth(), 3);
  EXPECT_EQ(splash()->GetImage(0)->GetHeight(), 2);
  EXPECT_EQ(splash()->GetLoadState(1), Voro::SplashState::kFailed) << "Test3 is no picture";
  EXPECT_FALSE(splash()->AllLoaded());

  // A shown image reports its area as visible; one that failed counts as not seen.
  AdManager::AdElementViewInfo view = {};
  splash()->AdElementGetImpressionInfo(nullptr, 0, &view);
  EXPECT_EQ(view.uVisible, 1);
  // The value is the picture's area in pixels, 3 * 2 = 6.
  EXPECT_EQ(view.iValue, 6);
  EXPECT_FLOAT_EQ(view.fValue, 1.0f);
  // Cleared so that the 1 from the first call cannot be mistaken for the answer about the failed
  // slot.
  view = {};
  splash()->AdElementGetImpressionInfo(nullptr, 1, &view);
  EXPECT_EQ(view.uVisible, 0);
}

TEST_F(AdStatesTest, TheMatchStateEntersItsZoneMakesItsImageAndLeavesTheZone) {
  App* app = App::Create();
  Voro::StateMachine* machine = app->GetStateMachine();
  machine->ChangeState(new Voro::InGameState());
  auto inGame = [&] { return static_cast<Voro::InGameState*>(machine->GetCurrentState()); };
  ASSERT_TRUE(FramesUntil(app, [&] {
    // The name is checked before inGame() is used, because another state may still be current and
    // the cast would then be wrong. Wrapping the name in std::string compares characters instead
    // of pointers.
    return machine->GetCurrentState() != nullptr && std::string(machine->GetCurrentState()->GetName()) == "game/ingame" &&
           inGame()->IsImageReady();
  }));
  EXPECT_STREQ(Voro::GetAdManager().GetCurrentZone(), "TestZone2");
  EXPECT_EQ(Voro::GetAdManager().GetState(), AdManager::ADMANAGER_STATE_IN_ZONE);
  EXPECT_EQ(inGame()->GetImage()->GetWidth(), 3);
  EXPECT_FALSE(inGame()->RenderItem(nullptr, "_other", "", nullptr, "", 0, 0));

  machine->ChangeState(new Voro::EmptyState());
  // ChangeState only queues the empty state. This update makes the switch, and leaving the match
  // state takes the manager from IN_ZONE back to CONNECTED.
  app->Update();
  EXPECT_EQ(Voro::GetAdManager().GetState(), AdManager::ADMANAGER_STATE_CONNECTED) << "the zone was left";
  App::Destroy();
  EXPECT_FALSE(Voro::IsAdServiceStarted());
}

// Media larger than the match state holds is reported, and no image is made
// of it.
TEST_F(AdStatesTest, TheMatchStateReportsMediaItCannotHold) {
  // The file still begins with the valid picture, so only its size can rule it out: 73 bytes of
  // picture plus 65536 zeros make 65609. It is written before the application starts, so the
  // service finds this version.
  Write("Test2.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng) +
                         std::string(Voro::InGameState::kMediaSize, '\0'));
  // The log lies in the media folder, so TearDown removes it along with the rest.
  const std::filesystem::path log = media_ / "debug.log";
  ASSERT_TRUE(platform::SetDebugLogFile(log.c_str()));
  App* app = App::Create();
  Voro::StateMachine* machine = app->GetStateMachine();
  machine->ChangeState(new Voro::InGameState());
  // The file is opened and read afresh on each call, because the message turns up only some frames
  // after the state has changed.
  const auto reported = [&] {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.find("InGameState: the ad media of " + std::to_string(sizeof kPng + Voro::InGameState::kMediaSize) +
                     " bytes is larger than the 65536 bytes the state holds; not shown") != std::string::npos;
  };
  EXPECT_TRUE(FramesUntil(app, reported));
  platform::SetDebugLogFile(nullptr);
  EXPECT_FALSE(static_cast<Voro::InGameState*>(machine->GetCurrentState())->IsImageReady());
}

TEST_F(AdStatesTest, WithoutTheServicesMediaTheKitIsNotStartedAndTheStatesCarryOn) {
  // Only the service's own subfolder goes; the media folder that the option names remains. This
  // has to happen before App::Create(), where the kit would be started.
  std::filesystem::remove_all(media_ / Voro::kAdService);
  App* app = App::Create();
  EXPECT_FALSE(Voro::IsAdServiceStarted());
  app->GetStateMachine()->ChangeState(new Voro::InGameState());
  for (int i = 0; i < 3; ++i) app->Update();
  EXPECT_STREQ(app->GetStateMachine()->GetCurrentState()->GetName(), "game/ingame");
  EXPECT_STREQ(Voro::GetAdManager().GetCurrentZone(), "") << "the unstarted manager has no zone";
  EXPECT_FALSE(static_cast<Voro::InGameState*>(app->GetStateMachine()->GetCurrentState())->IsImageReady());
}

}  // namespace
