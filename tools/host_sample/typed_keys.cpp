#include "tools/host_sample/typed_keys.h"

#include <SDL.h>

#include <deque>
#include <mutex>

namespace {

std::mutex gLock;
std::deque<int> gKeys;
bool gListening = false;
// The library's UI takes the keys of several frames at once and drops a
// word equal to the one before it: a key typed twice in a row waits a few
// frames after the first.
constexpr int kRepeatGapFrames = 8;
int gLastKey = 0;
int gSinceLast = 0;

// Characters come as UTF-8; a key code is one character's code point.
void AddText(const char* text) {
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  while (*at != 0) {
    int length = *at < 0x80 ? 1 : *at < 0xE0 ? 2 : *at < 0xF0 ? 3 : 4;
    int code = length == 1 ? *at : *at & (0x7F >> length);
    int taken = 1;
    for (; taken < length && (at[taken] & 0xC0) == 0x80; ++taken) code = code << 6 | (at[taken] & 0x3F);
    if (taken == length) gKeys.push_back(code);
    at += taken;
  }
}

int Watch(void*, SDL_Event* event) {
  std::lock_guard<std::mutex> hold(gLock);
  if (event->type == SDL_TEXTINPUT) AddText(event->text.text);
  if (event->type == SDL_KEYDOWN && event->key.keysym.scancode == SDL_SCANCODE_BACKSPACE) gKeys.push_back(8);
  if (event->type == SDL_KEYDOWN && event->key.keysym.scancode == SDL_SCANCODE_TAB) gKeys.push_back(9);
  // Return as the character it types too: where a field takes the letters,
  // the movie reads select from it (the pad's select is also the letter A).
  if (event->type == SDL_KEYDOWN && (event->key.keysym.scancode == SDL_SCANCODE_RETURN ||
                                     event->key.keysym.scancode == SDL_SCANCODE_KP_ENTER))
    gKeys.push_back(13);
  return 1;
}

}  // namespace

int TakeTypedKey() {
  if (!gListening) {
    gListening = true;
    SDL_AddEventWatch(Watch, nullptr);
  }
  std::lock_guard<std::mutex> hold(gLock);
  ++gSinceLast;
  if (gKeys.empty() || (gKeys.front() == gLastKey && gSinceLast < kRepeatGapFrames)) return 0;
  gLastKey = gKeys.front();
  gSinceLast = 0;
  gKeys.pop_front();
  return gLastKey;
}
