// The DirectInput 8 and XInput shaped types the controller library reads:
// device instances and capabilities, the standard joystick, mouse and
// keyboard states, pad states and vibration, and their result codes. In
// memory only; the numbers are DirectInput's and XInput's own.
#pragma once

#include <cstdint>

namespace dinput {

using HRESULT = int32_t;
using DWORD = uint32_t;
using LONG = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using SHORT = int16_t;

// Codes from 0x80000000 up come out negative, so a failure is a value below zero: 0x80070057
// becomes -2147024809. S_FALSE is 1, a success that still differs from DI_OK.
constexpr HRESULT MakeResult(uint32_t code) { return static_cast<HRESULT>(code); }
constexpr HRESULT DI_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT DIERR_UNSUPPORTED = MakeResult(0x80004001u);
constexpr HRESULT DIERR_DEVICENOTREG = MakeResult(0x80040154u);
constexpr HRESULT DIERR_NOTACQUIRED = MakeResult(0x8007000Cu);
constexpr HRESULT DIERR_NOTINITIALIZED = MakeResult(0x80070015u);
constexpr HRESULT DIERR_INPUTLOST = MakeResult(0x8007001Eu);
constexpr HRESULT DIERR_INVALIDPARAM = MakeResult(0x80070057u);
constexpr HRESULT DIERR_ACQUIRED = MakeResult(0x800700AAu);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = MakeResult(0x8007047Eu);
// Has the same value as DIERR_UNSUPPORTED, so a result cannot tell the two apart and one switch
// cannot have a case for both.
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

// Device types in the low byte of dwDevType.
enum : DWORD {
  DI8DEVTYPE_MOUSE = 0x12,
  DI8DEVTYPE_KEYBOARD = 0x13,
  DI8DEVTYPE_JOYSTICK = 0x14,
  DI8DEVTYPE_GAMEPAD = 0x15,
  DI8DEVTYPE_DRIVING = 0x16,
  DI8DEVTYPE_FLIGHT = 0x17,
  DI8DEVTYPE_1STPERSON = 0x18,
};

// The back end fills dwSize with the size of the whole structure. Each name holds at most 259
// characters and its terminating zero.
struct DIDEVICEINSTANCE {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;  // Data1 = product id << 16 | vendor id
  DWORD dwDevType;
  char tszInstanceName[260];
  char tszProductName[260];
};

constexpr DWORD DIDC_ATTACHED = 0x1;
struct DIDEVCAPS {
  DWORD dwSize;  // 44
  DWORD dwFlags;
  DWORD dwDevType;
  DWORD dwAxes;
  DWORD dwButtons;
  DWORD dwPOVs;
  DWORD dwFFSamplePeriod;
  DWORD dwFFMinTimeResolution;
  DWORD dwFirmwareRevision;
  DWORD dwHardwareRevision;
  DWORD dwFFDriverVersion;
};
// Eleven four-byte fields without padding; adding or widening one stops the build here.
static_assert(sizeof(DIDEVCAPS) == 44);

struct DIJOYSTATE2 {
  LONG lX, lY, lZ;
  LONG lRx, lRy, lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];
  BYTE rgbButtons[128];
  LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
  LONG rglVSlider[2];
  LONG lAX, lAY, lAZ, lARx, lARy, lARz;
  LONG rglASlider[2];
  LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
  LONG rglFSlider[2];
};
// 32 bytes of axes and sliders, 16 of hats, 128 of buttons, then 32 each for velocity,
// acceleration and force: 272. GetDeviceState compares its `size` with this.
static_assert(sizeof(DIJOYSTATE2) == 272);

struct DIMOUSESTATE2 {
  LONG lX, lY, lZ;
  BYTE rgbButtons[8];
};
// Three four-byte axes and eight button bytes.
static_assert(sizeof(DIMOUSESTATE2) == 20);

// One byte a key, indexed by DirectInput key code; 0x80 marks a key that is down.
constexpr DWORD kKeyboardStateSize = 256;
// A centred point-of-view hat.
constexpr DWORD kPovCentred = 0xFFFFFFFFu;

// Picks the structure that GetDeviceState fills, and with it the size the caller must pass.
enum class DataFormat { kJoystick2, kMouse2, kKeyboard };

}  // namespace dinput

namespace xinput {

using DWORD = uint32_t;
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
// Valid pad numbers are 0 to 3.
constexpr DWORD XUSER_MAX_COUNT = 4;
constexpr DWORD XINPUT_FLAG_GAMEPAD = 0x1;
constexpr uint8_t XINPUT_DEVSUBTYPE_GAMEPAD = 1;
constexpr uint8_t XINPUT_DEVSUBTYPE_WHEEL = 2;

// wButtons holds one bit a button, the triggers run 0 to 255 and the thumb axes -32768 to 32767,
// with up positive.
struct XINPUT_GAMEPAD {
  uint16_t wButtons;
  uint8_t bLeftTrigger;
  uint8_t bRightTrigger;
  int16_t sThumbLX, sThumbLY, sThumbRX, sThumbRY;
};
struct XINPUT_STATE {
  DWORD dwPacketNumber;
  XINPUT_GAMEPAD Gamepad;
};
// Motor speeds run from 0 (off) to 65535.
struct XINPUT_VIBRATION {
  uint16_t wLeftMotorSpeed;
  uint16_t wRightMotorSpeed;
};
struct XINPUT_CAPABILITIES {
  uint8_t Type;
  uint8_t SubType;
  uint16_t Flags;
  XINPUT_GAMEPAD Gamepad;
  XINPUT_VIBRATION Vibration;
};

}  // namespace xinput
