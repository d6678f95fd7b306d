/*
 * Reads a window's current title from SDL and writes it back with the account appended, so a
 * second call would append the name again.
 */
#include "tools/host_sample/window_title.h"

#include <SDL.h>

#include <cstdio>
#include <string>

void NameWindow(uint32_t window, const SampleConfig& config) {
  SDL_Window* target = window != 0 ? SDL_GetWindowFromID(window) : nullptr;
  if (target == nullptr) return;
  const std::string title = std::string(SDL_GetWindowTitle(target)) + " - " + config.userName;
  SDL_SetWindowTitle(target, title.c_str());
  std::printf("host: the window's title reads \"%s\"\n", SDL_GetWindowTitle(target));
}
