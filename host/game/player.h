// The players of the sample game: a plain player (remote users and bench
// fillers), a local player bound to a controller channel, and the computer.
// Every player owns nothing: its paddle belongs to the field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/game/field.h"

namespace Voro {

class VoroObject;

class Player {
 public:
  static constexpr uint32_t kNameSize = 13;  // 12 characters and the terminator

  static void* operator new(size_t size);
  static void operator delete(void* memory);

  Player(const char* name, VoroObject* paddle);
  virtual ~Player() = default;
  virtual void Update(uint32_t elapsedMs) {}

  const char* GetName() const { return m_Name; }
  void SetName(const char* name);
  VoroObject* GetPaddle() const { return m_pPaddle; }
  // Stores the streak, and the best streak when it is exceeded.
  void SetHitStreak(uint32_t streak);

  uint32_t m_uScore = 0;
  uint32_t m_uPeriodScore = 0;
  uint32_t m_uHitStreak = 0;
  uint32_t m_uBestStreak = 0;
  uint32_t m_uServes = 0;
  uint32_t m_uHits = 0;
  uint32_t m_uMisses = 0;
  bool m_bQuit = false;

 private:
  char m_Name[kNameSize] = {};
  VoroObject* m_pPaddle;
};

class LocalPlayer : public Player {
 public:
  LocalPlayer(const char* name, VoroObject* paddle, uint32_t channel, Field* field)
      : Player(name, paddle), m_uChannel(channel), m_pField(field) {}

  // Local paddles move only through the two calls below, which the field
  // screen makes; the per-frame controller step reads no input.
  void ControllerStep() {}
  // Keeps only the component along the paddle's axis.
  virtual void SetPaddleVelocity(float x, float y);
  virtual void SetPaddlePosition(float x, float y);
  uint32_t GetChannel() const { return m_uChannel; }

 private:
  uint32_t m_uChannel;
  Field* m_pField;
};

class AiPlayer : public Player, public FieldObserver {
 public:
  // Percent of aims that hit, by difficulty 0, 1, 2.
  static float AccuracyOf(uint32_t difficulty);

  // Joins the field's observers; leaves them when deleted.
  AiPlayer(const char* name, VoroObject* paddle, Field* field, uint32_t difficulty);
  ~AiPlayer() override;
  // Aims the paddle at the nearest ball, with a miss drawn now and then.
  void Update(uint32_t elapsedMs) override;

  void PlayerScored(Player*) override { m_pTargetBall = nullptr; }
  void PlayerHitBall(Player*) override { m_pTargetBall = nullptr; }
  void BallServed(Ball* ball) override;

  VoroObject* GetTargetBall() const { return m_pTargetBall; }
  float GetAimOffset() const { return m_fAimOffset; }
  float GetWantedAimOffset() const { return m_fWantedAimOffset; }
  float GetAccuracy() const { return m_fAccuracy; }

 private:
  Field* m_pField;
  VoroObject* m_pTargetBall = nullptr;
  float m_fAimOffset = 0;
  float m_fWantedAimOffset = 0;
  float m_fAccuracy;
};

}  // namespace Voro
