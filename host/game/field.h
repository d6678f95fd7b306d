// The interface through which the field screen drives one match of the
// sample game, and the interface of whoever watches a match. A field is a
// process handler: the screen registers it while it shows the match.
#pragma once

#include <cstdint>

#include "host/framework/process_manager.h"

namespace Voro {

class Ball;
class LocalPlayer;
class Player;
class VoroObject;

inline constexpr uint32_t kStatServe = 0x53455256;  // "SERV"
inline constexpr uint32_t kStatHits = 0x48495453;   // "HITS"
inline constexpr uint32_t kStatMiss = 0x4D495353;   // "MISS"

class FieldObserver {
 public:
  virtual ~FieldObserver() = default;
  // Null when the match ended without a winner.
  virtual void GameOver(Player* winner) {}
  virtual void PeriodChanged(uint32_t period) {}
  virtual void PlayerScored(Player* player) {}
  virtual void BallServed(Ball* ball) {}
  virtual void PlayerHitBall(Player* player) {}
  virtual void StatEvent(uint32_t kind, Player* player, uint32_t amount) {}
  virtual void AlertOccurred(int32_t kind, int32_t value) {}
  virtual void Paused(bool byUser) {}
  virtual void Resumed(bool byUser) {}
};

class Field : public ProcessHandler {
 public:
  enum Type : uint32_t { kTypeNetworked = 1, kTypeLocal = 2 };
  enum State : uint32_t { kWaiting = 0, kRunning = 1, kPausedBySystem = 2, kPausedByUser = 3, kOver = 4 };
  static constexpr uint32_t MAX_OBSERVERS = 8;
  static constexpr uint32_t MAX_OBJECTS = 16;
  static constexpr uint32_t MAX_LOCATIONS = 10;
  static constexpr uint32_t MAX_CHANNELS = 4;

  explicit Field(uint32_t type) : m_uFieldType(type) {}
  ~Field() override = default;

  // One frame of the match.
  void Process() override { Update(); }
  virtual void Update() = 0;
  virtual void SetupField() = 0;
  virtual uint32_t GetNumberOfPlayers() = 0;
  virtual Player* GetPlayer(uint32_t id) = 0;
  virtual LocalPlayer* GetLocalPlayer(uint32_t channel) = 0;
  virtual uint32_t GetNumberOfObjects() = 0;
  virtual VoroObject* GetVoroObject(uint32_t index) = 0;
  virtual void PostUpdate() {}
  virtual void EndGame() = 0;
  virtual void Shutdown() = 0;
  virtual void AwardAchievement(Player* player, uint32_t id) = 0;
  virtual void AwardGameplayCredit(Player* player, uint32_t amount) = 0;
  virtual void ProcessAlert(int32_t response) {}
  virtual void Pause(bool byUser);
  virtual void Resume() { m_uState = kRunning; }
  virtual uint32_t GetFieldType() { return m_uFieldType; }
  virtual bool IsWaitingForConnection() { return false; }
  virtual void AddBall(uint32_t speed) = 0;
  // Stops a networked match's network and prepares its rematch.
  virtual void StopNetwork() {}
  // Whether the match offers a rematch of its own (neither field does: a
  // networked rematch goes through the online game set-up).
  virtual bool ShouldOfferRematch() { return false; }
  virtual uint32_t GetGameType() { return 0; }
  // The game mode the field screen shows: the match's game type.
  uint32_t GetGameMode() { return GetGameType(); }
  // The field screen's network status shows while the match waits for its
  // connection to come back.
  bool IsNetworkStatusVisible() { return IsWaitingForConnection(); }
  // The player review of the users of an online match; nothing for a local one.
  virtual void FeedbackPlayers() {}
  virtual bool IsOnlineLeagueGame() { return false; }
  // The points that end a match (0: none).
  virtual uint32_t GetPointsToWin() { return 0; }
  // Who won the match as it stands, as the results count it: the player
  // with the most points (the points to win among them); null on a draw.
  virtual const Player* GetMatchWinner();

  // Into the first empty slot; nothing when all are taken.
  void AddObserver(FieldObserver* observer);
  void RemoveObserver(FieldObserver* observer);
  uint32_t GetState() const { return m_uState; }

 protected:
  template <typename Call>
  void Notify(Call call) {
    for (FieldObserver* observer : m_pObservers)
      if (observer != nullptr) call(*observer);
  }

  FieldObserver* m_pObservers[MAX_OBSERVERS] = {};
  uint32_t m_uFieldType;
  uint32_t m_uState = kWaiting;
};

}  // namespace Voro
