// Input a program hands to a window as if a person gave it: SDL events put
// in the queue that the window layer and the input back end read, so the
// library takes them as it takes a person's (the automation's click, key
// and type steps).
#pragma once

#include <cstdint>

namespace dinput {

// The window gains the input focus.
void PushFocus(uint32_t window);
// The mouse moves to the window point and its left button is pressed and
// released: a click quicker than a frame, which the input back end keeps.
void PushClick(uint32_t window, int32_t x, int32_t y);
// A key, by SDL's name ("Return", "Up", "A"), pressed and released in the
// same way; false when SDL knows no key of that name.
bool PushKeyTap(uint32_t window, const char* name);
// Whether SDL knows a key of that name.
bool IsKeyName(const char* name);
// Typed text (UTF-8), as the keyboard's text input gives it.
void PushText(uint32_t window, const char* text);

}  // namespace dinput
