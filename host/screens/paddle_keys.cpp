// The field screen's keys for the local paddle; see paddle_keys.h.
#include "host/screens/paddle_keys.h"

#include <algorithm>
#include <cstdint>

#include "engine/controller/device_info.h"
#include "engine/controller/device_state.h"
#include "engine/controller/manager.h"
#include "host/framework/app_clock.h"
#include "host/game/field.h"
#include "host/game/player.h"
#include "host/game/voro_object.h"

namespace Voro {
namespace {

// The keyboard's buttons are its scan codes.
constexpr uint32_t kScanUp = 200;
constexpr uint32_t kScanLeft = 203;
constexpr uint32_t kScanRight = 205;
constexpr uint32_t kScanDown = 208;
// The playing area's half extents, where the walls stand.
constexpr float kReachX = 1000.0f;
constexpr float kReachY = 950.0f;
// A frame longer than this (a stall) moves the paddle no further.
constexpr uint32_t kLongestFrameMs = 100;

LocalPlayer* FirstLocalPlayer(Field* field) {
  for (uint32_t channel = 0; channel < Field::MAX_CHANNELS; ++channel)
    if (LocalPlayer* local = field->GetLocalPlayer(channel)) return local;
  return nullptr;
}

// `at` moved by `direction` (-1, 0 or 1) for the time at `speed`, its
// paddle kept `half` inside the reach.
float Moved(float at, int direction, float speed, uint32_t elapsedMs, float half, float reach) {
  const float to = at + static_cast<float>(direction) * speed * static_cast<float>(elapsedMs) / 1000.0f;
  return std::clamp(to, half - reach, reach - half);
}

}  // namespace

HeldArrows ReadHeldArrows() {
  HeldArrows keys;
  qv::core::controller::Manager* controllers = qv::core::controller::Manager::GetInstance();
  if (controllers == nullptr) return keys;
  for (uint32_t device = 0; device < controllers->GetNumDevices(); ++device) {
    const qv::core::controller::DeviceInfo* info = controllers->GetDeviceInfo(device);
    const qv::core::controller::DeviceState* state = controllers->GetDeviceState(device);
    if (info == nullptr || state == nullptr || !state->IsValid() || info->GetType() != qv::core::controller::KEYBOARD ||
        state->GetNumButtons() <= kScanDown)
      continue;
    keys.up = state->GetButtonPressed(kScanUp);
    keys.down = state->GetButtonPressed(kScanDown);
    keys.left = state->GetButtonPressed(kScanLeft);
    keys.right = state->GetButtonPressed(kScanRight);
    break;
  }
  return keys;
}

void MovePaddleByArrows(Field* field, const HeldArrows& keys, uint32_t elapsedMs) {
  if (field == nullptr || field->GetState() != Field::kRunning) return;
  LocalPlayer* local = FirstLocalPlayer(field);
  auto* paddle = local != nullptr ? static_cast<Paddle*>(local->GetPaddle()) : nullptr;
  if (paddle == nullptr) return;
  const uint32_t elapsed = std::min(elapsedMs, kLongestFrameMs);
  Vec4 at = paddle->GetPosition();
  if (paddle->GetOrientation() == 1) {
    const int direction = (keys.up ? 1 : 0) - (keys.down ? 1 : 0);
    if (direction == 0) return;
    at.y = Moved(at.y, direction, paddle->GetMaxSpeed(), elapsed, paddle->GetHeight() / 2.0f, kReachY);
  } else {
    const int direction = (keys.right ? 1 : 0) - (keys.left ? 1 : 0);
    if (direction == 0) return;
    at.x = Moved(at.x, direction, paddle->GetMaxSpeed(), elapsed, paddle->GetWidth() / 2.0f, kReachX);
  }
  local->SetPaddlePosition(at.x, at.y);
}

PaddleKeys::PaddleKeys(Field* field) : m_pField(field), m_LastMs(GetAppMilliseconds()) {}

void PaddleKeys::Process() {
  const uint64_t now = GetAppMilliseconds();
  const uint64_t elapsed = now - m_LastMs;
  m_LastMs = now;
  // MovePaddleByArrows caps a stall itself; this only keeps the count in range.
  MovePaddleByArrows(m_pField, ReadHeldArrows(), static_cast<uint32_t>(std::min<uint64_t>(elapsed, UINT32_MAX)));
}

}  // namespace Voro
