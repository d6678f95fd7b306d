/*
 * Builds SDL events by hand and puts them in SDL's queue, where they pass the same event watches
 * as real input. A click or key tap is queued as a separate press and release, in that order,
 * since the back end counts each as one change. SDL copies an event as it is pushed, so each one
 * can live on the stack.
 */
#include "platform/input/pushed_input.h"

#include <SDL.h>

#include <cstring>

namespace dinput {
namespace {

void PushButton(uint32_t window, int32_t x, int32_t y, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = window;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

void PushKey(uint32_t window, SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = window;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  // The symbol follows the current keyboard layout, while the back end reads only the scancode.
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  SDL_PushEvent(&event);
}

}  // namespace

void PushFocus(uint32_t window) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window;
  event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&event);
}

void PushClick(uint32_t window, int32_t x, int32_t y) {
  // The motion goes first, so that whoever follows the pointer by events has it at the point when
  // the press arrives.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = window;
  motion.motion.x = x;
  motion.motion.y = y;
  SDL_PushEvent(&motion);
  PushButton(window, x, y, true);
  PushButton(window, x, y, false);
}

bool IsKeyName(const char* name) { return SDL_GetScancodeFromName(name) != SDL_SCANCODE_UNKNOWN; }

bool PushKeyTap(uint32_t window, const char* name) {
  const SDL_Scancode scancode = SDL_GetScancodeFromName(name);
  if (scancode == SDL_SCANCODE_UNKNOWN) return false;
  PushKey(window, scancode, true);
  PushKey(window, scancode, false);
  return true;
}

void PushText(uint32_t window, const char* text) {
  // One event a character: the game takes one typed key a frame.
  for (const char* at = text; *at != '\0';) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character: C3 A9 gives length 2. The terminating
    // zero is not of that form, so the scan stops at the end of the text.
    size_t length = 1;
    while ((static_cast<unsigned char>(at[length]) & 0xC0) == 0x80) ++length;
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window;
    // The event starts zeroed and the copy is shorter than the buffer, so the text stays
    // terminated.
    if (length < sizeof event.text.text) std::memcpy(event.text.text, at, length);
    SDL_PushEvent(&event);
    at += length;
  }
}

}  // namespace dinput
