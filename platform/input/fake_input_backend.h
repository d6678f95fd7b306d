// An input back end whose devices and pads tests set by hand: what
// enumeration finds, what each call answers and what each state holds.
#pragma once

#include <memory>
#include <vector>

#include "platform/input/input_backend.h"

namespace dinput {

class FakeInputBackend final : public InputBackend {
 public:
  struct Device {
    DIDEVICEINSTANCE instance = {};
    DIDEVCAPS caps = {};
    DIJOYSTATE2 joystick = {};
    DIMOUSESTATE2 mouse = {};
    uint8_t keys[kKeyboardStateSize] = {};
    HRESULT createResult = DI_OK;
    HRESULT formatResult = DI_OK;
    HRESULT capsResult = DI_OK;
    HRESULT autoCenterResult = DI_OK;
    HRESULT pollResult = DI_OK;
    HRESULT stateResult = DI_OK;
    int inputLostAcquires = 0;  // acquires that answer "input lost" first
    int acquireCalls = 0;
    bool acquired = false;
    bool alive = false;  // a device object exists
    DataFormat format = DataFormat::kKeyboard;
  };
  struct Pad {
    bool connected = false;
    uint8_t subType = xinput::XINPUT_DEVSUBTYPE_GAMEPAD;
    xinput::XINPUT_STATE state = {};
    xinput::XINPUT_VIBRATION vibration = {};
    int setStateCalls = 0;
  };

  // Each returns the new device's index.
  size_t AddKeyboard();
  size_t AddMouse();
  size_t AddPad(uint32_t buttons, uint32_t productData1, DWORD type = DI8DEVTYPE_GAMEPAD);
  Device& GetDevice(size_t index) { return *mDevices[index]; }
  size_t GetNumDevices() const { return mDevices.size(); }

  Pad pads[xinput::XUSER_MAX_COUNT];
  std::vector<uint32_t> xinputProducts;  // Data1 values that the device query calls XInput devices
  HRESULT createResult = DI_OK;
  HRESULT enumResult = DI_OK;
  int liveDirectInputObjects = 0;

  HRESULT DirectInput8Create(IDirectInput8** out) override;
  xinput::DWORD XInputGetState(xinput::DWORD pad, xinput::XINPUT_STATE* state) override;
  xinput::DWORD XInputGetCapabilities(xinput::DWORD pad, xinput::DWORD flags,
                                      xinput::XINPUT_CAPABILITIES* caps) override;
  xinput::DWORD XInputSetState(xinput::DWORD pad, xinput::XINPUT_VIBRATION* vibration) override;
  bool IsXInputDevice(const GUID& product) override;
  bool IsCapsLockOn() override { return capsLock; }
  bool IsNumLockOn() override { return numLock; }
  bool capsLock = false;
  bool numLock = false;

 private:
  size_t Add(DWORD type, uint32_t buttons, uint32_t axes, uint32_t productData1);
  std::vector<std::unique_ptr<Device>> mDevices;
};

}  // namespace dinput
