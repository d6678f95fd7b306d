// The hand-set input back end.
#include "platform/input/fake_input_backend.h"

#include <algorithm>
#include <cstring>

namespace dinput {
namespace {

// Answers DirectInput and XInput calls from plain fields of FakeInputBackend, with no hardware
// behind them. DirectInput8Create hands out an object listing the devices that Add stored, and its
// CreateDevice finds one by instance GUID and wraps it. Both wrappers refer to the backend's data
// instead of copying it, so a field changed later shows in the next call, and calls leave traces
// there such as alive and acquireCalls. The backend must therefore outlive the wrappers, which
// delete themselves in Release. The XInput calls work on the separate pads array.
class FakeDevice final : public IDirectInputDevice8 {
 public:
  explicit FakeDevice(FakeInputBackend::Device& d) : mDevice(d) { mDevice.alive = true; }
  HRESULT GetDeviceInfo(DIDEVICEINSTANCE* info) override {
    if (!info) return DIERR_INVALIDPARAM;
    *info = mDevice.instance;
    return DI_OK;
  }
  // The format is stored even when formatResult reports a failure, and GetDeviceState goes by the
  // stored one.
  HRESULT SetDataFormat(DataFormat format) override {
    mDevice.format = format;
    return mDevice.formatResult;
  }
  HRESULT GetCapabilities(DIDEVCAPS* caps) override {
    if (!caps) return DIERR_INVALIDPARAM;
    if (mDevice.capsResult < 0) return mDevice.capsResult;
    *caps = mDevice.caps;
    return DI_OK;
  }
  HRESULT SetAutoCenter(bool) override { return mDevice.autoCenterResult; }
  HRESULT Acquire() override {
    ++mDevice.acquireCalls;
    // With inputLostAcquires at 2, the first two calls fail and the third acquires, leaving
    // acquireCalls raised by 3. A failed call does not touch the acquired flag.
    if (mDevice.inputLostAcquires > 0) {
      --mDevice.inputLostAcquires;
      return DIERR_INPUTLOST;
    }
    mDevice.acquired = true;
    return DI_OK;
  }
  HRESULT Unacquire() override {
    mDevice.acquired = false;
    return DI_OK;
  }
  HRESULT Poll() override { return mDevice.pollResult; }
  // The stored format picks the structure, and the size must match it exactly, since that many
  // bytes are copied. The acquired flag is not consulted: a lost device is played through a
  // negative stateResult.
  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (!data) return DIERR_INVALIDPARAM;
    if (mDevice.stateResult < 0) return mDevice.stateResult;
    switch (mDevice.format) {
      case DataFormat::kJoystick2:
        if (size != sizeof(DIJOYSTATE2)) return DIERR_INVALIDPARAM;
        std::memcpy(data, &mDevice.joystick, size);
        return DI_OK;
      case DataFormat::kMouse2:
        if (size != sizeof(DIMOUSESTATE2)) return DIERR_INVALIDPARAM;
        std::memcpy(data, &mDevice.mouse, size);
        return DI_OK;
      case DataFormat::kKeyboard:
        if (size != kKeyboardStateSize) return DIERR_INVALIDPARAM;
        std::memcpy(data, mDevice.keys, size);
        return DI_OK;
    }
    return DIERR_INVALIDPARAM;
  }
  // There is no reference count, so one Release ends the object. The alive flag is shared by all
  // wrappers of a device: releasing one clears it even if another remains.
  void Release() override {
    mDevice.alive = false;
    delete this;
  }

 private:
  FakeInputBackend::Device& mDevice;
};

class FakeDirectInput final : public IDirectInput8 {
 public:
  // The device list is fixed here; a device added afterwards appears only in an object created
  // later.
  explicit FakeDirectInput(FakeInputBackend& backend, std::vector<FakeInputBackend::Device*> devices)
      : mBackend(backend), mDevices(std::move(devices)) {
    ++mBackend.liveDirectInputObjects;
  }
  HRESULT EnumDevices(EnumDevicesCallback callback, void* context) override {
    if (mBackend.enumResult < 0) return mBackend.enumResult;
    // A callback that returns zero ends the listing early, which still counts as success.
    for (FakeInputBackend::Device* d : mDevices)
      if (!callback(&d->instance, context)) break;
    return DI_OK;
  }
  HRESULT CreateDevice(const GUID& instance, IDirectInputDevice8** device) override {
    if (!device) return DIERR_INVALIDPARAM;
    *device = nullptr;
    for (FakeInputBackend::Device* d : mDevices)
      if (std::memcmp(&d->instance.guidInstance, &instance, sizeof instance) == 0) {
        if (d->createResult < 0) return d->createResult;
        *device = new FakeDevice(*d);
        return DI_OK;
      }
    return DIERR_DEVICENOTREG;
  }
  void Release() override {
    --mBackend.liveDirectInputObjects;
    delete this;
  }

 private:
  FakeInputBackend& mBackend;
  std::vector<FakeInputBackend::Device*> mDevices;
};

}  // namespace

// Returns the index of the new device. Its instance GUID gets that index plus one in Data1, so the
// first device has index 0 and Data1 1, and CreateDevice can tell devices apart even when they
// share a product.
size_t FakeInputBackend::Add(DWORD type, uint32_t buttons, uint32_t axes, uint32_t productData1) {
  auto d = std::make_unique<Device>();
  d->instance.dwSize = sizeof(DIDEVICEINSTANCE);
  d->instance.guidInstance.Data1 = static_cast<uint32_t>(mDevices.size() + 1);
  d->instance.guidProduct.Data1 = productData1;
  d->instance.dwDevType = type;
  d->caps.dwSize = sizeof(DIDEVCAPS);
  d->caps.dwFlags = DIDC_ATTACHED;
  d->caps.dwDevType = type;
  d->caps.dwButtons = buttons;
  d->caps.dwAxes = axes;
  // A zero here would read as a hat pushed up, so a fresh device needs the centred value set
  // explicitly.
  for (DWORD& pov : d->joystick.rgdwPOV) pov = kPovCentred;
  mDevices.push_back(std::move(d));
  return mDevices.size() - 1;
}

size_t FakeInputBackend::AddKeyboard() { return Add(DI8DEVTYPE_KEYBOARD, 256, 0, 0); }
size_t FakeInputBackend::AddMouse() { return Add(DI8DEVTYPE_MOUSE, 8, 3, 0); }
size_t FakeInputBackend::AddPad(uint32_t buttons, uint32_t productData1, DWORD type) {
  return Add(type, buttons, 6, productData1);
}

HRESULT FakeInputBackend::DirectInput8Create(IDirectInput8** out) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (createResult < 0) return createResult;
  std::vector<Device*> devices;
  // The devices are held by unique_ptr, so these raw pointers stay valid when mDevices grows.
  for (auto& d : mDevices) devices.push_back(d.get());
  *out = new FakeDirectInput(*this, std::move(devices));
  return DI_OK;
}

xinput::DWORD FakeInputBackend::XInputGetState(xinput::DWORD pad, xinput::XINPUT_STATE* state) {
  // The range test must come first, as it keeps a pad number that is too large from indexing pads.
  if (pad >= xinput::XUSER_MAX_COUNT || !pads[pad].connected) return xinput::ERROR_DEVICE_NOT_CONNECTED;
  if (state) *state = pads[pad].state;
  return xinput::ERROR_SUCCESS;
}

xinput::DWORD FakeInputBackend::XInputGetCapabilities(xinput::DWORD pad, xinput::DWORD,
                                                      xinput::XINPUT_CAPABILITIES* caps) {
  if (pad >= xinput::XUSER_MAX_COUNT || !pads[pad].connected) return xinput::ERROR_DEVICE_NOT_CONNECTED;
  if (caps) {
    *caps = {};
    caps->Type = 1;
    caps->SubType = pads[pad].subType;
  }
  return xinput::ERROR_SUCCESS;
}

xinput::DWORD FakeInputBackend::XInputSetState(xinput::DWORD pad, xinput::XINPUT_VIBRATION* vibration) {
  if (pad >= xinput::XUSER_MAX_COUNT || !pads[pad].connected) return xinput::ERROR_DEVICE_NOT_CONNECTED;
  // Counted even when vibration is null, but not for a pad that is disconnected.
  ++pads[pad].setStateCalls;
  if (vibration) pads[pad].vibration = *vibration;
  return xinput::ERROR_SUCCESS;
}

bool FakeInputBackend::IsXInputDevice(const GUID& product) {
  // Only Data1 is compared, the one product field that Add fills from its argument.
  return std::find(xinputProducts.begin(), xinputProducts.end(), product.Data1) != xinputProducts.end();
}

}  // namespace dinput
