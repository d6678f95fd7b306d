// Keyboard scan code -> application key code. Printable keys give the
// unshifted character of a United Kingdom layout; special keys have codes
// from 128 up; 255 is no key.
#include <array>

#include "engine/skeleton/skeleton.h"

namespace sk {
namespace {

constexpr uint8_t kNone = 255;

constexpr std::array<uint8_t, 256> BuildKeyCodes() {
  std::array<uint8_t, 256> t{};
  for (auto& c : t) c = kNone;
  const char* digits = "1234567890";
  for (int i = 0; i < 10; ++i) t[0x02 + i] = static_cast<uint8_t>(digits[i]);
  t[0x0C] = '-';
  t[0x0D] = '=';
  const char* rowQ = "qwertyuiop[]";
  for (int i = 0; i < 12; ++i) t[0x10 + i] = static_cast<uint8_t>(rowQ[i]);
  const char* rowA = "asdfghjkl;'`";
  for (int i = 0; i < 12; ++i) t[0x1E + i] = static_cast<uint8_t>(rowA[i]);
  t[0x2B] = '#';
  const char* rowZ = "zxcvbnm,./";
  for (int i = 0; i < 10; ++i) t[0x2C + i] = static_cast<uint8_t>(rowZ[i]);
  t[0x56] = '\\';
  t[0x39] = ' ';

  t[0x01] = 128;                                               // Escape
  for (int i = 0; i < 10; ++i) t[0x3B + i] = static_cast<uint8_t>(129 + i);  // F1-F10
  t[0x57] = 139;  // F11
  t[0x58] = 140;  // F12
  t[0xD2] = 141;  // Insert
  t[0xD3] = 142;  // Delete
  t[0xC7] = 143;  // Home
  t[0xCF] = 144;  // End
  t[0xC9] = 145;  // Page Up
  t[0xD1] = 146;  // Page Down
  t[0xC8] = 147;  // cursor up
  t[0xD0] = 148;  // cursor down
  t[0xCB] = 149;  // cursor left
  t[0xCD] = 150;  // cursor right
  t[0x52] = 151;  // numeric 0
  t[0x53] = 152;  // numeric decimal point
  t[0x4F] = 154;  // numeric 1
  t[0x50] = 158;  // numeric 2
  t[0x51] = 156;  // numeric 3
  t[0x4B] = 159;  // numeric 4
  t[0x4C] = 167;  // numeric 5
  t[0x4D] = 160;  // numeric 6
  t[0x47] = 143;  // numeric 7 shares Home's code
  t[0x48] = 157;  // numeric 8
  t[0x49] = 155;  // numeric 9
  t[0x45] = 161;  // Num Lock
  t[0xC5] = 161;  // Pause
  t[0xB5] = 162;  // numeric divide
  t[0x37] = 163;  // numeric multiply
  t[0x4A] = 164;  // numeric minus
  t[0x4E] = 165;  // numeric plus
  t[0x9C] = 166;  // numeric Enter
  t[0x0E] = 168;  // Backspace
  t[0x0F] = 169;  // Tab
  t[0x3A] = 170;  // Caps Lock
  t[0x1C] = 171;  // Enter
  t[0x2A] = 172;  // left Shift
  t[0x36] = 173;  // right Shift
  t[0x1D] = 174;  // left Control
  t[0x9D] = 175;  // right Control
  t[0x38] = 176;  // left Alt
  t[0xB8] = 177;  // right Alt
  return t;
}

constexpr std::array<uint8_t, 256> kKeyCodes = BuildKeyCodes();

}  // namespace

uint8_t SKGetKeyCode(uint32_t scanCode) { return scanCode < kKeyCodes.size() ? kKeyCodes[scanCode] : kNone; }

}  // namespace sk
