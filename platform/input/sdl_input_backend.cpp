// The input back end of the program: the keyboard, the mouse and SDL's
// joysticks as DirectInput devices, SDL's game controllers (the pads SDL's
// controller database knows) as the four XInput pads, and that database as
// the answer to "is this product an XInput device". The mouse wheel arrives
// as events, so an event watch adds it up between two reads; it keeps the
// keys' and buttons' changes between reads too.
#include <SDL.h>

#include <cstring>
#include <utility>

#include "platform/input/input_backend.h"
#include "platform/input/kept_changes.h"
#include "platform/input/sdl_scancodes.h"

namespace dinput {
namespace {

// Instance GUIDs are told apart by Data1 alone. Joysticks take 0x100 plus their SDL index, so the
// third one is 0x102; the fixed numbers must stay below that base, because CreateDevice turns the
// value back into an index.
constexpr uint32_t kKeyboardGuid = 1;
constexpr uint32_t kMouseGuid = 2;
constexpr uint32_t kJoystickGuidBase = 0x100;

// Wheel travel since the last mouse read, in DirectInput units: two notches up and one down leave
// 120. ReadMouse takes the sum and clears it.
int gWheel = 0;
// Keys and mouse buttons as SDL's events tell them. SDL's own state arrays
// follow only its video driver, so events queued by a program (an input
// script driving the dummy driver) count through these as well. Devices are
// read once a frame: each change waits for a read to show it, so a tap or a
// click quicker than a frame is not lost (kept_changes.h).
constexpr int kMouseButtons = 5;
// Shared by all devices of this back end. Showing a change uses it up, so a second keyboard or
// mouse device read in the same frame would take changes from the first.
KeptChanges<SDL_NUM_SCANCODES> gEventKeys;
KeptChanges<kMouseButtons> gEventButtons;

// SDL calls this as each event enters the queue, before the program polls it, so input counts even
// if the program's own event loop ignores it.
int WatchInput(void*, SDL_Event* event) {
  switch (event->type) {
    case SDL_MOUSEWHEEL: gWheel += event->wheel.y * 120; break;  // one notch: DirectInput's 120
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The index is unsigned, so a negative scancode is stopped before the cast; Change itself
      // ignores indexes past the end.
      if (event->key.keysym.scancode >= 0)
        gEventKeys.Change(static_cast<size_t>(event->key.keysym.scancode), event->type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL counts buttons from 1, so the left button lands on index 0. Change ignores buttons
      // beyond the five kept.
      if (event->button.button >= 1)
        gEventButtons.Change(event->button.button - 1u, event->type == SDL_MOUSEBUTTONDOWN);
      break;
    default: break;
  }
  // SDL ignores what an event watch returns; the event stays in the queue either way.
  return 1;
}

// Packs the ids as DirectInput does: product 0x0102 of vendor 0x0304 gives 0x01020304. EnumDevices
// hands this out and IsXInputDevice compares against it, so both must use the same packing.
uint32_t ProductOf(int deviceIndex) {
  return static_cast<uint32_t>(SDL_JoystickGetDeviceProduct(deviceIndex)) << 16 |
         SDL_JoystickGetDeviceVendor(deviceIndex);
}

// Joystick axis -32768..32767 -> DirectInput's 0..65535.
LONG JoystickAxis(SDL_Joystick* joystick, int axis) {
  // The sum is made in 32 bits, so 32767 becomes 65535 without overflow. An axis the joystick
  // lacks reads as the middle of the range, not as 0, which would mean fully to one side.
  return axis < SDL_JoystickNumAxes(joystick) ? static_cast<LONG>(SDL_JoystickGetAxis(joystick, axis)) + 32768 : 32767;
}

// Hundredths of a degree clockwise from up: right is 9000, down and left 22500. A hat at rest
// falls to the default, since 0 already means up.
DWORD HatToPov(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

// One class serves keyboard, mouse and joystick: `mGuid` says which it is and `mJoystick` is null
// for the first two. The object owns the open joystick and lives on the heap until Release.
class SdlDevice final : public IDirectInputDevice8 {
 public:
  SdlDevice(uint32_t guid, SDL_Joystick* joystick) : mGuid(guid), mJoystick(joystick) {}
  HRESULT GetDeviceInfo(DIDEVICEINSTANCE* info) override {
    if (!info) return DIERR_INVALIDPARAM;
    *info = {};
    info->dwSize = sizeof *info;
    info->guidInstance.Data1 = mGuid;
    info->dwDevType = mGuid == kKeyboardGuid ? DI8DEVTYPE_KEYBOARD
                      : mGuid == kMouseGuid  ? DI8DEVTYPE_MOUSE
                                             : DI8DEVTYPE_GAMEPAD;
    return DI_OK;
  }
  HRESULT SetDataFormat(DataFormat format) override {
    mFormat = format;
    return DI_OK;
  }
  HRESULT GetCapabilities(DIDEVCAPS* caps) override {
    if (!caps) return DIERR_INVALIDPARAM;
    *caps = {};
    caps->dwSize = sizeof *caps;
    // Keyboard and mouse always count as attached; a joystick does so only while SDL still sees
    // it.
    caps->dwFlags = mJoystick && !SDL_JoystickGetAttached(mJoystick) ? 0 : DIDC_ATTACHED;
    if (mJoystick) {
      caps->dwButtons = static_cast<DWORD>(SDL_JoystickNumButtons(mJoystick));
      caps->dwAxes = static_cast<DWORD>(SDL_JoystickNumAxes(mJoystick));
      caps->dwPOVs = static_cast<DWORD>(SDL_JoystickNumHats(mJoystick));
    } else if (mGuid == kMouseGuid) {
      caps->dwButtons = 8;
      caps->dwAxes = 3;
    } else {
      caps->dwButtons = 256;
    }
    return DI_OK;
  }
  HRESULT SetAutoCenter(bool) override { return E_NOTIMPL; }
  // SDL has no acquired state, so acquiring succeeds even for an unplugged joystick; the loss
  // shows in Poll and GetDeviceState.
  HRESULT Acquire() override { return DI_OK; }
  HRESULT Unacquire() override { return DI_OK; }
  HRESULT Poll() override {
    // Refreshes the joystick values that ReadJoystick returns, so call Poll before GetDeviceState
    // to get current ones. The attached check comes after it to notice a device that has just
    // gone.
    SDL_JoystickUpdate();
    return mJoystick && !SDL_JoystickGetAttached(mJoystick) ? DIERR_INPUTLOST : DI_OK;
  }
  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (!data) return DIERR_INVALIDPARAM;
    // The format last set decides the layout, not the kind of device, and it is the keyboard's
    // until SetDataFormat is called. Each reader checks the size before it writes to the buffer.
    switch (mFormat) {
      case DataFormat::kKeyboard: return ReadKeyboard(size, static_cast<uint8_t*>(data));
      case DataFormat::kMouse2: return ReadMouse(size, static_cast<DIMOUSESTATE2*>(data));
      case DataFormat::kJoystick2: return ReadJoystick(size, static_cast<DIJOYSTATE2*>(data));
    }
    return DIERR_INVALIDPARAM;
  }
  // Closes the joystick and frees the object; the pointer must not be used afterwards. The
  // destructor does not close the joystick, so devices must end here.
  void Release() override {
    if (mJoystick) SDL_JoystickClose(mJoystick);
    delete this;
  }

 private:
  HRESULT ReadKeyboard(DWORD size, uint8_t* keys) {
    if (size != kKeyboardStateSize) return DIERR_INVALIDPARAM;
    std::memset(keys, 0, size);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
      const size_t key = static_cast<size_t>(sdl);
      // Either source may hold the key down: SDL's array knows the keys of its video driver, the
      // kept events also those a program queued.
      const bool now = (state && sdl < count && state[sdl]) || gEventKeys.Down(key);
      // Show runs for every scancode, even one without a DirectInput code, so that its waiting
      // changes are used up too.
      if (gEventKeys.Show(key, now))
        if (uint8_t dik = DikFromSdlScancode(sdl)) keys[dik] = 0x80;
    }
    return DI_OK;
  }
  HRESULT ReadMouse(DWORD size, DIMOUSESTATE2* mouse) {
    if (size != sizeof *mouse) return DIERR_INVALIDPARAM;
    int dx = 0, dy = 0;
    // Returns the motion since the last call and resets it, so it must be called just once a read
    // or movement is lost.
    const Uint32 buttons = SDL_GetRelativeMouseState(&dx, &dy);
    *mouse = {};
    mouse->lX = dx;
    mouse->lY = dy;
    mouse->lZ = gWheel;
    gWheel = 0;
    // SDL_BUTTON(b + 1) is the mask 1 << b, so index, mask and kept event mean the same button.
    // The swap must follow this loop, as until then the order is SDL's: left, middle, right.
    for (size_t b = 0; b < kMouseButtons; ++b)
      if (gEventButtons.Show(b, (buttons & SDL_BUTTON(b + 1)) != 0 || gEventButtons.Down(b)))
        mouse->rgbButtons[b] = 0x80;
    // DirectInput's order: left, right, middle.
    std::swap(mouse->rgbButtons[1], mouse->rgbButtons[2]);
    return DI_OK;
  }
  HRESULT ReadJoystick(DWORD size, DIJOYSTATE2* state) {
    if (size != sizeof *state || !mJoystick) return DIERR_INVALIDPARAM;
    // An unplugged joystick answers "input lost" and leaves the caller's structure untouched,
    // instead of showing a centred stick.
    if (!SDL_JoystickGetAttached(mJoystick)) return DIERR_INPUTLOST;
    *state = {};
    state->lX = JoystickAxis(mJoystick, 0);
    state->lY = JoystickAxis(mJoystick, 1);
    state->lZ = JoystickAxis(mJoystick, 2);
    state->lRx = JoystickAxis(mJoystick, 3);
    state->lRy = JoystickAxis(mJoystick, 4);
    state->lRz = JoystickAxis(mJoystick, 5);
    for (int h = 0; h < 4; ++h)
      state->rgdwPOV[h] = h < SDL_JoystickNumHats(mJoystick) ? HatToPov(SDL_JoystickGetHat(mJoystick, h)) : kPovCentred;
    int buttons = SDL_JoystickNumButtons(mJoystick);
    // Buttons past the 128 that the structure holds are left out.
    for (int b = 0; b < buttons && b < 128; ++b)
      state->rgbButtons[b] = SDL_JoystickGetButton(mJoystick, b) ? 0x80 : 0;
    return DI_OK;
  }

  uint32_t mGuid;
  SDL_Joystick* mJoystick;
  DataFormat mFormat = DataFormat::kKeyboard;
};

class SdlDirectInput final : public IDirectInput8 {
 public:
  // Keyboard and mouse come first, then joysticks in SDL's order. A callback that returns false
  // ends the listing, which still counts as success. The instance is reused, so a callback must
  // copy what it wants to keep.
  HRESULT EnumDevices(EnumDevicesCallback callback, void* context) override {
    DIDEVICEINSTANCE instance = {};
    instance.dwSize = sizeof instance;
    instance.guidInstance.Data1 = kKeyboardGuid;
    instance.dwDevType = DI8DEVTYPE_KEYBOARD;
    std::strcpy(instance.tszProductName, "Keyboard");
    if (!callback(&instance, context)) return DI_OK;
    instance.guidInstance.Data1 = kMouseGuid;
    instance.dwDevType = DI8DEVTYPE_MOUSE;
    std::strcpy(instance.tszProductName, "Mouse");
    if (!callback(&instance, context)) return DI_OK;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      // Cleared for each joystick: strncpy stops one byte short of the array, and the zero left
      // there ends a long name.
      instance = {};
      instance.dwSize = sizeof instance;
      instance.guidInstance.Data1 = kJoystickGuidBase + static_cast<uint32_t>(i);
      instance.guidProduct.Data1 = ProductOf(i);
      instance.dwDevType = SDL_IsGameController(i) ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
      const char* name = SDL_JoystickNameForIndex(i);
      std::strncpy(instance.tszProductName, name ? name : "Joystick", sizeof instance.tszProductName - 1);
      if (!callback(&instance, context)) break;
    }
    return DI_OK;
  }
  HRESULT CreateDevice(const GUID& instance, IDirectInputDevice8** device) override {
    // The out pointer is null after any failure past this check.
    if (!device) return DIERR_INVALIDPARAM;
    *device = nullptr;
    uint32_t guid = instance.Data1;
    if (guid == kKeyboardGuid || guid == kMouseGuid) {
      *device = new SdlDevice(guid, nullptr);
      return DI_OK;
    }
    int index = static_cast<int>(guid - kJoystickGuidBase);
    // A joystick is found by its place in SDL's list at this moment: 0x102 opens index 2. A place
    // that is gone, or one SDL cannot open, answers "not registered".
    if (guid < kJoystickGuidBase || index >= SDL_NumJoysticks()) return DIERR_DEVICENOTREG;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) return DIERR_DEVICENOTREG;
    *device = new SdlDevice(guid, joystick);
    return DI_OK;
  }
  void Release() override { delete this; }
};

class SdlInputBackend final : public InputBackend {
 public:
  HRESULT DirectInput8Create(IDirectInput8** out) override {
    if (!out) return DIERR_INVALIDPARAM;
    // SDL's joystick support must be up before the returned object lists or opens devices.
    EnsureSdl();
    *out = new SdlDirectInput();
    return DI_OK;
  }
  xinput::DWORD XInputGetState(xinput::DWORD pad, xinput::XINPUT_STATE* state) override {
    SDL_GameController* c = Pad(pad);
    if (!c) return xinput::ERROR_DEVICE_NOT_CONNECTED;
    SDL_GameControllerUpdate();
    // A null `state` serves as a plain check whether the pad is connected.
    if (!state) return xinput::ERROR_SUCCESS;
    *state = {};
    // The position in the table is XInput's bit number: A stands at 12 and gives 0x1000. Bits 10
    // and 11 have no button here, and the two placeholders keep the later ones in place.
    static constexpr SDL_GameControllerButton kButtons[16] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_DOWN,     SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,   SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID,      SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_A,            SDL_CONTROLLER_BUTTON_B,             SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y};
    for (int bit = 0; bit < 16; ++bit)
      if (kButtons[bit] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, kButtons[bit]))
        state->Gamepad.wButtons |= static_cast<uint16_t>(1u << bit);
    auto trigger = [&](SDL_GameControllerAxis a) {
      // SDL's triggers run 0 to 32767: full gives 255, and 16384 gives 127. The product is
      // computed as int, so it does not overflow.
      return static_cast<uint8_t>(SDL_GameControllerGetAxis(c, a) * 255 / 32767);
    };
    state->Gamepad.bLeftTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state->Gamepad.bRightTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    state->Gamepad.sThumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    // XInput's y axes point up.
    state->Gamepad.sThumbLY = static_cast<int16_t>(-1 - SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    state->Gamepad.sThumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    // Subtracting from -1 flips the whole range within 16 bits: -32768 becomes 32767 and 32767
    // becomes -32768. Plain negation would turn -32768 into 32768, which does not fit. A resting 0
    // reads as -1.
    state->Gamepad.sThumbRY = static_cast<int16_t>(-1 - SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return xinput::ERROR_SUCCESS;
  }
  xinput::DWORD XInputGetCapabilities(xinput::DWORD pad, xinput::DWORD, xinput::XINPUT_CAPABILITIES* caps) override {
    SDL_GameController* c = Pad(pad);
    if (!c) return xinput::ERROR_DEVICE_NOT_CONNECTED;
    if (caps) {
      *caps = {};
      caps->Type = 1;
      caps->SubType = xinput::XINPUT_DEVSUBTYPE_GAMEPAD;
    }
    return xinput::ERROR_SUCCESS;
  }
  xinput::DWORD XInputSetState(xinput::DWORD pad, xinput::XINPUT_VIBRATION* vibration) override {
    SDL_GameController* c = Pad(pad);
    if (!c) return xinput::ERROR_DEVICE_NOT_CONNECTED;
    // XInput motors run until the next call changes them, while SDL's rumble ends after a time, so
    // the largest duration is passed. Two zero speeds stop the motors.
    if (vibration) SDL_GameControllerRumble(c, vibration->wLeftMotorSpeed, vibration->wRightMotorSpeed, 0xFFFFFFFFu);
    return xinput::ERROR_SUCCESS;
  }
  // Reads SDL's modifier state: KMOD_CAPS is the toggle, not whether the key is held.
  bool IsCapsLockOn() override { return (SDL_GetModState() & KMOD_CAPS) != 0; }
  bool IsNumLockOn() override { return (SDL_GetModState() & KMOD_NUM) != 0; }
  bool IsXInputDevice(const GUID& product) override {
    EnsureSdl();
    // The product alone does not say whether SDL has a mapping, so a joystick of that product must
    // be attached now; for an absent one the answer is false.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (ProductOf(i) == product.Data1 && SDL_IsGameController(i)) return true;
    return false;
  }

 private:
  // The flag is set only on success, so a failed start is tried again at the next call, and the
  // watch is added just once. A second watch would double every wheel step.
  void EnsureSdl() {
    if (mSdlUp) return;
    mSdlUp = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
    if (mSdlUp) SDL_AddEventWatch(WatchInput, nullptr);
  }
  // The pad-th game controller attached, opened on first use.
  SDL_GameController* Pad(xinput::DWORD pad) {
    EnsureSdl();
    if (pad >= xinput::XUSER_MAX_COUNT) return nullptr;
    int found = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      // Joysticks without a controller mapping take no pad number: with a plain joystick at index
      // 0 and controllers at 1 and 2, pad 1 is index 2.
      if (static_cast<xinput::DWORD>(found++) != pad) continue;
      // An open controller is kept while attached. One that has gone is closed before its slot is
      // reused; if opening then fails, the slot holds null and callers report "not connected".
      if (!mPads[pad] || !SDL_GameControllerGetAttached(mPads[pad])) {
        if (mPads[pad]) SDL_GameControllerClose(mPads[pad]);
        mPads[pad] = SDL_GameControllerOpen(i);
      }
      return mPads[pad];
    }
    return nullptr;
  }

  bool mSdlUp = false;
  SDL_GameController* mPads[xinput::XUSER_MAX_COUNT] = {};
};

}  // namespace

// The back end is made at the first call and lasts until the program ends, so callers must not
// delete it. Later calls return the same object, with SDL started and its watch in place.
InputBackend* CreateSdlInputBackend() {
  static SdlInputBackend backend;
  return &backend;
}

}  // namespace dinput
