#include "tools/host_sample/escape_key.h"

#include <SDL.h>

namespace {

// Set by the watch, on the game's thread (SDL calls a watch where an event
// is queued: the library's pump, or the host's scripted input).
bool gPressed = false;
bool gHeld = false;          // down and not yet released
bool gLeavingHeld = false;  // the press that left the match, still down

int OnEvent(void*, SDL_Event* event) {
  if (event->type != SDL_KEYDOWN && event->type != SDL_KEYUP) return 1;
  if (event->key.keysym.scancode != SDL_SCANCODE_ESCAPE) return 1;
  if (event->type == SDL_KEYDOWN) {
    if (event->key.repeat == 0 && !gHeld) gPressed = true;
    gHeld = true;
  } else {
    gHeld = false;
    gLeavingHeld = false;
  }
  return 1;
}

}  // namespace

void WatchEscape() {
  gPressed = gHeld = gLeavingHeld = false;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_AddEventWatch(OnEvent, nullptr);
}

void StopWatchingEscape() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_DelEventWatch(OnEvent, nullptr);
}

bool TakeEscapePress() {
  const bool pressed = gPressed;
  gPressed = false;
  return pressed;
}

void EscapeLeftTheMatch() { gLeavingHeld = gHeld; }

bool EscapeThatLeftTheMatchHeld() { return gLeavingHeld; }
