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

}  // namespace

void EnsureBackend() {
  if (gBackend != Backend::kNone) return;
  const char* choice = std::getenv("ZQ_WINDOW_BACKEND");
  if (choice && std::strcmp(choice, "headless") == 0) {
    gBackend = Backend::kHeadless;
    return;
  }
  gBackend = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? Backend::kSdl : Backend::kHeadless;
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
  if (gBackend == Backend::kSdl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  gBackend = Backend::kNone;
}

}  // namespace platform
