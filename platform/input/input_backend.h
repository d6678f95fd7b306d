// What stands in for DirectInput 8, XInput and the WMI device query: one
// back-end interface that the controller library's low-level manager calls
// as it would call those APIs. Two back ends exist: SDL2 (the program) and a
// fake one whose devices tests set by hand. Whoever installs a back end
// first, before the controller manager is created, decides; game thread only.
#pragma once

#include "platform/input/input_types.h"

namespace dinput {

class IDirectInputDevice8 {
 public:
  virtual ~IDirectInputDevice8() = default;
  virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCE* info) = 0;
  virtual HRESULT SetDataFormat(DataFormat format) = 0;
  virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
  // The device-wide auto-centre property (force feedback); E_NOTIMPL when
  // the device has none.
  virtual HRESULT SetAutoCenter(bool on) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  virtual HRESULT Poll() = 0;
  // `size` must match the data format: 272, 20 or 256 bytes.
  virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
  virtual void Release() = 0;
};

using EnumDevicesCallback = bool (*)(const DIDEVICEINSTANCE* instance, void* context);  // false stops

class IDirectInput8 {
 public:
  virtual ~IDirectInput8() = default;
  // Attached devices of every class, in a stable order.
  virtual HRESULT EnumDevices(EnumDevicesCallback callback, void* context) = 0;
  virtual HRESULT CreateDevice(const GUID& instance, IDirectInputDevice8** device) = 0;
  virtual void Release() = 0;
};

class InputBackend {
 public:
  virtual ~InputBackend() = default;
  virtual HRESULT DirectInput8Create(IDirectInput8** out) = 0;
  virtual xinput::DWORD XInputGetState(xinput::DWORD pad, xinput::XINPUT_STATE* state) = 0;
  virtual xinput::DWORD XInputGetCapabilities(xinput::DWORD pad, xinput::DWORD flags,
                                              xinput::XINPUT_CAPABILITIES* caps) = 0;
  virtual xinput::DWORD XInputSetState(xinput::DWORD pad, xinput::XINPUT_VIBRATION* vibration) = 0;
  // The device query: whether the product (Data1 of the DirectInput product
  // GUID: product id << 16 | vendor id) is served by XInput.
  virtual bool IsXInputDevice(const GUID& product) = 0;
  // The keyboard's lock toggles, as the keyboard layout functions see them.
  virtual bool IsCapsLockOn() = 0;
  virtual bool IsNumLockOn() = 0;
};

// Installs `backend` (null removes it). Without one the SDL2 back end is
// made on first use.
void SetInputBackend(InputBackend* backend);
InputBackend* GetInputBackend();

}  // namespace dinput
