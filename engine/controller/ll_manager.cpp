// Device discovery, per-frame reads and axis scaling.
#include "engine/controller/ll_manager.h"

#include <cstdio>

#include "engine/controller/controller_memory.h"
#include "engine/controller/manager.h"
#include "engine/core/debug/assert.h"

namespace qv::core::controller {
namespace {

// Six scaled axes, two sliders and four POV hats, in the order UpdateSlot fills them.
constexpr uint32_t kPadAxes = 12;
constexpr uint32_t kKeyboardButtons = 256;
constexpr uint32_t kMouseButtons = 8;
constexpr uint32_t kMouseAxes = 3;

// The ends map exactly, 0 to -1000 and 65535 to 1000. The range has no middle integer: 32767 gives
// -1 and 32768 gives 0.
int32_t ScaleJoystick(int32_t value) { return ScaleAxis(value, 0, 65535, -1000, 1000); }
// DirectInput's Y axes grow downwards, so they are flipped to make up positive, as it already is
// on XInput thumbsticks.
int32_t ScaleJoystickInverted(int32_t value) { return ScaleAxis(value, 0, 65535, 1000, -1000); }
int32_t ScaleThumb(int32_t value) { return ScaleAxis(value, -32768, 32767, -1000, 1000); }

}  // namespace

// Works in 64 bits so that the product can't overflow for axis-sized ranges. The value isn't
// clamped, so input outside [inLow, inHigh] gives output beyond the ends, and division drops the
// fraction. For a thumbstick at 0: 2000 * 32768 / 65535 = 1000, less 1000, gives 0. An empty input
// range gives 0 instead of dividing by zero.
int32_t ScaleAxis(int32_t value, int32_t inLow, int32_t inHigh, int32_t outLow, int32_t outHigh) {
  if (inHigh == inLow) return 0;
  int64_t outRange = static_cast<int64_t>(outHigh) - outLow;
  int64_t scaled = outRange * (static_cast<int64_t>(value) - inLow) / (static_cast<int64_t>(inHigh) - inLow);
  return static_cast<int32_t>(scaled - outRange / 2);
}

const char* DirectInputErrorText(int32_t result) {
  // Used for unlisted codes only; the next such call overwrites the text, so use it before asking
  // again.
  static char text[32];
  switch (static_cast<uint32_t>(result)) {
    case 1: return "S_FALSE";
    case 3: return "effect not loaded";
    case 4: return "effect restarted";
    case 8: return "effect truncated";
    case 12: return "effect truncated and restarted";
    case 0x80004001u: return "DIERR_UNSUPPORTED";
    case 0x80040154u: return "The device is not registered";
    case 0x8007000Cu: return "DIERR_NOTACQUIRED";
    case 0x80070015u: return "DIERR_NOTINITIALIZED";
    case 0x8007001Eu: return "DIERR_INPUTLOST";
    case 0x80070057u: return "DIERR_INVALIDPARAM";
    case 0x800700AAu: return "DIERR_ACQUIRED";
    case 0x8007047Eu: return "DInput Version Mismatch";
    default: std::snprintf(text, sizeof text, "UNKNOWN %#x", static_cast<unsigned>(result)); return text;
  }
}

// Copies the pointers without taking ownership; LLManager deletes the objects. The arrays must
// already be filled, since later changes to the caller's entries aren't seen here.
void XInputManager::Initialize(bool enabled, DeviceInfo** infos, DeviceState** states, DeviceEffect** effects) {
  mEnabled = enabled;
  for (uint32_t i = 0; i < kNumXInputPads; ++i) {
    mInfos[i] = infos[i];
    mStates[i] = states[i];
    mEffects[i] = effects[i];
  }
}

void XInputManager::Update(uint32_t updateCounter) {
  if (!mEnabled) return;
  dinput::InputBackend* backend = dinput::GetInputBackend();
  for (uint32_t pad = 0; pad < kNumXInputPads; ++pad) {
    DeviceInfo* info = mInfos[pad];
    DeviceState* state = mStates[pad];
    if (!info || !state) continue;
    xinput::XINPUT_STATE input = {};
    // The state's valid flag doubles as the connected flag. Only the first failed read after a
    // good one clears the pad; while it stays away, later reads just move on to the next pad.
    if (backend->XInputGetState(pad, &input) != xinput::ERROR_SUCCESS) {
      if (state->IsValid()) {
        info->Set(NODEVICE, 0, 0);
        state->Resize(false, 8, 8, 4);
      }
      continue;
    }
    // First good read since the pad was absent. The type and shape are set once here, before the
    // values are stored, because the setters below need the arrays and the dead zone needs the
    // type.
    if (!state->IsValid()) {
      xinput::XINPUT_CAPABILITIES caps = {};
      backend->XInputGetCapabilities(pad, xinput::XINPUT_FLAG_GAMEPAD, &caps);
      info->Set(caps.SubType == xinput::XINPUT_DEVSUBTYPE_WHEEL ? WHEEL : PAD, 16, 4);
      // Indices 14 and 15 are the two analogue buttons that follow the 14 digital ones; they take
      // the triggers.
      info->SetButtonCapability(14, BUTTON_ANALOG);
      info->SetButtonCapability(15, BUTTON_ANALOG);
      state->Resize(true, 14, 2, 4);
    }
    state->SetUpdateStamp(updateCounter);
    const xinput::XINPUT_GAMEPAD& g = input.Gamepad;
    // Bits 0 to 9 keep their number. Bits 10 and 11 are skipped, so bits 12 to 15 become buttons
    // 10 to 13: a wButtons of 0x1000 presses button 10.
    for (uint32_t b = 0; b < 10; ++b) state->SetButtonValue(b, (g.wButtons >> b) & 1);
    for (uint32_t b = 0; b < 4; ++b) state->SetButtonValue(10 + b, (g.wButtons >> (12 + b)) & 1);
    state->SetButtonValue(14, g.bLeftTrigger);
    state->SetButtonValue(15, g.bRightTrigger);
    int32_t lx = g.sThumbLX, ly = g.sThumbLY, rx = g.sThumbRX, ry = g.sThumbRY;
    // A stick is zeroed only when both its axes are inside the dead zone, so a strong push keeps
    // its small sideways part. The rest isn't rescaled: on the left stick 7848 alone gives 0 and
    // 7849 gives 239. A wheel skips this and keeps its small movements.
    if (info->GetType() == PAD) {
      if (lx > -7849 && lx < 7849 && ly > -7849 && ly < 7849) lx = ly = 0;
      if (rx > -8689 && rx < 8689 && ry > -8689 && ry < 8689) rx = ry = 0;
    }
    state->SetAxisValue(0, ScaleThumb(lx));
    state->SetAxisValue(1, ScaleThumb(ly));
    state->SetAxisValue(2, ScaleThumb(rx));
    state->SetAxisValue(3, ScaleThumb(ry));
  }
}

LLManager::LLManager(const Options& options) {
  mXInput = options.xInput != 0;
  DeviceEffect* effects[kNumXInputPads] = {};
  // The pads must be created before enumeration so that they hold slots 0 to 3; AddDevice then
  // goes on from slot 4. With XInput off, DirectInput devices start at slot 0.
  if (mXInput) {
    for (uint32_t pad = 0; pad < kNumXInputPads; ++pad) {
      mInfos[pad] = ControllerNew<DeviceInfo>("qv::core::controller::DeviceInfo", pad);
      mStates[pad] = ControllerNew<DeviceState>("qv::core::controller::DeviceState", pad);
      mEffects[pad] = effects[pad] = ControllerNew<DeviceEffect>("qv::core::controller::DeviceEffect", pad);
    }
    mNumDevices = kNumXInputPads;
  }
  mXInputManager.Initialize(mXInput, mInfos, mStates, effects);

  dinput::HRESULT result = dinput::GetInputBackend()->DirectInput8Create(&mDirectInput);
  QV_ASSERT_MSG(result == dinput::DI_OK, "Error in DirectInputCreate");
  // Without DirectInput the XInput pads still work; the null pointer makes the destructor skip the
  // release.
  if (result != dinput::DI_OK || !mDirectInput) {
    mDirectInput = nullptr;
    return;
  }
  result = mDirectInput->EnumDevices(EnumCallback, this);
  QV_ASSERT_MSG(result == dinput::DI_OK, "Error in EnumDevices");
}

bool LLManager::EnumCallback(const dinput::DIDEVICEINSTANCE* instance, void* context) {
  auto* self = static_cast<LLManager*>(context);
  // These devices are already served through XInput and would otherwise appear in two slots.
  if (self->mXInput && dinput::GetInputBackend()->IsXInputDevice(instance->guidProduct)) return true;
  // The low byte holds the main device type; the subtype bits above it would spoil the comparison.
  switch (instance->dwDevType & 0xFF) {
    case dinput::DI8DEVTYPE_MOUSE: self->AddDevice(*instance, MOUSE); break;
    case dinput::DI8DEVTYPE_KEYBOARD: self->AddDevice(*instance, KEYBOARD); break;
    case dinput::DI8DEVTYPE_JOYSTICK:
    case dinput::DI8DEVTYPE_GAMEPAD:
    case dinput::DI8DEVTYPE_DRIVING:
    case dinput::DI8DEVTYPE_FLIGHT:
    case dinput::DI8DEVTYPE_1STPERSON: self->AddDevice(*instance, PAD); break;
    default: break;
  }
  return true;  // enumeration always goes on
}

// The slot is counted before the device is opened and stays taken if a later step fails. Its state
// is then still invalid, so UpdateSlot passes over it. Devices beyond the 32 slots are ignored.
void LLManager::AddDevice(const dinput::DIDEVICEINSTANCE& instance, DeviceType type) {
  if (mNumDevices >= kMaxDevices) return;
  uint32_t slot = mNumDevices++;
  mInfos[slot] = ControllerNew<DeviceInfo>("qv::core::controller::DeviceInfo", slot);
  mStates[slot] = ControllerNew<DeviceState>("qv::core::controller::DeviceState", slot);
  mData[slot] = ControllerNew<LLDeviceData>("qv::core::controller::LLDeviceData");
  if (!mInfos[slot] || !mStates[slot] || !mData[slot]) return;
  dinput::DataFormat format = type == KEYBOARD ? dinput::DataFormat::kKeyboard
                              : type == MOUSE  ? dinput::DataFormat::kMouse2
                                               : dinput::DataFormat::kJoystick2;
  if (!CreateDirectInputDevice(slot, instance, format)) return;
  switch (type) {
    case KEYBOARD:
      mInfos[slot]->Set(KEYBOARD, kKeyboardButtons, 0);
      mStates[slot]->Resize(true, kKeyboardButtons, 0, 0);
      mStates[slot]->SetIsKeyboard(true);
      break;
    case MOUSE:
      mInfos[slot]->Set(MOUSE, kMouseButtons, kMouseAxes);
      mStates[slot]->Resize(true, kMouseButtons, 0, kMouseAxes);
      break;
    default: InitPad(slot); break;
  }
  mStates[slot]->SetUpdateStamp(mUpdateCounter);
  // Comes last because DirectInput refuses to change the data format of a device that is already
  // acquired.
  Acquire(slot);
}

bool LLManager::CreateDirectInputDevice(uint32_t slot, const dinput::DIDEVICEINSTANCE& instance,
                                        dinput::DataFormat format) {
  LLDeviceData& data = *mData[slot];
  dinput::HRESULT result = mDirectInput->CreateDevice(instance.guidInstance, &data.device);
  if (result == dinput::DI_OK && data.device) {
    dinput::DIDEVICEINSTANCE info = {};
    info.dwSize = sizeof info;
    data.device->GetDeviceInfo(&info);
    result = data.device->SetDataFormat(format);
  }
  QV_ASSERT_MSG(result == dinput::DI_OK, "Error in CreateDirectInputDevice: %s", DirectInputErrorText(result));
  // A device whose format was refused is released and cleared. A null device is what Acquire,
  // UpdateSlot and the destructor test for.
  if (result != dinput::DI_OK && data.device) {
    data.device->Release();
    data.device = nullptr;
  }
  return data.device != nullptr;
}

void LLManager::InitPad(uint32_t slot) {
  LLDeviceData& data = *mData[slot];
  data.caps = {};
  // DirectInput checks dwSize, so it must be set before the call.
  data.caps.dwSize = sizeof data.caps;
  dinput::HRESULT result = data.device->GetCapabilities(&data.caps);
  QV_ASSERT_MSG(result == dinput::DI_OK, "Error in InitPad GetCapabilities: %s", DirectInputErrorText(result));
  // Cleared capabilities mean no buttons and no attached flag, which leaves the state invalid.
  if (result != dinput::DI_OK) data.caps = {};
  // 128 is the number of button bytes in DIJOYSTATE2, which UpdateSlot reads from.
  uint32_t buttons = data.caps.dwButtons < 128 ? data.caps.dwButtons : 128;
  mInfos[slot]->Set(PAD, buttons, kPadAxes);
  mStates[slot]->Resize((data.caps.dwFlags & dinput::DIDC_ATTACHED) != 0, buttons, 0, kPadAxes);
  result = data.device->SetAutoCenter(false);
  // A device without this property is accepted, and any other failure is only reported; the pad
  // stays in use.
  QV_ASSERT_MSG(result == dinput::DI_OK || result == dinput::E_NOTIMPL, "Error in InitPad SetProperty: %s",
                DirectInputErrorText(result));
}

// Tries again only while the device reports lost input. Any other result, success or failure, ends
// the loop and isn't passed on; a device still not acquired shows up at a later poll or read.
void LLManager::Acquire(uint32_t slot) {
  dinput::IDirectInputDevice8* device = mData[slot] ? mData[slot]->device : nullptr;
  if (!device) return;
  for (int attempt = 0; attempt < kMaxReacquireAttempts; ++attempt)
    if (device->Acquire() != dinput::DIERR_INPUTLOST) return;
}

LLManager::~LLManager() {
  // DirectInput slots start after the pads: at 4 with XInput on, at 0 with it off. The devices are
  // let go before the DirectInput object that made them.
  uint32_t first = mXInputManager.GetNumPads();
  for (uint32_t slot = first; slot < mNumDevices; ++slot) {
    if (mData[slot] && mData[slot]->device) {
      mData[slot]->device->Unacquire();
      mData[slot]->device->Release();
    }
    ControllerDelete(mData[slot]);
    ControllerDelete(mInfos[slot]);
    ControllerDelete(mStates[slot]);
  }
  if (mDirectInput) mDirectInput->Release();
  for (uint32_t pad = kNumXInputPads; pad-- > 0;) {
    ControllerDelete(mEffects[pad]);
    // With XInput off, slots 0 to 3 belonged to DirectInput devices and the loop above has already
    // deleted them.
    if (mXInput) {
      ControllerDelete(mStates[pad]);
      ControllerDelete(mInfos[pad]);
    }
  }
}

// False ends the update: later slots keep their previous states.
bool LLManager::UpdateSlot(uint32_t slot) {
  DeviceState* state = mStates[slot];
  LLDeviceData* data = mData[slot];
  if (!state || !state->IsValid() || !data || !data->device) return true;
  // Only negative results are failures: Poll gives a positive code for devices that need no
  // polling. After a failure the device is acquired again, but its data waits for a later Update.
  if (data->device->Poll() < 0) {
    Acquire(slot);
    return false;
  }
  state->SetUpdateStamp(mUpdateCounter);
  switch (mInfos[slot]->GetType()) {
    case PAD: {
      dinput::DIJOYSTATE2 js = {};
      if (data->device->GetDeviceState(sizeof js, &js) < 0) return false;
      // The first six axes are scaled; sliders and POV hats are stored raw. A centred hat,
      // reported as 0xFFFFFFFF, becomes -1.
      const int32_t axes[kPadAxes] = {ScaleJoystick(js.lX),
                                      ScaleJoystickInverted(js.lY),
                                      ScaleJoystick(js.lRx),
                                      ScaleJoystickInverted(js.lRy),
                                      ScaleJoystick(js.lZ),
                                      ScaleJoystick(js.lRz),
                                      js.rglSlider[0],
                                      js.rglSlider[1],
                                      static_cast<int32_t>(js.rgdwPOV[0]),
                                      static_cast<int32_t>(js.rgdwPOV[1]),
                                      static_cast<int32_t>(js.rgdwPOV[2]),
                                      static_cast<int32_t>(js.rgdwPOV[3])};
      state->SetAllAxisValues(axes, kPadAxes);
      for (uint32_t b = 0; b < state->GetNumButtons() && b < 128; ++b) state->SetButtonValue(b, js.rgbButtons[b]);
      return true;
    }
    case MOUSE: {
      dinput::DIMOUSESTATE2 ms = {};
      // Unlike the other types, a mouse that can't be read is acquired again at once and doesn't
      // stop the update of later slots.
      if (data->device->GetDeviceState(sizeof ms, &ms) < 0) {
        data->device->Acquire();
        return true;
      }
      const int32_t axes[kMouseAxes] = {ms.lX, ms.lY, ms.lZ};
      state->SetAllAxisValues(axes, kMouseAxes);
      for (uint32_t b = 0; b < kMouseButtons; ++b) state->SetButtonValue(b, ms.rgbButtons[b]);
      return true;
    }
    case KEYBOARD: {
      uint8_t keys[dinput::kKeyboardStateSize];
      if (data->device->GetDeviceState(sizeof keys, keys) < 0) return false;
      // Bit 7 is the down flag, so a held key is stored as 128. The button index is the scan code,
      // which GetAscii and GetKeyState depend on.
      for (uint32_t k = 0; k < kKeyboardButtons; ++k) state->SetButtonValue(k, keys[k] & 0x80);
      return true;
    }
    default:
      QV_ASSERT_MSG(false, "unknown device type");
      return true;
  }
}

void LLManager::Update() {
  // Raised first so that each state refreshed in this pass carries the new stamp, while one that
  // was skipped keeps an older stamp.
  ++mUpdateCounter;
  mXInputManager.Update(mUpdateCounter);
  for (uint32_t slot = mXInputManager.GetNumPads(); slot < mNumDevices; ++slot)
    if (!UpdateSlot(slot)) return;
}

DeviceInfo* LLManager::GetDeviceInfo(uint32_t deviceNumber) const {
  QV_ASSERT_MSG(deviceNumber < GetNumControllers(), "DeviceNumber too large");
  if (deviceNumber >= mNumDevices || !mInfos[deviceNumber]) return nullptr;
  // An unplugged XInput pad keeps its slot but gives null here, while GetDeviceState still returns
  // its state, marked invalid.
  return mInfos[deviceNumber]->GetType() == NODEVICE ? nullptr : mInfos[deviceNumber];
}

DeviceState* LLManager::GetDeviceState(uint32_t deviceNumber) const {
  QV_ASSERT_MSG(deviceNumber < GetNumControllers(), "DeviceNumber too large");
  return deviceNumber < mNumDevices ? mStates[deviceNumber] : nullptr;
}

DeviceEffect* LLManager::GetDeviceEffect(uint32_t deviceNumber) const {
  QV_ASSERT_MSG(deviceNumber < GetNumControllers(), "DeviceNumber too large");
  // The bound also keeps the index inside the four-entry mEffects. With XInput off there are no
  // pads, so every number gives null; a wheel gives null as well.
  if (deviceNumber >= mXInputManager.GetNumPads() || !mInfos[deviceNumber]) return nullptr;
  return mInfos[deviceNumber]->GetType() == PAD ? mEffects[deviceNumber] : nullptr;
}

}  // namespace qv::core::controller
