/*
 * Drives the host's input helper with fake devices, a real window and a quiet game, and checks
 * what arrives in the queue of a real animation target. SetUp installs the fake backend and the
 * window, Start creates the controller manager and the helper, and each Frame copies the game's
 * input and then updates the helper. Tests read the queue back through Queue, Keys and Taken;
 * Taken also empties it, so keyboard records have to be read first. The last test leaves this
 * fixture aside and calls the helper's press filter directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/controller/manager.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/skeleton/skeleton.h"
#include "host/screens/reveal_adaptor.h"
#include "host/shell/input_helper.h"
#include "host/shell/shell_state.h"
#include "host/shell/voro_interfaces.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core_memory.h"
#include "kiv/script/input/kiv_input.h"
#include "platform/input/fake_input_backend.h"
#include "platform/window/window.h"
#include "tests/host/shell/stage_view_support.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"
#include "tests/support/quiet_zarn.h"

namespace {



// One button record reduced to what the tests compare; the defaulted equality lets whole vectors
// be checked at once, order included.
struct Queued {
  int code;
  bool pressed;
  bool operator==(const Queued&) const = default;
};

// The helper feeds a real animation target of the auxiliary core; its
// queued records are read back and dropped by the target's next update.
class InputHelperTest : public zqtest::KivAuxTest {
 protected:
  void SetUp() override {
    KivAuxTest::SetUp();
    policy_.mTargetSizes[1] = 512;  // room for every event of a frame
    target_ = static_cast<Vy::kivaux::runtime::AnimationTargetImpl*>(core->CreateAnimationTarget(&policy_));
    keyboard_ = fake_.AddKeyboard();
    // Must precede Start, so that the controller manager is created on the fake devices and not on
    // the machine's own.
    dinput::SetInputBackend(&fake_);
    *sk::SKGetAppInfo() = sk::SKAppInfo{};
    sk::SKGetAppInfo()->window = zqtest::OpenClassWindow("InputTest", 1024, 768);
    // The helper passes nothing while another process is in front, so the test window has to be
    // the active one.
    platform::BringWindowToForeground(sk::SKGetAppInfo()->window);
    VORO_GetInterface()->Register(&zarn_);
  }
  // The helper was given the target, so it goes first, and the target goes before the base fixture
  // takes down the core that made it. The controller manager is destroyed while the fake backend
  // is still installed.
  void TearDown() override {
    delete helper_;
    Vy::kivaux::runtime::CoreDelete(target_);
    qv::core::controller::Manager::DestroyInstance();
    dinput::SetInputBackend(nullptr);
    platform::ShutdownWindowing();
    VORO_GetInterface()->Register(nullptr);
    *sk::SKGetAppInfo() = sk::SKAppInfo{};
    KivAuxTest::TearDown();
  }
  // Call it once per test, after adding or connecting devices: helper_ is a plain pointer, and a
  // second call would overwrite it.
  void Start(uint32_t xInput = 0) {
    qv::core::controller::Options o;
    o.allocator = qv::GetDefaultAllocator();
    o.xInput = xInput;
    qv::core::controller::Manager::CreateInstance(o);
    helper_ = new Voro::VoroputManager(target_);
  }
  void Frame() {
    helper_->CopyGameInput();
    helper_->Update();
  }
  // Queued button records: controller 0 is source 2, the keyboard source 0;
  // state 0 is a press.
  std::vector<Queued> Queue(int32_t source) {
    // Reads without removing: GetQueuedInput answers false past the last record, which ends the
    // loop. For kind 0 the values are code, state and source, in that order.
    std::vector<Queued> out;
    Vy::kivaux::runtime::KivAuxInputStore r;
    for (int32_t i = 0; target_->GetQueuedInput(i, &r); ++i)
      if (r.kind == 0 && r.values[2] == source) out.push_back({r.values[0], r.values[1] == 0});
    return out;
  }
  std::vector<Queued> Taken() {
    std::vector<Queued> out = Queue(2);
    // The update drops the whole queue, the keyboard's records included, so a test that wants both
    // calls Keys before Taken.
    target_->Update(-1);
    return out;
  }
  std::vector<Queued> Keys() { return Queue(0); }
  // DirectInput marks a held key by the high bit of its byte, hence 0x80. The state stays until
  // the next call, so a key is held over as many frames as the test runs.
  void Key(int scan, bool down) { fake_.GetDevice(keyboard_).keys[scan] = down ? 0x80 : 0; }

  dinput::FakeInputBackend fake_;
  size_t keyboard_ = 0;
  zqtest::QuietZarn zarn_;
  Vy::kivaux::runtime::AnimationPolicy policy_;
  Vy::kivaux::runtime::AnimationTargetImpl* target_ = nullptr;
  Voro::VoroputManager* helper_ = nullptr;
};

// Scan code 28 arrives as UI code 302. With the default repeat mode, ten frames of holding it
// queue one press, and letting go queues one release.
TEST_F(InputHelperTest, AHeldKeyPressesOnceAndReleasesOnceUnlessRepeatIsOff) {
  Start();
  Frame();
  EXPECT_EQ(Taken(), (std::vector<Queued>{{400, true}})) << "the keyboard reports itself connected";
  Key(28, true);
  for (int i = 0; i < 10; ++i) Frame();
  Key(28, false);
  Frame();
  EXPECT_EQ(Taken(), (std::vector<Queued>{{302, true}, {302, false}}));

  // In mode 0 the filter no longer holds back a held key, so each of the ten frames queues a
  // press.
  helper_->SetRepeatMode(0);
  Key(28, true);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Taken().size(), 10u);
  Key(28, false);
  Frame();
  // Drops the release of key 28, so that the Escape check starts from an empty queue.
  Taken();

  Key(1, true);  // Escape has no UI code
  Frame();
  EXPECT_TRUE(Taken().empty());
}

TEST_F(InputHelperTest, UnpluggingAndPluggingAPadIsReportedOnceEach) {
  fake_.pads[0].connected = true;
  Start(1);
  Frame();
  // Drops what the first frame queued, so only the changes made below are compared.
  Taken();
  fake_.pads[0].connected = false;
  Frame();
  // A second frame with the pad still missing must add nothing: 401 is queued once, when the loss
  // is first noticed.
  Frame();
  EXPECT_EQ(Taken(), (std::vector<Queued>{{401, true}}));
  fake_.pads[0].connected = true;
  Frame();
  EXPECT_EQ(Taken(), (std::vector<Queued>{{400, true}}));
}

TEST_F(InputHelperTest, TheGamesEventsAndPendingKeyPassOncePerCopy) {
  Start();
  Frame();
  Taken();
  // Each event takes six bytes, with the code low byte first in bytes 2 and 3: 0x2E + 0x01 * 256 =
  // 302. Byte 4 is the state.
  uint8_t press[6] = {0, 0, 0x2E, 0x01, 0, 0};    // code 302, state 0: a press
  uint8_t release[6] = {0, 0, 0x2E, 0x01, 1, 0};  // any other state: a release
  std::memcpy(zarn_.events, press, 6);
  std::memcpy(zarn_.events + 6, release, 6);
  zarn_.eventCount = 2;
  zarn_.pendingKey = 65;
  Frame();
  EXPECT_EQ(Keys(), (std::vector<Queued>{{65, true}}));
  EXPECT_EQ(Taken(), (std::vector<Queued>{{302, true}, {302, false}}));
  // The fake game goes on offering its events and key until they are reset here; without that the
  // next frame would pass them again.
  zarn_.eventCount = 0;
  zarn_.pendingKey = 0;
  Frame();
  EXPECT_TRUE(Taken().empty());
  EXPECT_TRUE(Keys().empty());

  // 256 events are taken and the other 44 are left out. The target's queue was given room for 512,
  // so the limit seen is the helper's.
  zarn_.eventCount = 300;  // more than the buffer holds: clamped, nothing overruns
  Frame();
  EXPECT_EQ(Taken().size(), 256u);
}

TEST_F(InputHelperTest, NothingPassesWhileAnotherProcessIsInFront) {
  Start();
  platform::WindowMessage away;
  away.type = platform::WindowMessageType::kActivate;
  away.window = sk::SKGetAppInfo()->window;
  away.value = 0;
  // Posting only queues the message; the loop below has to pump it before the window counts as
  // inactive.
  platform::PostWindowMessage(away);
  platform::WindowMessage m;
  while (platform::PeekWindowMessage(&m)) {
  }
  Key(28, true);
  zarn_.pendingKey = 9;
  Frame();
  EXPECT_TRUE(Taken().empty());
  EXPECT_TRUE(Keys().empty());
}

TEST_F(InputHelperTest, TheMenuCombinationsSetTheirRequestOnce) {
  Start();
  // The request is static and may hold a value from earlier in the process, so it is reset before
  // the keys go down.
  Voro::RevealAdaptor::sOpenRequest1 = 0;
  Key(60, true);  // F2
  Key(64, true);  // F6
  Key(63, true);  // F5
  Frame();
  EXPECT_EQ(Voro::RevealAdaptor::sOpenRequest1, 1);
  Voro::RevealAdaptor::sOpenRequest1 = 0;
  // The fake device still reports all three keys as held, so this frame shows that holding them
  // doesn't raise the request again.
  Frame();
  EXPECT_EQ(Voro::RevealAdaptor::sOpenRequest1, 0) << "the three key states were cleared";
}

// The mouse on the virtual screen of 1280 by 768 units, through the
// helper's own frame: the client area (or, where the window shows the
// device's picture between bars, that picture) is 1024 units across below
// an aspect of 1.34 and 1280 above, centred. The picture's aspect counts,
// also in the game's window where no display mode of the size the game
// reported gave the device another picture, as the camera frames by it.
TEST_F(InputHelperTest, TheMouseLandsOnTheVirtualScreenThroughTheWindowsPicture) {
  const size_t mouse = fake_.AddMouse();
  (void)mouse;
  Start();
  // Bars are taken off before scaling. A 1280x768 picture in a 1280x720 client is 1200 pixels wide
  // with bars of 40, so a cursor at 20 gives (20 - 40) * 1280 / 1200 = -21.3, cut to -21.
  struct Case {
    const char* what;
    int32_t clientWidth, clientHeight;
    uint16_t pictureWidth, pictureHeight;  // 0: no picture yet, the client area serves
    int32_t displayWidth, displayHeight;   // non-zero: the game's window
    int32_t cursorX, cursorY;
    // Expected position in stage units, which may lie outside the stage. A 5:4 picture is 1024
    // units across and so 819.2 high; centred on 384 it runs from -25.6 to 793.6, cut towards zero
    // to -25 and 793.
    int32_t x, y;
  } cases[] = {
      {"4:3: the client's left edge", 1024, 768, 0, 0, 0, 0, 0, 384, 128, 384},
      {"4:3: its right edge", 1024, 768, 0, 0, 0, 0, 1024, 384, 1152, 384},
      {"16:9: the client's left edge", 1280, 720, 0, 0, 0, 0, 0, 360, 0, 384},
      {"16:9: its right edge", 1280, 720, 0, 0, 0, 0, 1280, 360, 1280, 384},
      {"the stage's shape: one to one", 1280, 768, 1280, 768, 0, 0, 640, 553, 640, 553},
      {"a picture of the window's shape at twice its size", 640, 384, 1280, 768, 0, 0, 320, 192, 640, 384},
      {"the game's 5:4 window: its top left", 1280, 1024, 1280, 1024, 1280, 1024, 0, 0, 128, -25},
      {"its bottom right", 1280, 1024, 1280, 1024, 1280, 1024, 1280, 1024, 1152, 793},
      {"a 1280x768 picture between bars left and right: its left edge", 1280, 720, 1280, 768, 0, 0, 40, 0, 0, 0},
      {"its right edge", 1280, 720, 1280, 768, 0, 0, 1240, 720, 1280, 768},
      {"its middle", 1280, 720, 1280, 768, 0, 0, 640, 360, 640, 384},
      {"the bar on its left", 1280, 720, 1280, 768, 0, 0, 20, 360, -21, 384},
      {"the game's 5:4 picture in a 4:3 window: its top left", 1024, 768, 1280, 1024, 1280, 1024, 32, 0, 128, -25},
      {"its bottom right", 1024, 768, 1280, 1024, 1280, 1024, 992, 768, 1152, 793},
      {"the game's 1280x768 window showing a 4:3 mode: its left bar", 1280, 768, 1024, 768, 1280, 768, 64, 384, 64,
       384},
      {"the picture's left edge", 1280, 768, 1024, 768, 1280, 768, 128, 384, 128, 384},
      {"its right edge", 1280, 768, 1024, 768, 1280, 768, 1152, 0, 1152, 0},
  };
  zqtest::PictureCamera device;
  for (const Case& c : cases) {
    sk::SKAppInfo* info = sk::SKGetAppInfo();
    info->fullScreen = c.displayWidth != 0;
    info->width = c.displayWidth;
    info->height = c.displayHeight;
    platform::SetWindowPlacement(info->window, 0, 0, c.clientWidth, c.clientHeight);
    // Cases without a picture leave the camera null, as the end of each round resets it, and are
    // measured by the client area alone.
    if (c.pictureWidth != 0) {
      device.SetPicture(c.pictureWidth, c.pictureHeight);
      voro::GetShellState().camera = &device.camera;
    }
    platform::SetCursorPosition(info->window, c.cursorX, c.cursorY);
    Frame();
    // A value that no case expects, so a frame that queues no mouse record fails instead of
    // passing with a leftover position.
    int32_t x = INT32_MIN, y = INT32_MIN;
    Vy::kivaux::runtime::KivAuxInputStore r;
    for (int32_t i = 0; target_->GetQueuedInput(i, &r); ++i)
      if (r.kind == 1) {
        x = r.values[0];
        y = r.values[1];
      }
    // Empties the queue, so the next case can't read this one's position.
    target_->Update(-1);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
    // The camera belongs to the local device, so the shell state must not keep pointing at it
    // after the test.
    voro::GetShellState().camera = nullptr;
  }
}

// A reset clears an input's history, so a held input passes once again; one
// outside the table is reported and writes nothing.
TEST(PressFilterTable, ResetClearsAnInputsHistoryAndChecksItsRanges) {
  // No target is needed, because FilterInput is called directly and only its answer is checked.
  // The repeat mode is asserted first, since in mode 0 a held input would pass every time.
  Voro::VoroputManager manager(nullptr);
  ASSERT_EQ(manager.GetRepeatMode(), 1);
  EXPECT_TRUE(manager.FilterInput(0, 1, 7, 1.0f));
  EXPECT_FALSE(manager.FilterInput(0, 1, 7, 1.0f)) << "a held input passes once";
  // Called without an object and yet felt by manager: the history is shared by the whole class,
  // not kept per instance.
  Voro::VoroputManager::ResetTimedInput(0, 1, 7);
  EXPECT_TRUE(manager.FilterInput(0, 1, 7, 1.0f)) << "after the reset it passes again";

  struct Case {
    uint32_t type, device, side;
    const char* report;
  };
  // Each row sets one index to its limit, the first value outside the table, and leaves the others
  // at 0, so one range is checked at a time.
  const Case outside[] = {{Voro::VoroputManager::NUM_INPUT_TYPES, 0, 0, "Input Type out of range"},
                          {0, Voro::VoroputManager::MAX_INPUT_DEVICES, 0, "Input Device out of range"},
                          {0, 0, Voro::VoroputManager::MAX_INPUT_EVENTS, "Input Event out of range"}};
  for (const Case& c : outside) {
    // A fresh capture per row, so a report from an earlier row can't satisfy this one.
    zqtest::DispatchCapture capture;
    Voro::VoroputManager::ResetTimedInput(c.type, c.device, c.side);
    // The report is expected exactly when the debug checks are compiled in; without them the calls
    // must stay silent.
    EXPECT_EQ(capture.ReportedMessage(c.report), zqtest::kDebugChecksCompiled) << c.report;
  }
  EXPECT_FALSE(manager.FilterInput(0, 1, 7, 1.0f)) << "nothing else was reset";
}

}  // namespace
