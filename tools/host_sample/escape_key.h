// The game's own use of Escape while a match runs. The library takes no
// exit request then (the game owns its match); the host, as a game does
// with its keys during its match, takes an Escape press as the player
// leaving the match, and the press that did so as no request to close the
// window for as long as it is held (the library asks to exit on every
// frame while Escape is down, and the match is over a frame later).
// Presses are watched as SDL queues them, so a tap quicker than a frame
// counts; key repeats do not.
#pragma once

// Starts watching the keyboard's Escape (after SDL's video is up).
void WatchEscape();
void StopWatchingEscape();
// Whether Escape was pressed since the last call.
bool TakeEscapePress();
// The press just taken leaves the match: exit requests are not the
// player's until Escape is released.
void EscapeLeftTheMatch();
bool EscapeThatLeftTheMatchHeld();
