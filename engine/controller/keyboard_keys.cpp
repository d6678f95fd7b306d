// Keyboard characters: scan code -> virtual key of a United States layout,
// then the character that key types with the lock toggles and Shift.
#include <array>

#include "engine/controller/device_state.h"
#include "engine/core/debug/assert.h"
#include "platform/input/input_backend.h"

namespace qv::core::controller {
namespace {

// Entries not assigned here stay 0, which means no virtual key. Letters and digits are stored as
// their upper-case ASCII codes, and GetAscii relies on that when it copies a virtual key straight
// into the character.
constexpr std::array<uint8_t, 128> BuildVirtualKeys() {
  std::array<uint8_t, 128> t{};
  t[0x01] = 27;  // Escape
  // Codes 0x02 to 0x0A give '1' to '9'; '0' comes after 9 on the keyboard row, so it needs its own
  // entry.
  for (int i = 0; i < 9; ++i) t[0x02 + i] = static_cast<uint8_t>('1' + i);
  t[0x0B] = '0';
  t[0x0C] = 189;  // -
  t[0x0D] = 187;  // =
  t[0x0E] = 8;    // Backspace
  t[0x0F] = 9;    // Tab
  const char* rowQ = "QWERTYUIOP";
  for (int i = 0; i < 10; ++i) t[0x10 + i] = static_cast<uint8_t>(rowQ[i]);
  t[0x1A] = 219;  // [
  t[0x1B] = 221;  // ]
  t[0x1C] = 13;   // Enter
  t[0x1D] = 17;   // Control
  const char* rowA = "ASDFGHJKL";
  for (int i = 0; i < 9; ++i) t[0x1E + i] = static_cast<uint8_t>(rowA[i]);
  t[0x27] = 186;  // ;
  t[0x28] = 222;  // '
  t[0x29] = 192;  // `
  t[0x2A] = 16;   // Shift
  t[0x2B] = 220;  // backslash
  const char* rowZ = "ZXCVBNM";
  for (int i = 0; i < 7; ++i) t[0x2C + i] = static_cast<uint8_t>(rowZ[i]);
  t[0x33] = 188;  // ,
  t[0x34] = 190;  // .
  t[0x35] = 191;  // /
  t[0x36] = 16;   // right Shift
  t[0x37] = 106;  // numeric multiply
  t[0x38] = 18;   // Alt
  t[0x39] = 32;   // Space
  t[0x3A] = 20;   // Caps Lock
  // Codes 0x3B to 0x44 give 112 to 121; F11 and F12 lie apart at 0x57 and 0x58.
  for (int i = 0; i < 10; ++i) t[0x3B + i] = static_cast<uint8_t>(112 + i);  // F1-F10
  t[0x45] = 144;  // Num Lock
  t[0x46] = 145;  // Scroll Lock
  // The numeric pad's keys as the layout names them without Num Lock.
  t[0x47] = 36;   // Home / 7
  t[0x48] = 38;   // Up / 8
  t[0x49] = 33;   // Page Up / 9
  t[0x4A] = 109;  // numeric minus
  t[0x4B] = 37;   // Left / 4
  t[0x4C] = 12;   // Clear / 5
  t[0x4D] = 39;   // Right / 6
  t[0x4E] = 107;  // numeric plus
  t[0x4F] = 35;   // End / 1
  t[0x50] = 40;   // Down / 2
  t[0x51] = 34;   // Page Down / 3
  t[0x52] = 45;   // Insert / 0
  t[0x53] = 46;   // Delete / .
  t[0x56] = 226;  // the key beside left Shift
  t[0x57] = 122;  // F11
  t[0x58] = 123;  // F12
  return t;
}

constexpr auto kVirtualKeys = BuildVirtualKeys();

// Gives 0 for a key outside this list, so GetAscii can test and use the result in one step. Key
// 186 gives 59 (;) or, with Shift, 58 (:).
uint8_t OemCharacter(uint8_t vk, bool shift) {
  switch (vk) {
    case 186: return shift ? 58 : 59;
    case 187: return shift ? 43 : 61;
    case 188: return shift ? 60 : 44;
    case 189: return shift ? 95 : 45;
    case 190: return shift ? 62 : 46;
    case 191: return shift ? 63 : 47;
    case 192: return shift ? 126 : 96;
    case 219: return shift ? 123 : 91;
    case 220: return shift ? 124 : 92;
    case 221: return shift ? 125 : 93;
    case 222: return shift ? 34 : 39;
    default: return 0;
  }
}

// Works on the navigation virtual keys that the table gives the numeric pad: scan code 0x48
// becomes 38 and then '8'. 0 means the key has no digit.
uint8_t NumericPadDigit(uint8_t vk) {
  switch (vk) {
    case 45: return '0';
    case 35: return '1';
    case 40: return '2';
    case 34: return '3';
    case 37: return '4';
    case 12: return '5';
    case 39: return '6';
    case 36: return '7';
    case 38: return '8';
    case 33: return '9';
    case 46: return '.';
    default: return 0;
  }
}

// These codes lie beyond the 128-entry table, where GetVirtKey would give 0. Their values match
// none of the pad's virtual keys, so Num Lock makes no digits of them. Only 181 goes on to give a
// character, '/'.
bool KeepsScanCodeAsVirtualKey(uint32_t scanCode) {
  switch (scanCode) {
    case 181: case 199: case 200: case 201: case 203: case 205:
    case 207: case 208: case 209: case 210: case 211:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DeviceState::CheckKeyboard(uint32_t scanCode, const char* message) const {
  QV_ASSERT_MSG(mIsKeyboard, "%s", message);
  QV_ASSERT_MSG(scanCode < mNumDigitalButtons, "ButtonIndex is too large");
  // The conditions are tested again for the result, so callers can return 0 if execution goes on
  // past a failed assert.
  return mIsKeyboard && scanCode < mNumDigitalButtons;
}

uint8_t DeviceState::GetVirtKey(uint32_t scanCode) const {
  if (!CheckKeyboard(scanCode, "GetVirtKey called on a non-keyboard device")) return 0;
  // A keyboard state has 256 buttons but the table 128 entries, so codes 128 to 255 pass the check
  // and give 0.
  return scanCode < kVirtualKeys.size() ? kVirtualKeys[scanCode] : 0;
}

uint32_t DeviceState::GetKeyState() const {
  if (!CheckKeyboard(0, "GetKeyState called on a non-keyboard device")) return 0;
  // The bound is tested first so that a state with fewer buttons counts the key as up instead of
  // reporting a bad index.
  auto down = [&](uint32_t code) { return code < mNumDigitalButtons && GetButtonPressed(code); };
  uint32_t state = 0;
  if (down(42) || down(54)) state |= 1;
  if (down(29) || down(157)) state |= 2;
  if (down(56) || down(184)) state |= 4;
  return state;
}

uint8_t DeviceState::GetAscii(uint32_t scanCode) const {
  if (!CheckKeyboard(scanCode, "GetAscii called on a non-keyboard device")) return 0;
  uint8_t result = 0;
  uint8_t vk = 0;
  if (scanCode == 156) {
    // vk stays 0 on this path, so none of the later steps changes the 13.
    result = 13;
  } else if (KeepsScanCodeAsVirtualKey(scanCode)) {
    vk = static_cast<uint8_t>(scanCode);
  } else {
    vk = GetVirtKey(scanCode);
  }
  switch (vk) {
    case 8: case 9: case 13: case 27: case 32: result = vk; break;
    case 106: result = '*'; break;
    case 107: result = '+'; break;
    case 109: result = '-'; break;
    case 181: result = '/'; break;
    default: break;
  }
  if ((vk >= 65 && vk <= 90) || (vk >= 48 && vk <= 57)) result = vk;

  dinput::InputBackend* backend = dinput::GetInputBackend();
  // Caps Lock settles the case first and Shift then swaps it, so the two cancel out: with both on,
  // 65 (A) stays here and becomes 97 (a) below.
  if (!backend->IsCapsLockOn() && result >= 65 && result <= 90) result = static_cast<uint8_t>(result + 32);

  bool shift = (GetKeyState() & 1) != 0;
  static constexpr uint8_t kShiftedDigits[10] = {41, 33, 64, 35, 36, 37, 94, 38, 42, 40};
  if (shift) {
    if (vk >= 48 && vk <= 57) result = kShiftedDigits[vk - 48];
    else if (uint8_t c = OemCharacter(vk, true)) result = c;
    else if (result >= 65 && result <= 90) result = static_cast<uint8_t>(result + 32);
    else if (result >= 97 && result <= 122) result = static_cast<uint8_t>(result - 32);
  } else if (uint8_t c = OemCharacter(vk, false)) {
    result = c;
  }
  // Comes last and ignores Shift, so with Num Lock on a pad key gives its digit either way.
  if (backend->IsNumLockOn())
    if (uint8_t digit = NumericPadDigit(vk)) result = digit;
  return result;
}

}  // namespace qv::core::controller
