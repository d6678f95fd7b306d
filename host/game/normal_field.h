// The field that simulates a match of the sample game: four walls, ten
// paddles (four sides and six bench places), at most one ball, the players,
// motion, collisions, serves, goals and periods. A local game against the
// computer uses it directly; every event goes to the field's observers.
#pragma once

#include <cstdint>

#include "host/game/field.h"

namespace Voro {

class Ball;
class Paddle;
class Player;
class VoroObject;
class Wall;

class NormalField : public Field {
 public:
  static constexpr uint32_t MAX_BALLS = 2;
  static constexpr uint32_t kPeriodMs = 15001;
  static constexpr uint32_t kLastPeriodChange = 3;
  static constexpr uint32_t kMaxStepMs = 16;

  NormalField(uint32_t type, uint32_t pointsToWin);
  ~NormalField() override;

  void Update() override;
  void SetupField() override;
  uint32_t GetNumberOfPlayers() override { return m_uNumPlayers; }
  Player* GetPlayer(uint32_t id) override;
  LocalPlayer* GetLocalPlayer(uint32_t channel) override;
  uint32_t GetNumberOfObjects() override { return m_uNumObjects; }
  VoroObject* GetVoroObject(uint32_t index) override;
  // Nothing once the match is over: it ends once.
  void EndGame() override {
    if (m_uState != kOver) GameOver(nullptr);
  }
  void Shutdown() override;
  void AwardAchievement(Player* player, uint32_t id) override;
  void AwardGameplayCredit(Player* player, uint32_t amount) override;
  void AddBall(uint32_t speed) override;
  uint32_t GetPointsToWin() override { return m_uPointsToWin; }

  virtual void AddLocalPlayer(uint32_t channel, uint32_t loginSlotIndex, uint32_t location);
  virtual void AddAiPlayer(uint32_t location, uint32_t difficulty);
  virtual void AddDummyPlayer(const char* name, uint32_t location);
  virtual uint32_t GetNumberOfBalls() { return m_uNumBalls; }
  virtual void HandleCollision(VoroObject* a, VoroObject* b);
  virtual void GameOver(Player* winner);
  virtual void PlayerScored(Player* player);

  // A ball that is not served (the networked client's).
  void AddUnservedBall(uint32_t speed);
  // The ball's index among the balls; the ball count when it is not here.
  uint32_t GetBallIndex(const Ball* ball);
  Paddle* GetPaddle(uint32_t location) { return location < MAX_LOCATIONS ? m_pPaddles[location] : nullptr; }
  Wall* GetWall(uint32_t location) { return location < 4 ? m_pWalls[location] : nullptr; }
  // The player whose paddle stands at the location; null when none.
  Player* GetPlayerAtLocation(uint32_t location);
  Player* GetLastHitter(uint32_t ball) { return ball < MAX_BALLS ? m_pLastHitters[ball] : nullptr; }
  uint32_t GetPeriod() const { return m_uPeriod; }
  uint32_t GetPeriodMilliseconds() const { return m_uPeriodMs; }
  bool IsSetup() const { return m_bSetup; }
  void Serve(Ball* ball, uint32_t location);

 private:
  Ball* CreateBall(uint32_t speed);
  void AppendObject(VoroObject* object);
  bool CanAddPlayer();
  void StorePlayer(Player* player);
  void BallHitPaddle(Ball* ball, Paddle* paddle);
  void HandleBallAndWallCollision(Ball* ball, Wall* wall);
  uint32_t LocationOfWall(const Wall* wall) const;
  uint32_t LocationOfPlayer(const Player* player) const;
  void ColourSide(uint32_t location);
  void WithdrawKeepAlive();

  Ball* m_pBalls[MAX_BALLS] = {};
  Player* m_pLastHitters[MAX_BALLS] = {};
  Wall* m_pWalls[4] = {};
  Player* m_pPlayers[MAX_LOCATIONS] = {};
  LocalPlayer* m_pLocalPlayers[MAX_CHANNELS] = {};
  Paddle* m_pPaddles[MAX_LOCATIONS] = {};
  VoroObject* m_Objects[MAX_OBJECTS] = {};
  uint32_t m_uNumObjects = 0;
  uint32_t m_uNumPlayers = 0;
  uint32_t m_uNumBalls = 0;
  uint32_t m_uPointsToWin;
  uint64_t m_LastUpdateMs;
  uint32_t m_uPeriodMs = 0;
  uint32_t m_uPeriod = 0;
  bool m_bSetup = false;
  bool m_bKeepAliveRequested = false;
};

}  // namespace Voro
