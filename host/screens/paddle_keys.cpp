// The field screen's keys for the local paddle; see paddle_keys.h.
#include "host/screens/paddle_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/controller/device_info.h"
#include "engine/controller/device_state.h"
#include "engine/controller/manager.h"
#include "host/framework/app_clock.h"
#include "host/game/field.h"
#include "host/game/network_field.h"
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

// Whether the field moves its objects by their speeds itself: a local field
// and a networked match's host do; a networked client shows its host's
// state and moves nothing.
bool StepsItsObjects(Field* field) {
  return field->GetFieldType() != Field::kTypeNetworked || static_cast<NetworkField*>(field)->IsHost();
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
  LocalPlayer* local = field != nullptr ? FirstLocalPlayer(field) : nullptr;
  auto* paddle = local != nullptr ? static_cast<Paddle*>(local->GetPaddle()) : nullptr;
  if (paddle == nullptr) return;
  if (field->GetState() != Field::kRunning) {
    local->SetPaddleVelocity(0, 0);
    return;
  }
  // The paddle stays inside the walls: a step may have taken it a little
  // past them, and at a wall it moves no further that way.
  const bool alongY = paddle->GetOrientation() == 1;
  const float half = (alongY ? paddle->GetHeight() : paddle->GetWidth()) / 2.0f;
  const float reach = (alongY ? kReachY : kReachX) - half;
  Vec4 at = paddle->GetPosition();
  float& along = alongY ? at.y : at.x;
  if (std::fabs(along) > reach) {
    along = std::clamp(along, -reach, reach);
    local->SetPaddlePosition(at.x, at.y);
  }
  int direction = alongY ? (keys.up ? 1 : 0) - (keys.down ? 1 : 0) : (keys.right ? 1 : 0) - (keys.left ? 1 : 0);
  if (direction * along >= reach) direction = 0;
  // The held key's speed: the player keeps its axis and the paddle's top
  // speed.
  const float speed = static_cast<float>(direction) * paddle->GetMaxSpeed();
  local->SetPaddleVelocity(speed, speed);
  if (StepsItsObjects(field)) return;
  // A networked client steps no motion: the paddle goes where its speed
  // takes it in the frame's time, and the host learns it from the client.
  const uint32_t elapsed = std::min(elapsedMs, kLongestFrameMs);
  const float moved = std::clamp(along + (alongY ? paddle->GetVelocity().y : paddle->GetVelocity().x) *
                                             static_cast<float>(elapsed) / 1000.0f,
                                 -reach, reach);
  along = moved;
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
