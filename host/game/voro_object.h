// The things on the sample game's field: the ball, the paddles and the walls.
// Positions are centres in field units; velocities are units per second.
// Objects live in the application's host heap, 16-byte aligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/game/vec4.h"

namespace Voro {

// A four-character code with the first letter in the top byte.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

inline constexpr uint32_t kTagBall = FourCC("ball");
inline constexpr uint32_t kTagPaddle = FourCC("padl");
inline constexpr uint32_t kTagWall = FourCC("wall");

class VoroObject {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* memory);

  VoroObject(uint32_t tag, uint32_t colour, float width, float height, bool freeMoving, float maxSpeed);
  virtual ~VoroObject() = default;
  // The kind's own step after the motion; nothing in the base.
  virtual void Update(uint32_t elapsedMs) {}

  const Vec4& GetPosition() const { return m_Position; }
  const Vec4& GetVelocity() const { return m_Velocity; }
  const Vec4& GetAcceleration() const { return m_Acceleration; }
  uint32_t GetTag() const { return m_Tag; }
  uint32_t GetColour() const { return m_Colour; }
  float GetWidth() const { return m_Width; }
  float GetHeight() const { return m_Height; }
  bool IsFree() const { return m_bFree; }
  float GetMaxSpeed() const { return m_MaxSpeed; }
  bool HasMoved() const { return m_bMoved; }

  void SetPosition(const Vec4& position);
  // Clamped to the maximum speed along its own direction.
  void SetVelocity(const Vec4& velocity);
  void SetAcceleration(const Vec4& acceleration) { m_Acceleration = acceleration; }
  void SetColour(uint32_t colour) { m_Colour = colour; }
  void ClearMoved() { m_bMoved = false; }

  // One motion step: position, then velocity, then the kind's Update; planar
  // objects are kept at z = 0.
  void Step(uint32_t elapsedMs);

 protected:
  void SetMaxSpeed(float maxSpeed) { m_MaxSpeed = maxSpeed; }

 private:
  Vec4 m_Position;
  Vec4 m_Velocity;
  Vec4 m_Acceleration;
  uint32_t m_Tag;
  uint32_t m_Colour;
  float m_Width;
  float m_Height;
  bool m_bFree;
  float m_MaxSpeed;
  bool m_bMoved = false;
};

class Ball : public VoroObject {
 public:
  enum SpeedOption : uint32_t { SPEED_SLOW = 0, SPEED_MEDIUM = 1, SPEED_FAST = 2, SPEED_NUMOPTIONS = 3 };

  explicit Ball(uint32_t speedOption);
  // Speed regulation: a slow ball is nudged away from the axes and
  // accelerated, a fast one held at its maximum.
  void Update(uint32_t elapsedMs) override;
};

class Paddle : public VoroObject {
 public:
  // 1: moves along y (the sides at +x and -x); 0: moves along x.
  explicit Paddle(uint32_t orientation);
  uint32_t GetOrientation() const { return m_Orientation; }

 private:
  uint32_t m_Orientation;
};

class Wall : public VoroObject {
 public:
  Wall();
};

}  // namespace Voro
