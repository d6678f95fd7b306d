// The current state of one input device: digital buttons as a bit array,
// analogue buttons as bytes, axes as signed values (-1000..+1000 for scaled
// axes). Button indices run over the digital buttons first, then the
// analogue ones. Only the low-level manager's update changes a state.
#pragma once

#include <cstdint>

namespace qv::core::controller {

class DeviceState {
 public:
  explicit DeviceState(uint32_t deviceId) : mDeviceId(deviceId) {}
  ~DeviceState();
  DeviceState(const DeviceState& other);
  DeviceState& operator=(const DeviceState& other);

  uint32_t GetDeviceId() const { return mDeviceId; }
  bool IsValid() const { return mValid != 0; }
  uint32_t GetUpdateStamp() const { return mUpdateStamp; }
  void SetUpdateStamp(uint32_t stamp) { mUpdateStamp = stamp; }
  uint32_t GetNumDigitalButtons() const { return mNumDigitalButtons; }
  uint32_t GetNumAnalogButtons() const { return mNumAnalogButtons; }
  uint32_t GetNumButtons() const { return mNumDigitalButtons + mNumAnalogButtons; }
  uint32_t GetNumAxis() const { return mNumberAxis; }

  // Out-of-range indices and missing arrays are reported; reads then give
  // neutral values and writes change nothing.
  bool GetButtonPressed(uint32_t buttonIndex) const;
  uint8_t GetButtonValue(uint32_t buttonIndex) const;
  void SetButtonValue(uint32_t buttonIndex, uint8_t value);
  int32_t GetAxisValue(uint32_t axisIndex) const;
  void SetAxisValue(uint32_t axisIndex, int32_t value);

  void GetAllButtonPressed(bool* values, uint32_t numButtons) const;
  void GetAllButtonValues(uint8_t* values, uint32_t numButtons) const;
  void GetAllAxisValues(int32_t* values, uint32_t numAxis) const;
  void SetAllButtonValues(const uint8_t* values, uint32_t numButtons);
  void SetAllAxisValues(const int32_t* values, uint32_t numAxis);

  // Keyboard only: the layout's virtual key of a scan code, the character
  // it types (0 for none), and the held modifiers (bit 0 Shift, 1 Control,
  // 2 Alt).
  uint8_t GetVirtKey(uint32_t scanCode) const;
  uint8_t GetAscii(uint32_t scanCode) const;
  uint32_t GetKeyState() const;

  // Reshapes the arrays: a changed count frees the old array; a non-zero
  // count gets a zero-filled one.
  void Resize(bool valid, uint32_t numDigital, uint32_t numAnalog, uint32_t numAxis);
  // Marks the state as a keyboard's, for the keyboard-only operations.
  void SetIsKeyboard(bool keyboard) { mIsKeyboard = keyboard; }

 private:
  bool CheckButton(uint32_t buttonIndex) const;
  bool CheckAxis(uint32_t axisIndex) const;
  bool CheckKeyboard(uint32_t scanCode, const char* message) const;
  void FreeArrays();
  void CopyFrom(const DeviceState& other);

  uint32_t mDeviceId;
  uint32_t mValid = 0;
  uint32_t mReserved = 0;
  uint32_t mUpdateStamp = 0;
  uint32_t mNumDigitalButtons = 0;
  uint32_t mNumAnalogButtons = 0;
  uint32_t mNumberAxis = 0;
  uint8_t* mDigitalButtonValues = nullptr;  // (digital / 8) + 1 bytes
  uint8_t* mButtonValues = nullptr;         // one byte per analogue button
  int32_t* mAxisValues = nullptr;
  bool mIsKeyboard = false;
};

}  // namespace qv::core::controller
