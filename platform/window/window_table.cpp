// Window and class records and back-end selection.
#include "platform/window/window_table.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace platform::window_detail {
namespace {

enum class Backend { kNone, kHeadless, kSdl };
Backend gBackend = Backend::kNone;
std::vector<WindowRecord> gWindows;
std::vector<ClassRecord> gClasses;

// The cursor moves when SDL hears of it, not when its message is taken from
// the queue (one a frame): a button polled this frame then goes with the
// position it was pressed at. SDL calls watches on the thread that sends
// the event, the game's thread, which owns the records.
int WatchCursor(void*, SDL_Event* event) {
  WindowRecord* w = nullptr;
  int32_t x = 0, y = 0;
  if (event->type == SDL_MOUSEMOTION) {
    w = FindWindow(event->motion.windowID);
    x = event->motion.x;
    y = event->motion.y;
  } else if (event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP) {
    w = FindWindow(event->button.windowID);
    x = event->button.x;
    y = event->button.y;
  }
  if (w != nullptr) {
    w->cursorX = x;
    w->cursorY = y;
  }
  return 1;
}

}  // namespace

void EnsureBackend() {
  if (gBackend != Backend::kNone) return;
  const char* choice = std::getenv("ZQ_WINDOW_BACKEND");
  if (choice && std::strcmp(choice, "headless") == 0) {
    gBackend = Backend::kHeadless;
    return;
  }
  gBackend = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? Backend::kSdl : Backend::kHeadless;
  if (gBackend == Backend::kSdl) SDL_AddEventWatch(WatchCursor, nullptr);
}

bool VideoUp() { return gBackend == Backend::kSdl; }

ClassRecord* FindClass(const std::string& name) {
  for (ClassRecord& c : gClasses)
    if (c.name == name) return &c;
  return nullptr;
}

WindowRecord* FindWindow(WindowHandle handle) {
  if (handle == 0) return nullptr;
  for (WindowRecord& w : gWindows)
    if (w.handle == handle) return &w;
  return nullptr;
}

std::vector<WindowRecord>& Windows() { return gWindows; }
std::vector<ClassRecord>& Classes() { return gClasses; }

}  // namespace platform::window_detail

namespace platform {

bool HasVideo() {
  window_detail::EnsureBackend();
  return window_detail::VideoUp();
}

void ShutdownWindowing() {
  using namespace window_detail;
  for (WindowRecord& w : gWindows)
    if (w.sdl && !w.adopted) SDL_DestroyWindow(w.sdl);
  gWindows.clear();
  gClasses.clear();
  ClearQueue();
  if (gBackend == Backend::kSdl) {
    SDL_DelEventWatch(WatchCursor, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  gBackend = Backend::kNone;
}

}  // namespace platform
