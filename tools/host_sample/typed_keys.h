// The keys a person types into the game's window, handed to the library one
// a frame as a game does (IZarn::GetPendingKey): each character of SDL's
// text input, the backspace as 8, the tab as 9 and Return as 13. The screens' text
// fields take them.
#pragma once

// The next typed key, 0 when none waits. The first call starts listening.
int TakeTypedKey();
