/*
 * Moves the field's objects and keeps their speeds within their limits. Step advances position and
 * velocity, then calls the kind's Update; a ball uses that to set the acceleration which the
 * following Step applies. Velocity is written only through SetVelocity, so the speed limit holds
 * after each change.
 */
#include "host/game/voro_object.h"

#include <cmath>

#include "engine/core/debug/assert.h"
#include "host/framework/voro_memory.h"

namespace Voro {
namespace {

constexpr float kBallMaxSpeeds[Ball::SPEED_NUMOPTIONS] = {500.0f, 1200.0f, 2000.0f};
constexpr float kBallSize = 40.0f;
constexpr float kBallNudge = 30.0f;
constexpr float kBallNudgeBelow = 100.0f;
constexpr float kBallAcceleration = 200.0f;

}  // namespace

void* VoroObject::operator new(size_t size) {
  void* memory = Memory::GetInstance().AllocateAligned(size, 16, 0, __FILE__, __LINE__, 0);
  if (memory == nullptr && size != 0) {
    QV_TRACE("VORO", "VoroObject::operator new OUT OF MEMORY trying to allocate %d bytes", static_cast<int>(size));
    QV_ASSERT_MSG((memory != NULL) || (size == 0), "VoroObject::operator new OUT OF MEMORY");
  }
  return memory;
}

void VoroObject::operator delete(void* memory) {
  if (memory != nullptr) Memory::GetInstance().Deallocate(memory);
}

VoroObject::VoroObject(uint32_t tag, uint32_t colour, float width, float height, bool freeMoving, float maxSpeed)
    : m_Tag(tag), m_Colour(colour), m_Width(width), m_Height(height), m_bFree(freeMoving), m_MaxSpeed(maxSpeed) {}

void VoroObject::SetPosition(const Vec4& position) {
  m_Position = position;
  m_bMoved = true;
}

void VoroObject::SetVelocity(const Vec4& velocity) {
  // With a limit of 1200, (900, 1200) has length 1500 and becomes (720, 960).
  m_Velocity = velocity.Length() > m_MaxSpeed ? velocity.Normalized() * m_MaxSpeed : velocity;
}

void VoroObject::Step(uint32_t elapsedMs) {
  const float t = static_cast<float>(elapsedMs) / 1000.0f;
  // The position uses the velocity from before this step's acceleration: 1200 units per second
  // over 16 ms moves 19.2 units.
  SetPosition(m_Position + m_Velocity * t);
  SetVelocity(m_Velocity + m_Acceleration * t);
  Update(elapsedMs);
  // This comes after Update so that any z it adds is removed too.
  if (!m_bFree) {
    Vec4 position = m_Position;
    position.z = 0;
    SetPosition(position);
    Vec4 velocity = m_Velocity;
    velocity.z = 0;
    SetVelocity(velocity);
  }
}

Ball::Ball(uint32_t speedOption)
    : VoroObject(kTagBall, 0xFFFF00, kBallSize, kBallSize, false,
                 kBallMaxSpeeds[speedOption < SPEED_NUMOPTIONS ? speedOption : SPEED_MEDIUM]) {
  QV_ASSERT_MSG(speedOption < SPEED_NUMOPTIONS, "Invalid ball speed option.");
}

void Ball::Update(uint32_t) {
  // A ball that runs nearly along an axis is pushed off it.
  Vec4 nudged = GetVelocity();
  // A zero component counts as positive, so a resting ball sets off along the (30, 30) diagonal.
  // Below the top speed the nudge only steers the acceleration; at the top speed it turns the
  // velocity at once.
  if (std::fabs(nudged.x) < kBallNudgeBelow) nudged.x += nudged.x < 0 ? -kBallNudge : kBallNudge;
  if (std::fabs(nudged.y) < kBallNudgeBelow) nudged.y += nudged.y < 0 ? -kBallNudge : kBallNudge;
  const float length = nudged.Length();
  const Vec4 direction = nudged.Normalized();
  if (length < GetMaxSpeed()) {
    SetAcceleration(direction * kBallAcceleration);
  } else {
    SetAcceleration(Vec4());
    SetVelocity(direction * GetMaxSpeed());
  }
}

// Pass only 0 or 1: another value gets the wide shape here, but LocalPlayer would move it along y.
Paddle::Paddle(uint32_t orientation)
    : VoroObject(kTagPaddle, 0x000000, orientation == 1 ? 60.0f : 200.0f, orientation == 1 ? 200.0f : 60.0f, false,
                 750.0f),
      m_Orientation(orientation) {}

Wall::Wall() : VoroObject(kTagWall, 0x777777, 3000.0f, 3000.0f, true, 50.0f) {}

}  // namespace Voro
