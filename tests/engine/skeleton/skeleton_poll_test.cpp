/*
 * Feeds key and mouse states from a fake input back end through the skeleton's polling and checks
 * which events reach the registered handler. Each test changes the fake device's state, polls, and
 * compares what Record stored in gSeen. SetUp puts the back end and the hooks in place before
 * SKCoreStart and registers the handler after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/controller/manager.h"
#include "engine/skeleton/skeleton.h"
#include "platform/input/fake_input_backend.h"

namespace {

struct Seen {
  int32_t event;
  int32_t key;
};
std::vector<Seen> gSeen;
int gQuitRequests = 0;

int32_t Record(int32_t event, void* data) {
  // Events numbered up to SKEVENT_KEYUP carry a key record. For others data is not read as one,
  // and -1 is stored.
  int32_t key = event <= sk::SKEVENT_KEYUP ? static_cast<sk::SKKeyRecord*>(data)->keyCode : -1;
  gSeen.push_back({event, key});
  return 1;
}

class SkeletonPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gQuitRequests = 0;
    keyboard_ = fake_.AddKeyboard();
    mouse_ = fake_.AddMouse();
    dinput::SetInputBackend(&fake_);
    *sk::SKGetAppInfo() = sk::SKAppInfo{};
    sk::SKGetAppInfo()->errorBoxes = 0;
    sk::SKAppHooks hooks;
    hooks.quitRequest = [] { ++gQuitRequests; };
    sk::SKSetAppHooks(hooks);
    ASSERT_EQ(sk::SKCoreStart(nullptr), 1);
    sk::SKRegisterEventHandler(Record);
  }
  void TearDown() override {
    // The core stops while the fake back end is still set; the pointer to it is dropped before the
    // fixture destroys it.
    sk::SKCoreStop();
    sk::SKSetAppHooks({});
    dinput::SetInputBackend(nullptr);
    platform::ShutdownWindowing();
  }
  dinput::FakeInputBackend fake_;
  size_t keyboard_ = 0, mouse_ = 0;
};

TEST_F(SkeletonPollTest, KeysRaiseDownAndUpOnceAndEscapeAsksToQuitOnEveryPoll) {
  EXPECT_EQ(sk::SKPollInput(), 2);
  gSeen.clear();
  fake_.GetDevice(keyboard_).keys[0x1E] = 0x80;
  sk::SKPollInput();
  // The key is still held, so this poll must add nothing: three polls give two events.
  sk::SKPollInput();
  fake_.GetDevice(keyboard_).keys[0x1E] = 0;
  sk::SKPollInput();
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].event, sk::SKEVENT_KEYDOWN);
  EXPECT_EQ(gSeen[0].key, 'a');
  EXPECT_EQ(gSeen[1].event, sk::SKEVENT_KEYUP);

  // In DirectInput 0x01 is Escape and 0x80 marks a key as down. Unlike the A key, a held Escape
  // counts on each poll.
  fake_.GetDevice(keyboard_).keys[0x01] = 0x80;
  for (int i = 0; i < 3; ++i) sk::SKPollInput();
  EXPECT_EQ(gQuitRequests, 3);
}

// An application whose input layer reads the devices each frame raises the
// skeleton's events from those states: the devices are not read again.
TEST_F(SkeletonPollTest, RaisingTheEventsUsesTheStatesTheLastUpdateRead) {
  EXPECT_EQ(sk::SKPollInput(), 2);
  gSeen.clear();
  fake_.GetDevice(keyboard_).keys[0x1E] = 0x80;
  EXPECT_EQ(sk::SKRaiseInputEvents(), 2);
  EXPECT_TRUE(gSeen.empty()) << "the key is not read before the input layer's update";
  qv::core::controller::Manager::GetInstance()->Update();
  // Released on the device after the update read it as down, so the key down event can only come
  // from the stored state.
  fake_.GetDevice(keyboard_).keys[0x1E] = 0;
  sk::SKRaiseInputEvents();
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].event, sk::SKEVENT_KEYDOWN);
  EXPECT_EQ(gSeen[0].key, 'a');
}

TEST_F(SkeletonPollTest, TheFirstMousePollRaisesNothingAndLaterOnesDo) {
  fake_.GetDevice(mouse_).mouse.lX = 5;
  fake_.GetDevice(mouse_).mouse.rgbButtons[0] = 0x80;
  sk::SKPollInput();
  EXPECT_TRUE(gSeen.empty());
  fake_.GetDevice(mouse_).mouse.lZ = -120;
  // The first poll raised nothing but did record the button as down, so going from 0x80 to 0 now
  // gives a button up.
  fake_.GetDevice(mouse_).mouse.rgbButtons[0] = 0;
  sk::SKPollInput();
  std::vector<int32_t> events;
  for (const Seen& s : gSeen) events.push_back(s.event);
  EXPECT_EQ(events, (std::vector<int32_t>{sk::SKEVENT_MOUSEMOVE, sk::SKEVENT_MOUSEWHEEL, sk::SKEVENT_LEFTBUTTONUP}));
}

TEST_F(SkeletonPollTest, NothingIsPolledWhileInactive) {
  platform::WindowMessage deactivate;
  deactivate.type = platform::WindowMessageType::kActivate;
  deactivate.window = sk::SKGetAppInfo()->window;
  deactivate.value = 0;
  sk::SKWindowProc(deactivate);
  gSeen.clear();
  fake_.GetDevice(keyboard_).keys[0x1E] = 0x80;
  // Returns 0 here, against 2 when both devices are polled.
  EXPECT_EQ(sk::SKPollInput(), 0);
  EXPECT_TRUE(gSeen.empty());
  deactivate.value = 1;
  sk::SKWindowProc(deactivate);
}

}  // namespace
