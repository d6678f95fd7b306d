// The skeleton's window procedure and the window setters.
#include <cstring>

#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_state.h"

namespace sk {
namespace {

constexpr int32_t kDeactivatedTimerId = 1;
constexpr uint32_t kDeactivatedTimerPeriodMs = 20;
constexpr size_t kDropPathSize = 260;

void RememberMouse(const platform::WindowMessage& m) {
  detail::SkeletonState& s = detail::State();
  // Window messages carry the position as two signed 16-bit halves.
  s.mouseX = static_cast<int16_t>(m.x);
  s.mouseY = static_cast<int16_t>(m.y);
}

// A dropped path is worth an event only when it looks absolute: it names a
// drive or has at least three backslashes.
bool IsDroppedPathWanted(const char* path) {
  if (std::strchr(path, ':')) return true;
  int backslashes = 0;
  for (const char* p = path; *p && backslashes < 3; ++p)
    if (*p == '\\') ++backslashes;
  return backslashes >= 3;
}

void OnDropFiles(const platform::WindowMessage& m) {
  if (!m.drop) return;
  char path[kDropPathSize];
  for (uint32_t i = m.drop->GetCount(); i-- > 0;) {
    m.drop->GetPath(i, path, sizeof path);
    if (IsDroppedPathWanted(path)) SKDispatchEvent(SKEVENT_FILEDROPPED, path);
  }
}

void OnSize(const platform::WindowMessage& m) {
  if (!SKGetAppInfo()->running || m.width <= 0 || m.height <= 0) return;
  detail::SkeletonState& s = detail::State();
  if (s.resizeCallback) s.resizeCallback(m.window, m.width, m.height);
  if (SKGetAppHooks().resized) SKGetAppHooks().resized(m.window, m.width, m.height);
}

void OnActivate(const platform::WindowMessage& m) {
  detail::SkeletonState& s = detail::State();
  bool activated = m.value != 0;
  if (activated) platform::KillWindowTimer(m.window, kDeactivatedTimerId);
  else platform::SetWindowTimer(m.window, kDeactivatedTimerId, kDeactivatedTimerPeriodMs);
  s.active = activated ? 1 : 0;
  intptr_t flag = activated ? 1 : 0;
  SKDispatchEvent(SKEVENT_ACTIVATE, reinterpret_cast<void*>(flag));
}

}  // namespace

intptr_t SKWindowProc(const platform::WindowMessage& m) {
  detail::SkeletonState& s = detail::State();
  using T = platform::WindowMessageType;
  switch (m.type) {
    case T::kCreate: platform::SetAcceptDroppedFiles(m.window, true); return 0;
    case T::kClose:
    case T::kDestroy:
      platform::ReleaseCursorClip();
      platform::PostQuitMessage();
      return 0;
    case T::kMove: s.windowMoved = true; return 0;
    case T::kSize: OnSize(m); return 0;
    case T::kActivate: OnActivate(m); return 0;
    case T::kSizing: {
      int32_t x = 0, y = 0;
      platform::GetWindowPosition(m.window, &x, &y);
      platform::SetWindowPlacement(m.window, x, y, m.width, m.height);
      return 0;
    }
    case T::kDropFiles: OnDropFiles(m); return 0;
    case T::kLeftButtonDown:
    case T::kRightButtonDown:
      RememberMouse(m);
      if (s.active) s.windowMoved = false;
      return 0;
    case T::kMiddleButtonDown:
    case T::kMouseMove: RememberMouse(m); return 0;
    case T::kTimer: return 0;
    default: return platform::DefaultWindowProc(m);
  }
}

int32_t SKSetWindowTitle(const char* title) {
  platform::WindowHandle w = SKGetAppInfo()->window;
  if (!w) return 0;
  platform::SetWindowTitle(w, title);
  return 1;
}

int32_t SKSetWindowPosition(int32_t x, int32_t y, int32_t width, int32_t height) {
  platform::WindowHandle w = SKGetAppInfo()->window;
  if (!w) return 0;
  platform::SetWindowPlacement(w, x, y, width, height);
  return 1;
}

int32_t SKInstallWindowProc() {
  return platform::SetClassWindowProc(SKGetAppInfo()->window, SKWindowProc) ? 1 : 0;
}

}  // namespace sk
