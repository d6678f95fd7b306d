/*
 * Runs the DirectInput and XInput style interfaces against a fake back end and against the SDL
 * one. SetInputBackend chooses which of them GetInputBackend hands out; the choice outlives a
 * test, so a test that asks for a DirectInput object sets it first. From there it enumerates the
 * devices, creates one by its instance GUID, sets a data format, reads states and releases what it
 * made. The key and button test pushes its own events into SDL's queue, so it needs no person at
 * the keys.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/fake_input_backend.h"
#include "platform/input/input_backend.h"
#include "platform/input/sdl_scancodes.h"

namespace {

// Keys with an extended scan code have bit 0x80 set: Up is 0x48 + 0x80 = 0xC8, while keypad 7 is
// plain 0x47. An unknown, negative or too large SDL code gives 0.
TEST(SdlScancodes, KeysLandOnDirectInputScanCodes) {
  struct Case {
    int sdl;
    int dik;
  } cases[] = {{SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_A, 0x1E},     {SDL_SCANCODE_Z, 0x2C},
               {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_0, 0x0B},     {SDL_SCANCODE_KP_7, 0x47},
               {SDL_SCANCODE_KP_0, 0x52},   {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RALT, 0xB8},
               {SDL_SCANCODE_UP, 0xC8},     {SDL_SCANCODE_F12, 0x58},   {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
               {SDL_SCANCODE_UNKNOWN, 0},   {-1, 0},                    {100000, 0}};
  for (const Case& c : cases) EXPECT_EQ(dinput::DikFromSdlScancode(c.sdl), c.dik) << c.sdl;
}

TEST(FakeInput, EnumeratesCreatesAndReadsDevicesAsSet) {
  dinput::FakeInputBackend fake;
  size_t keyboard = fake.AddKeyboard();
  size_t pad = fake.AddPad(10, 0x028E045E);
  // 0x1E is the code of the A key in the table above, and 0x80 is the bit DirectInput sets for a
  // key that is down.
  fake.GetDevice(keyboard).keys[0x1E] = 0x80;
  fake.GetDevice(pad).joystick.lX = 65535;
  dinput::SetInputBackend(&fake);

  dinput::IDirectInput8* di = nullptr;
  ASSERT_EQ(dinput::GetInputBackend()->DirectInput8Create(&di), dinput::DI_OK);
  std::vector<dinput::DIDEVICEINSTANCE> seen;
  // The lambda captures nothing, so it converts to a plain callback, and the vector reaches it
  // through the void pointer. Returning true asks for the next device. Devices come in the order
  // they were added: seen[0] is the keyboard, seen[1] the pad.
  di->EnumDevices(
      [](const dinput::DIDEVICEINSTANCE* i, void* c) {
        static_cast<std::vector<dinput::DIDEVICEINSTANCE>*>(c)->push_back(*i);
        return true;
      },
      &seen);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].dwDevType, dinput::DI8DEVTYPE_GAMEPAD);

  dinput::IDirectInputDevice8* device = nullptr;
  ASSERT_EQ(di->CreateDevice(seen[0].guidInstance, &device), dinput::DI_OK);
  device->SetDataFormat(dinput::DataFormat::kKeyboard);
  uint8_t keys[256];
  EXPECT_EQ(device->GetDeviceState(sizeof keys, keys), dinput::DI_OK);
  EXPECT_EQ(keys[0x1E], 0x80);
  // The keyboard format fills 256 bytes, so a buffer of 20 is refused instead of being filled in
  // part.
  EXPECT_EQ(device->GetDeviceState(20, keys), dinput::DIERR_INVALIDPARAM) << "size must match the format";
  device->Release();
  EXPECT_FALSE(fake.GetDevice(keyboard).alive);

  // The count is used up by Acquire: two calls report lost input and the third succeeds.
  fake.GetDevice(pad).inputLostAcquires = 2;
  ASSERT_EQ(di->CreateDevice(seen[1].guidInstance, &device), dinput::DI_OK);
  EXPECT_EQ(device->Acquire(), dinput::DIERR_INPUTLOST);
  EXPECT_EQ(device->Acquire(), dinput::DIERR_INPUTLOST);
  EXPECT_EQ(device->Acquire(), dinput::DI_OK);
  device->Release();
  di->Release();
  EXPECT_EQ(fake.liveDirectInputObjects, 0);
  // The fake lives on this test's stack, so the installed pointer has to be dropped before the
  // test returns.
  dinput::SetInputBackend(nullptr);
}

TEST(FakeInput, PadsConnectAnswerAndRumble) {
  dinput::FakeInputBackend fake;
  xinput::XINPUT_STATE state;
  EXPECT_EQ(fake.XInputGetState(0, &state), xinput::ERROR_DEVICE_NOT_CONNECTED);
  // XInput numbers its users 0 to 3. Index 7 is out of range, while index 0 is valid but not
  // connected yet; both give the same error.
  EXPECT_EQ(fake.XInputGetState(7, &state), xinput::ERROR_DEVICE_NOT_CONNECTED);
  fake.pads[0].connected = true;
  fake.pads[0].state.Gamepad.sThumbLX = 1234;
  ASSERT_EQ(fake.XInputGetState(0, &state), xinput::ERROR_SUCCESS);
  EXPECT_EQ(state.Gamepad.sThumbLX, 1234);
  xinput::XINPUT_VIBRATION v{100, 200};
  EXPECT_EQ(fake.XInputSetState(0, &v), xinput::ERROR_SUCCESS);
  EXPECT_EQ(fake.pads[0].vibration.wRightMotorSpeed, 200);
  fake.xinputProducts.push_back(0x028E045E);
  EXPECT_TRUE(fake.IsXInputDevice(dinput::GUID{0x028E045E, 0, 0, {}}));
  EXPECT_FALSE(fake.IsXInputDevice(dinput::GUID{1, 0, 0, {}}));
}

TEST(SdlInput, TheProgramBackEndFindsKeyboardAndMouseHeadless) {
  dinput::SetInputBackend(nullptr);
  dinput::IDirectInput8* di = nullptr;
  ASSERT_EQ(dinput::GetInputBackend()->DirectInput8Create(&di), dinput::DI_OK);
  int count = 0;
  // The incremented count is above zero each time, so the callback keeps returning true and every
  // listed device is counted.
  di->EnumDevices([](const dinput::DIDEVICEINSTANCE*, void* c) { return ++*static_cast<int*>(c) > 0; }, &count);
  EXPECT_GE(count, 2);
  di->Release();
  xinput::XINPUT_STATE state;
  EXPECT_EQ(dinput::GetInputBackend()->XInputGetState(9, &state), xinput::ERROR_DEVICE_NOT_CONNECTED);
}

// The devices are read once a frame; SDL's key and button events between two
// reads (a person's or a program's) must not cancel out. Each row: the
// events before each read ('d' down, 'u' up of the left button or the Down
// key) and what the reads show; the mouse and the keyboard alike.
TEST(SdlInput, KeyAndButtonChangesBetweenReadsShowOneAtEachRead) {
  struct Case {
    const char* name;
    // One string for each read: its letters are pushed in order, then the device is read once, so
    // reads has one character per string. "dudu" makes four changes, which four reads show one by
    // one as P-P-. "dudududu" makes eight, of which only two taps are kept.
    std::vector<std::string> eventsBeforeRead;
    std::string reads;  // 'P' pressed, '-' released
  } cases[] = {
      {"a tap within one frame", {"du", "", ""}, "P--"},
      {"a press held over frames", {"d", "", "u", ""}, "PP--"},
      {"a release and a new press within one frame", {"d", "ud", "", "u"}, "P-P-"},
      {"two taps within one frame", {"dudu", "", "", ""}, "P-P-"},
      {"a tap in each of two frames", {"du", "du", "", ""}, "P-P-"},
      {"more taps within one frame than wait", {"dudududu", "", "", "", "", ""}, "P-P---"},
      {"a key repeat while held", {"dd", "d", "u", ""}, "PP--"},
  };
  dinput::SetInputBackend(nullptr);
  dinput::IDirectInput8* di = nullptr;
  ASSERT_EQ(dinput::GetInputBackend()->DirectInput8Create(&di), dinput::DI_OK);
  struct Guids {
    dinput::GUID mouse{}, keyboard{};
  } guids;
  di->EnumDevices(
      [](const dinput::DIDEVICEINSTANCE* i, void* c) {
        auto* g = static_cast<Guids*>(c);
        // With several devices of one type, the last one listed is used.
        if (i->dwDevType == dinput::DI8DEVTYPE_MOUSE) g->mouse = i->guidInstance;
        if (i->dwDevType == dinput::DI8DEVTYPE_KEYBOARD) g->keyboard = i->guidInstance;
        return true;
      },
      &guids);
  for (const bool keyboard : {false, true}) {
    SCOPED_TRACE(keyboard ? "the keyboard" : "the mouse");
    dinput::IDirectInputDevice8* device = nullptr;
    ASSERT_EQ(di->CreateDevice(keyboard ? guids.keyboard : guids.mouse, &device), dinput::DI_OK);
    device->SetDataFormat(keyboard ? dinput::DataFormat::kKeyboard : dinput::DataFormat::kMouse2);
    // A read can use up a waiting change, so it is called exactly once for each entry of
    // eventsBeforeRead.
    const auto read = [&] {
      if (keyboard) {
        uint8_t keys[dinput::kKeyboardStateSize] = {};
        EXPECT_EQ(device->GetDeviceState(sizeof keys, keys), dinput::DI_OK);
        return keys[dinput::DikFromSdlScancode(SDL_SCANCODE_DOWN)] != 0 ? 'P' : '-';
      }
      dinput::DIMOUSESTATE2 state{};
      EXPECT_EQ(device->GetDeviceState(sizeof state, &state), dinput::DI_OK);
      return state.rgbButtons[0] != 0 ? 'P' : '-';
    };
    const auto push = [&](char e) {
      SDL_Event event{};
      if (keyboard) {
        event.type = e == 'd' ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = e == 'd' ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_DOWN;
        event.key.keysym.sym = SDLK_DOWN;
      } else {
        event.type = e == 'd' ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = e == 'd' ? SDL_PRESSED : SDL_RELEASED;
      }
      return SDL_PushEvent(&event);
    };
    for (const Case& c : cases) {
      // Two presses with no release between them are a keyboard's repeat, so the mouse skips that
      // row. The row is found by its name, and the two texts have to stay equal.
      if (!keyboard && std::string(c.name) == "a key repeat while held") continue;
      // A read shows at most one waiting change, so eight reads outlast the four that can wait.
      // Every row ends released, which gives the next one a released start.
      for (int i = 0; i < 8; ++i) read();  // nothing left over from the case before
      std::string seen;
      for (const std::string& events : c.eventsBeforeRead) {
        // SDL_PushEvent returns 1 for a queued event, 0 for one a filter dropped and a negative
        // number on error.
        for (char e : events) ASSERT_EQ(push(e), 1) << SDL_GetError();
        seen += read();
      }
      EXPECT_EQ(seen, c.reads) << c.name;
      SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    device->Release();
  }
  di->Release();
}

}  // namespace
