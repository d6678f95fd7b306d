/*
 * Keeps a player's name and streaks, turns local input into paddle motion, and steers computer
 * paddles towards the nearest ball. A computer player registers itself with the field, whose
 * score, hit and serve events clear its target. The next Update then picks a ball afresh and draws
 * a new aim offset, so one approach keeps one aim until an event or a nearer ball changes the
 * target.
 */
#include "host/game/player.h"

#include <cstdio>

#include "engine/core/debug/assert.h"
#include "engine/core/random/random_generator.h"
#include "host/framework/voro_memory.h"
#include "host/game/voro_object.h"

namespace Voro {
namespace {

constexpr float kAccuracies[] = {45.0f, 75.0f, 95.0f};
constexpr float kTwoTo32 = 4294967296.0f;

}  // namespace

void* Player::operator new(size_t size) { return VoroObject::operator new(size); }
void Player::operator delete(void* memory) { VoroObject::operator delete(memory); }

Player::Player(const char* name, VoroObject* paddle) : m_pPaddle(paddle) { SetName(name); }

void Player::SetName(const char* name) { snprintf(m_Name, sizeof m_Name, "%s", name != nullptr ? name : ""); }

void Player::SetHitStreak(uint32_t streak) {
  m_uHitStreak = streak;
  if (streak > m_uBestStreak) m_uBestStreak = streak;
}

void LocalPlayer::SetPaddleVelocity(float x, float y) {
  auto* paddle = static_cast<Paddle*>(GetPaddle());
  if (paddle == nullptr) return;
  // The cross component must go before SetVelocity, whose clamp works on the whole length: (600,
  // 600) would be scaled to about 530 along each axis, while 600 alone stays under the paddle's
  // 750.
  if (paddle->GetOrientation() == 0)
    y = 0;
  else
    x = 0;
  paddle->SetVelocity(Vec4(x, y, 0));
}

void LocalPlayer::SetPaddlePosition(float x, float y) {
  if (GetPaddle() != nullptr) GetPaddle()->SetPosition(Vec4(x, y, 0));
}

float AiPlayer::AccuracyOf(uint32_t difficulty) {
  QV_ASSERT_MSG(difficulty < 3, "Invalid difficulty.");
  return kAccuracies[difficulty < 3 ? difficulty : 2];
}

AiPlayer::AiPlayer(const char* name, VoroObject* paddle, Field* field, uint32_t difficulty)
    : Player(name, paddle), m_pField(field), m_fAccuracy(AccuracyOf(difficulty)) {
  if (m_pField != nullptr) m_pField->AddObserver(this);
}

AiPlayer::~AiPlayer() {
  if (m_pField != nullptr) m_pField->RemoveObserver(this);
}

void AiPlayer::BallServed(Ball* ball) {
  // Only a serve of the ball already aimed at forces a new draw.
  if (static_cast<VoroObject*>(ball) == m_pTargetBall) m_pTargetBall = nullptr;
}

void AiPlayer::Update(uint32_t elapsedMs) {
  auto* paddle = static_cast<Paddle*>(GetPaddle());
  if (paddle == nullptr || m_pField == nullptr || elapsedMs == 0) return;
  VoroObject* nearest = nullptr;
  float nearestValue = 0;
  const uint32_t count = m_pField->GetNumberOfObjects();
  for (uint32_t i = 0; i < count && i < Field::MAX_OBJECTS; ++i) {
    VoroObject* object = m_pField->GetVoroObject(i);
    if (object == nullptr || object->GetTag() != kTagBall) continue;
    // Centre distance less half the difference in widths: a 40 wide ball 300 away from a 200 wide
    // paddle gives 380. Balls share one width, so the distance alone decides between them.
    const float value = (object->GetPosition() - paddle->GetPosition()).Length() -
                        (object->GetWidth() - paddle->GetWidth()) / 2.0f;
    if (nearest == nullptr || value < nearestValue) {
      nearest = object;
      nearestValue = value;
    }
  }
  if (nearest == nullptr) {
    paddle->SetVelocity(Vec4());
    return;
  }
  if (nearest != m_pTargetBall) {
    m_pTargetBall = nearest;
    const uint32_t roll = qv::GetGlobalRandom32();
    // The roll becomes a percentage from 0 to 100; an accuracy of 75 misses on about a quarter of
    // the draws.
    if (m_fAccuracy < static_cast<float>(roll) / kTwoTo32 * 100.0f) {
      // A miss: the paddle stops well beside the ball.
      float offset = static_cast<float>((qv::GetGlobalRandom32() & 0x40) + 120);
      // The size is 120 or 184, past the paddle's half length of 100.
      if (qv::GetGlobalRandom32() & 1) offset = -offset;
      m_fWantedAimOffset = offset;
    } else {
      m_fWantedAimOffset = static_cast<float>(qv::GetGlobalRandom32()) / kTwoTo32 * 200.0f - 100.0f;
    }
  }
  if (m_fAimOffset < m_fWantedAimOffset)
    m_fAimOffset += 1.0f;
  else if (m_fAimOffset > m_fWantedAimOffset)
    m_fAimOffset -= 1.0f;
  // The velocity is what closes the gap within one step: at 16 ms the factor is 62.5, so a gap of
  // 10 asks for 625 and a gap of 20 for 1250, which SetVelocity cuts to 750.
  const float perSecond = 1000.0f / static_cast<float>(elapsedMs);
  const Vec4& ball = nearest->GetPosition();
  const Vec4& at = paddle->GetPosition();
  if (paddle->GetOrientation() == 1)
    paddle->SetVelocity(Vec4(0, (ball.y - (at.y + m_fAimOffset)) * perSecond, 0));
  else
    paddle->SetVelocity(Vec4((ball.x - (at.x + m_fAimOffset)) * perSecond, 0, 0));
}

}  // namespace Voro
