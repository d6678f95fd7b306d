// Game parameter values: a field nobody set holds all bits set (-1 for
// integers, enumerations and pointers, 0xFF for flags, 0xFF as the first
// character of a fixed text). GameParam::Valid tells a set value.
#pragma once

#include <cstdint>

namespace Quib {

// Flags are bytes, so that the unset pattern 0xFF is a value they can hold.
using GameParamBool = uint8_t;

namespace GameParam {

inline constexpr uint32_t kUnsetInteger = 0xFFFFFFFFu;
inline constexpr int32_t kUnsetEnum = -1;
inline constexpr GameParamBool kUnsetBool = 0xFF;
inline constexpr unsigned char kUnsetTextByte = 0xFF;
inline const char* const kUnsetText = reinterpret_cast<const char*>(~uintptr_t(0));

inline bool Valid(uint32_t value) { return value != kUnsetInteger; }
inline bool Valid(int32_t value) { return value != kUnsetEnum; }
inline bool Valid(GameParamBool value) { return value != kUnsetBool; }
inline bool Valid(const char* text) { return text != kUnsetText; }
// A fixed text field.
inline bool ValidFixed(const char* text) { return static_cast<unsigned char>(text[0]) != kUnsetTextByte; }

}  // namespace GameParam
}  // namespace Quib
