/*
 * Drives the input manager against a fake backend. A test fills the fake's devices or pads,
 * creates the Manager, calls Update, and reads state, info and effects back by slot index. The
 * fixture installs the backend before each test and removes it after the Manager is gone.
 * Keyboards, mice and DirectInput pads are added before the Manager is made, because it enumerates
 * them then, while XInput pads can come and go and are noticed at the next Update. Scaling, error
 * texts and the button layout of a device state are tested without the fixture.
 */
#include <gtest/gtest.h>

#include "engine/controller/ll_manager.h"
#include "engine/controller/manager.h"
#include "engine/core/resource/resource_allocator.h"
#include "platform/input/fake_input_backend.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::core::controller;

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { dinput::SetInputBackend(&fake_); }
  void TearDown() override {
    // The Manager goes first, while the backend it was built on is still installed. made_ spares
    // tests that never created one.
    if (made_) Manager::DestroyInstance();
    dinput::SetInputBackend(nullptr);
  }
  // With xInput at 1 the first four slots belong to XInput pads, connected or not; with 0 there
  // are none.
  Manager* Make(uint32_t xInput = 0) {
    Options options;
    options.allocator = qv::GetDefaultAllocator();
    options.xInput = xInput;
    made_ = true;
    return Manager::CreateInstance(options);
  }
  dinput::FakeInputBackend fake_;
  bool made_ = false;
};

// Division drops the fraction before the low bound is added. For 7849 in -32768..32767: 40617 *
// 2000 / 65535 is 1239, and less 1000 gives 239. For 32767 in 0..65535 the quotient is 999, hence
// -1 and not 0. Swapped output bounds invert the axis.
TEST(AxisScaling, IntegerScalingAndInversion) {
  struct Case {
    int32_t value, inLow, inHigh, outLow, outHigh, expected;
  } cases[] = {
      {0, 0, 65535, -1000, 1000, -1000}, {65535, 0, 65535, -1000, 1000, 1000}, {32767, 0, 65535, -1000, 1000, -1},
      {0, 0, 65535, 1000, -1000, 1000},  {7849, -32768, 32767, -1000, 1000, 239}, {0, -32768, 32767, -1000, 1000, 0},
      {5, 3, 3, -1000, 1000, 0},  // an empty input range gives the centre
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleAxis(c.value, c.inLow, c.inHigh, c.outLow, c.outHigh), c.expected) << c.value;
}

TEST(DirectInputErrors, KnownResultsHaveTextsAndOthersAreUnknown) {
  // The failure code has its top bit set, so it is negative as int32_t, while 12 is a positive
  // success code. Both need to be found in the same lookup.
  EXPECT_STREQ(DirectInputErrorText(static_cast<int32_t>(0x8007001Eu)), "DIERR_INPUTLOST");
  EXPECT_STREQ(DirectInputErrorText(12), "effect truncated and restarted");
  EXPECT_STREQ(DirectInputErrorText(0x1234), "UNKNOWN 0x1234");
}

TEST_F(ControllerTest, DevicesAreFoundInEnumerationOrderAndReadEachUpdate) {
  size_t keyboard = fake_.AddKeyboard();
  size_t mouse = fake_.AddMouse();
  size_t pad = fake_.AddPad(10, 0x12345678);
  Manager* m = Make();
  ASSERT_EQ(m->GetNumDevices(), 3u);
  EXPECT_EQ(m->GetDeviceInfo(0)->GetType(), KEYBOARD);
  EXPECT_EQ(m->GetDeviceInfo(1)->GetType(), MOUSE);
  EXPECT_EQ(m->GetDeviceInfo(2)->GetType(), PAD);
  EXPECT_EQ(m->GetDeviceInfo(2)->GetNumAxis(), 12u);
  EXPECT_EQ(m->GetDeviceEffect(2), nullptr) << "DirectInput pads have no rumble";

  // The high bit, 0x80, marks a key or button as down in DirectInput data.
  fake_.GetDevice(keyboard).keys[0x1E] = 0x80;
  fake_.GetDevice(mouse).mouse.lX = -3;
  fake_.GetDevice(mouse).mouse.rgbButtons[1] = 0x80;
  auto& js = fake_.GetDevice(pad).joystick;
  js.lX = 65535;
  js.lY = 0;
  js.rgdwPOV[0] = 9000;
  js.rgbButtons[9] = 0x80;
  m->Update();
  EXPECT_TRUE(m->GetDeviceState(0)->GetButtonPressed(0x1E));
  EXPECT_EQ(m->GetDeviceState(1)->GetAxisValue(0), -3);
  EXPECT_TRUE(m->GetDeviceState(1)->GetButtonPressed(1));
  DeviceState* p = m->GetDeviceState(2);
  EXPECT_EQ(p->GetAxisValue(0), 1000);
  EXPECT_EQ(p->GetAxisValue(1), 1000) << "Y is inverted";
  // Axis 8 is the first hat. DirectInput gives hats in hundredths of a degree, so 9000 is 90
  // degrees and passes through without scaling.
  EXPECT_EQ(p->GetAxisValue(8), 9000) << "hats unscaled";
  EXPECT_TRUE(p->GetButtonPressed(9));
  EXPECT_EQ(p->GetUpdateStamp(), 1u);
}

TEST_F(ControllerTest, AFailedPollEndsTheUpdateAndReacquiresABoundedNumberOfTimes) {
  size_t first = fake_.AddKeyboard();
  size_t second = fake_.AddMouse();
  Manager* m = Make();
  // The poll loses the device and so would the next 1000 acquires, far more than the limit, so an
  // unbounded retry would show in the call count.
  fake_.GetDevice(first).pollResult = dinput::DIERR_INPUTLOST;
  fake_.GetDevice(first).inputLostAcquires = 1000;
  fake_.GetDevice(second).mouse.lX = 9;
  // Read after Make, so acquires made while creating the Manager are not counted.
  int acquiresBefore = fake_.GetDevice(first).acquireCalls;
  m->Update();
  EXPECT_EQ(m->GetDeviceState(1)->GetAxisValue(0), 0) << "the later slot kept its state";
  EXPECT_EQ(fake_.GetDevice(first).acquireCalls - acquiresBefore, kMaxReacquireAttempts);
}

TEST_F(ControllerTest, XInputPadsComeGoAndKeepTheirDeadZones) {
  fake_.AddPad(10, 0x028E045E);
  // The product id matches the DirectInput pad added above, which is how the Manager knows to
  // leave that pad to XInput and not list it twice.
  fake_.xinputProducts.push_back(0x028E045E);
  Manager* m = Make(1);
  EXPECT_EQ(m->GetNumDevices(), 4u) << "the XInput pad is not also a DirectInput device";
  EXPECT_EQ(m->GetDeviceInfo(0), nullptr) << "an empty pad slot";

  fake_.pads[0].connected = true;
  // 7848 is the last value inside the dead zone of the left stick and reads as 0. 7849, used
  // further down, is the first outside it; it is scaled over the full range, so the axis jumps
  // from 0 to 239.
  fake_.pads[0].state.Gamepad.sThumbLX = 7848;
  fake_.pads[0].state.Gamepad.sThumbLY = -7848;
  fake_.pads[0].state.Gamepad.wButtons = 0x1000 | 0x0001;  // A and d-pad up
  fake_.pads[0].state.Gamepad.bRightTrigger = 200;
  m->Update();
  ASSERT_NE(m->GetDeviceInfo(0), nullptr);
  DeviceState* s = m->GetDeviceState(0);
  EXPECT_EQ(s->GetAxisValue(0), 0);
  EXPECT_EQ(s->GetAxisValue(1), 0);
  EXPECT_TRUE(s->GetButtonPressed(0));
  // Button indexes follow the Manager's own order, not the XInput bits: A, bit 0x1000, is 0 and
  // d-pad up, bit 0x0001, is 10. Index 15 is the right trigger, read as a value.
  EXPECT_TRUE(s->GetButtonPressed(10));
  EXPECT_EQ(s->GetButtonValue(15), 200);
  EXPECT_EQ(m->GetDeviceInfo(0)->GetButtonCapability(15), BUTTON_ANALOG);

  fake_.pads[0].state.Gamepad.sThumbLX = 7849;
  fake_.pads[0].state.Gamepad.sThumbLY = 0;
  m->Update();
  EXPECT_EQ(s->GetAxisValue(0), 239);
  EXPECT_EQ(s->GetAxisValue(1), 0);

  fake_.pads[0].connected = false;
  m->Update();
  EXPECT_EQ(m->GetDeviceInfo(0), nullptr) << "a pad that went away is no device";
  // The state pointer fetched earlier still works after the pad has gone; IsValid tells that its
  // contents no longer count.
  EXPECT_FALSE(s->IsValid());

  fake_.pads[1].connected = true;
  // Connecting the pad is not enough: the slot stays empty until an Update has seen it.
  DeviceEffect* effect = m->GetDeviceEffect(1);
  EXPECT_EQ(effect, nullptr) << "no effect before the pad is seen";
  m->Update();
  effect = m->GetDeviceEffect(1);
  ASSERT_NE(effect, nullptr);
  // The last word is the start flag. With 0 the speeds are only kept and reach the pad on Start,
  // where 0x12345 is cut to the 16 bits of an XInput motor speed.
  effect->Set({0x12345, 0x100, 0});
  EXPECT_EQ(fake_.pads[1].setStateCalls, 0) << "start word 0 only stores";
  effect->Start();
  EXPECT_EQ(fake_.pads[1].vibration.wLeftMotorSpeed, 0x2345) << "low 16 bits";
  effect->Stop();
  EXPECT_EQ(fake_.pads[1].vibration.wRightMotorSpeed, 0);
}

TEST_F(ControllerTest, IndexesBeyondTheCountsGiveNothingAfterAReport) {
  ZQ_NEEDS_ASSERTIONS();
  fake_.AddKeyboard();
  Manager* m = Make();
  zqtest::DispatchCapture capture;
  EXPECT_EQ(m->GetDeviceInfo(32), nullptr);
  EXPECT_EQ(m->GetDeviceState(1000), nullptr);
  EXPECT_EQ(m->GetDeviceEffect(5), nullptr);
  EXPECT_FALSE(m->GetDeviceState(0)->GetButtonPressed(256));
  EXPECT_EQ(m->GetDeviceState(0)->GetAxisValue(0), 0);
  // Three reports come from the Manager's getters, one from button 256, which is one past the last
  // key, and two from the axis read on a keyboard.
  EXPECT_EQ(capture.asserts.size(), 6u) << "the axis read fails both of its checks";
}

TEST(DeviceStateButtons, DigitalThenAnalogueIndexes) {
  Options options;
  options.allocator = qv::GetDefaultAllocator();
  dinput::FakeInputBackend fake;
  dinput::SetInputBackend(&fake);
  Manager::CreateInstance(options);
  {
    DeviceState s(0);
    // 14 digital buttons, 2 analogue ones and 4 axes. Indexes 0 to 13 are digital, 14 and 15
    // analogue, and 16 is out of range.
    s.Resize(true, 14, 2, 4);
    s.SetButtonValue(15, 77);
    EXPECT_EQ(s.GetButtonValue(15), 77) << "index 15 is the second analogue byte";
    s.SetButtonValue(3, 0x80);
    // A digital button keeps just up or down, so 0x80 reads back as 255, whereas an analogue one
    // returns the 77 it was given.
    EXPECT_EQ(s.GetButtonValue(3), 255);
    s.SetButtonValue(3, 0);
    EXPECT_FALSE(s.GetButtonPressed(3));
    zqtest::DispatchCapture capture;
    EXPECT_EQ(s.GetButtonValue(16), 0);
    EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u));

    DeviceState copy(s);
    EXPECT_EQ(copy.GetButtonValue(15), 77);
    s.Resize(false, 0, 0, 0);
    // The copy has storage of its own: shrinking the source to nothing leaves its axes in place.
    EXPECT_EQ(copy.GetNumAxis(), 4u);
  }
  Manager::DestroyInstance();
  dinput::SetInputBackend(nullptr);
}

TEST_F(ControllerTest, KeyboardCharacters) {
  size_t keyboard = fake_.AddKeyboard();
  Manager* m = Make();
  auto press = [&](std::initializer_list<int> codes) {
    // Keys from the case before are released first, so a held Shift does not carry over.
    for (uint8_t& k : fake_.GetDevice(keyboard).keys) k = 0;
    for (int c : codes) fake_.GetDevice(keyboard).keys[c] = 0x80;
    m->Update();
  };
  DeviceState* s = m->GetDeviceState(0);
  // Shift and Caps Lock cancel out for letters, so both together give 'a'. Keypad 0x47 gives '7'
  // with Num Lock on and 0, meaning no character, with it off; the keypad's Enter and slash work
  // either way.
  struct Case {
    bool caps, num;
    std::initializer_list<int> held;
    uint32_t scan;
    int ascii;
  } cases[] = {
      {false, false, {}, 0x1E, 97},        {false, false, {0x2A}, 0x1E, 65}, {true, false, {0x2A}, 0x1E, 97},
      {true, false, {}, 0x1E, 65},         {false, false, {}, 0x02, '1'},    {false, false, {0x36}, 0x02, '!'},
      {false, false, {0x2A}, 0x0B, ')'},   {false, true, {}, 0x47, '7'},     {false, false, {}, 0x47, 0},
      {false, false, {}, 0x9C, 13},        {false, false, {}, 0xB5, '/'},    {false, false, {}, 0x27, ';'},
      {false, false, {0x2A}, 0x27, ':'},   {false, false, {}, 0x37, '*'},    {false, false, {}, 0x39, ' '},
      {false, true, {}, 0x53, '.'},        {false, false, {}, 0x3B, 0},
  };
  for (const Case& c : cases) {
    // The locks are set before press, whose Update then runs with them in place.
    fake_.capsLock = c.caps;
    fake_.numLock = c.num;
    press(c.held);
    EXPECT_EQ(s->GetAscii(c.scan), c.ascii) << "scan " << std::hex << c.scan;
  }
  // Left Ctrl and left Alt are held together, and the key state combines them: 6 is 2 + 4.
  press({0x1D, 0x38});
  EXPECT_EQ(s->GetKeyState(), 6u);
}

}  // namespace
