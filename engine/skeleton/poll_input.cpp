// Polling the controllers into application events: keyboard keys, mouse
// buttons, movement and wheel. The first poll after start only primes the
// mouse, so stale movement raises nothing. Devices are read once a frame:
// a change that came between two reads shows at the next read only, so an
// application whose input layer already read them raises the events of
// those states (SKRaiseInputEvents) rather than reading them again.
#include <cstring>

#include "engine/controller/manager.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_state.h"

namespace sk {
namespace {

using qv::core::controller::DeviceState;

constexpr uint32_t kEscapeScanCode = 1;

void PollKeyboard(detail::SkeletonState& s, const DeviceState& state) {
  uint8_t now[detail::kKeyboardButtons] = {};
  uint32_t count = state.GetNumButtons() < detail::kKeyboardButtons ? state.GetNumButtons() : detail::kKeyboardButtons;
  for (uint32_t i = 0; i < count; ++i) now[i] = state.GetButtonPressed(i) ? 1 : 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (now[i] == s.previousKeys[i]) continue;
    SKKeyRecord key{static_cast<int32_t>(i), SKGetKeyCode(i)};
    SKDispatchEvent(now[i] ? SKEVENT_KEYDOWN : SKEVENT_KEYUP, &key);
  }
  std::memcpy(s.previousKeys, now, sizeof now);
  // Escape asks to quit on every poll while it is held.
  if (now[kEscapeScanCode] && SKGetAppHooks().quitRequest) SKGetAppHooks().quitRequest();
}

void PollMouse(detail::SkeletonState& s, const DeviceState& state) {
  if (s.windowMoved) return;
  SKMouseRecord mouse = {};
  mouse.position[0] = s.mouseX;
  mouse.position[1] = s.mouseY;
  uint8_t buttons[detail::kMouseButtons] = {};
  for (uint32_t i = 0; i < detail::kMouseButtons && i < state.GetNumButtons(); ++i)
    buttons[i] = state.GetButtonPressed(i) ? 1 : 0;
  int32_t axes[3] = {};
  for (uint32_t i = 0; i < 3 && i < state.GetNumAxis(); ++i) axes[i] = state.GetAxisValue(i);
  if (!s.firstMousePollDone) {
    s.firstMousePollDone = true;
    std::memcpy(s.previousMouseButtons, buttons, sizeof buttons);
    return;
  }
  bool changed = std::memcmp(buttons, s.previousMouseButtons, sizeof buttons) != 0;
  static constexpr int32_t kDown[3] = {SKEVENT_LEFTBUTTONDOWN, SKEVENT_RIGHTBUTTONDOWN, SKEVENT_MIDDLEBUTTONDOWN};
  static constexpr int32_t kUp[3] = {SKEVENT_LEFTBUTTONUP, SKEVENT_RIGHTBUTTONUP, SKEVENT_MIDDLEBUTTONUP};
  if (changed)
    for (int b = 0; b < 3; ++b)
      if (buttons[b]) SKDispatchEvent(kDown[b], &mouse);
  if (s.active != s.previousActive) {
    SKDispatchEvent(SKEVENT_MOUSEMOVE, &mouse);
  } else if (axes[0] || axes[1]) {
    mouse.delta[0] = static_cast<float>(axes[0]);
    mouse.delta[1] = static_cast<float>(axes[1]);
    SKDispatchEvent(SKEVENT_MOUSEMOVE, &mouse);
  }
  if (axes[2]) {
    bool up = axes[2] > 0;
    SKDispatchEvent(SKEVENT_MOUSEWHEEL, &up);
  }
  if (changed)
    for (int b = 0; b < 3; ++b)
      if (s.previousMouseButtons[b] && !buttons[b]) SKDispatchEvent(kUp[b], &mouse);
  std::memcpy(s.previousMouseButtons, buttons, sizeof buttons);
}

// `update`: read the devices first; else the states the frame's input
// layer read stand.
int32_t PollInput(bool update) {
  detail::SkeletonState& s = detail::State();
  if (!s.previousActiveTaken) {
    s.previousActive = s.active;
    s.previousActiveTaken = true;
  }
  if (!s.active) {
    s.previousActive = 0;
    return 0;
  }
  qv::core::controller::Manager* manager = qv::core::controller::Manager::GetInstance();
  if (!manager) return 0;
  if (update) manager->Update();
  uint32_t devices = manager->GetNumDevices();
  for (uint32_t d = 0; d < devices; ++d) {
    const DeviceState* state = manager->GetDeviceState(d);
    const qv::core::controller::DeviceInfo* info = manager->GetDeviceInfo(d);
    if (!state || !info || !state->IsValid()) continue;
    if (info->GetType() == qv::core::controller::KEYBOARD) PollKeyboard(s, *state);
    else if (info->GetType() == qv::core::controller::MOUSE) PollMouse(s, *state);
  }
  s.previousActive = s.active;
  return static_cast<int32_t>(devices);
}

}  // namespace

int32_t SKPollInput() { return PollInput(true); }

int32_t SKRaiseInputEvents() { return PollInput(false); }

}  // namespace sk
