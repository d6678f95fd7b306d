// The value tests of the value opcodes: the not-a-number test and the
// equality rules, shared by the handlers and their tests.
#pragma once

class KivValue;

namespace KivValueTests {
// True when the value reads as a number (script-version rules included).
bool IsNumber(const KivValue* value);
bool IsNumberText(const char* text, int length);
bool Equals2(KivValue* a, KivValue* b);
bool StrictEquals(KivValue* a, KivValue* b);
// The text TypeOf gives.
const char* TypeName(KivValue* value);
}  // namespace KivValueTests
