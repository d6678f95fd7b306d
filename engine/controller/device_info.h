// The description of one input device: its type, its counts of buttons and
// axes, and whether each button is digital or analogue.
#pragma once

#include <cstdint>

namespace qv::core::controller {

enum DeviceType : uint32_t { PAD = 0, WHEEL = 1, MOUSE = 2, KEYBOARD = 3, NODEVICE = 4 };
enum ButtonCapability : uint32_t { BUTTON_DIGITAL = 0, BUTTON_ANALOG = 1 };

class DeviceInfo {
 public:
  explicit DeviceInfo(uint32_t deviceId) : mDeviceId(deviceId) {}
  ~DeviceInfo();
  DeviceInfo(const DeviceInfo&) = delete;
  DeviceInfo& operator=(const DeviceInfo&) = delete;

  uint32_t GetDeviceId() const { return mDeviceId; }
  DeviceType GetType() const { return mType; }
  uint32_t GetNumButtons() const { return mNumberButtons; }
  uint32_t GetNumAxis() const { return mNumberAxis; }

  // An index beyond the buttons is reported and reads digital.
  ButtonCapability GetButtonCapability(uint32_t ButtonIndex) const;
  void SetButtonCapability(uint32_t ButtonIndex, ButtonCapability capability);
  // A new button count frees the capabilities and gives zero-filled new ones.
  void Set(DeviceType type, uint32_t numButtons, uint32_t numAxis);

 private:
  uint32_t mDeviceId;
  DeviceType mType = NODEVICE;
  uint32_t mNumberButtons = 0;
  uint32_t mNumberAxis = 0;
  ButtonCapability* mButtonCapabilities = nullptr;
};

}  // namespace qv::core::controller
