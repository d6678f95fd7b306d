// New runtime values for adaptor results and collection members. Each maker
// returns a value without a reference of the caller's: the runtime takes one
// when the value is stored or returned to the script.
#pragma once

#include <cstdint>

class KivValue;
class KivObject;
class KivArray;
class VyStringC;

// The runtime's shared true or false value.
KivValue* MakeBoolValue(bool value);
KivValue* MakeIntValue(int32_t value);
KivValue* MakeFloatValue(float value);
// A string value holding a copy of the text (null gives "").
KivValue* MakeStringValue(const char* text);
KivValue* MakeStringValue(const VyStringC& text);
KivValue* MakeEmptyStringValue();
// A new script object (member hash of 8) and a new empty array.
KivObject* MakeObjectValue();
KivArray* MakeArrayValue();

// Copies the text of a string value (string value or string object) into
// `utf8`: at most maxOut - 1 bytes, always terminated. Any other value, or
// the undefined value, gives "". Null arguments or a zero capacity are
// reported and write nothing more than they can.
void CopyKivValueStringToUTF8(const KivValue* kivValue, char* utf8, uint32_t maxOut);
