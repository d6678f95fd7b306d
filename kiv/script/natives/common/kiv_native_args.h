// How a native method reads its call: the arguments lie on the interpreter's
// operand stack, argument 0 on top, and the callback is given their count.
// Arguments are read as they are (the undefined value stays a value); a
// missing one is null. Results are new values or shared ones, never null.
#pragma once

#include <cstdint>

#include "kiv/script/string/vy_string.h"

class KivValue;

namespace KivNative {

// Argument `index` of a call with `count` arguments, or null past the end.
KivValue* Arg(int32_t count, int32_t index);
// Conversions of a present argument; `fallback` when missing.
int32_t ArgInteger(int32_t count, int32_t index, int32_t fallback);
float ArgFloat(int32_t count, int32_t index, float fallback);
// The argument's text; empty when missing.
VyStringC ArgText(int32_t count, int32_t index);

KivValue* Undefined();
KivValue* NewInteger(int32_t value);
KivValue* NewFloat(float value);
KivValue* NewBoolean(bool value);
KivValue* NewString(const char* text);
KivValue* NewString(const VyStringC& text);

}  // namespace KivNative
