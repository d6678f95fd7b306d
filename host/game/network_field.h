// The networked field: one match of the sample game between the users of the
// current persistent game session. It wraps a NormalField that simulates;
// the session's host runs the simulation and sends the field's state every
// 50 ms, every client shows what the host sends but its own paddle, which it
// moves itself and sends.
// Before play, clients announce that they are ready and the host starts when
// all users are. Packets travel through the NetworkMonitor, which also turns
// silence and departures into connection states handled here.
//
// Game's thread only. The field owns its internal field and its monitor.
#pragma once

#include <cstdint>

#include "host/game/field.h"
#include "host/game/match_end.h"
#include "host/game/network_monitor.h"

namespace Quib {
class GameUser;
class GameSessionPersistent;
}  // namespace Quib

namespace Voro {

class NormalField;

class NetworkField : public Field, public NetworkMonitorListener, public FieldObserver {
 public:
  static constexpr uint32_t UNKOWN_PLAYER = 10;
  static constexpr uint32_t MAX_PLAYERS_OTP_GAME = 12;
  static constexpr uint32_t MAX_PLAYERS_REGULAR_GAME = 4;
  static constexpr int32_t kGameTypeOtp = 5;
  static constexpr int32_t kLastGameType = 6;
  static constexpr uint64_t kSendIntervalMs = 50;
  static constexpr uint64_t kReadyIntervalMs = 1000;
  // How long the peers' link stays after the local player left the match,
  // so that the word of leaving reaches them first.
  static constexpr uint64_t kLeaveWordMs = 500;
  // Set in a "quit" word beside the player's id when the player leaves
  // because its lobby server was lost: the match counts for nobody, on the
  // side that lost the server as on the other.
  static constexpr uint32_t kQuitServerLost = 0x80000000u;

  explicit NetworkField(uint32_t channel);
  // A field over an internal field the caller built (and hands over), in a
  // fixed role and without a session: it hears packets but sends only while
  // the monitor has a connection. For checks of the packet handling.
  NetworkField(NormalField* internal, bool host);
  ~NetworkField() override;
  NetworkField(const NetworkField&) = delete;
  NetworkField& operator=(const NetworkField&) = delete;

  // Field
  void Update() override;
  void SetupField() override;
  uint32_t GetNumberOfPlayers() override;
  Player* GetPlayer(uint32_t id) override;
  LocalPlayer* GetLocalPlayer(uint32_t channel) override;
  uint32_t GetNumberOfObjects() override;
  VoroObject* GetVoroObject(uint32_t index) override;
  void PostUpdate() override;
  void EndGame() override;
  void Shutdown() override;
  void AwardAchievement(Player* player, uint32_t id) override;
  void AwardGameplayCredit(Player* player, uint32_t amount) override;
  void ProcessAlert(int32_t response) override { m_iPendingAlert = 0; }
  void Pause(bool byUser) override;
  void Resume() override;
  // While the match is on: paused for the connection, waiting for the
  // lobby's word on a departed peer, or nothing heard from the peer for
  // kSilenceShownMs of play.
  bool IsWaitingForConnection() override;
  void AddBall(uint32_t speed) override;
  void StopNetwork() override;
  uint32_t GetGameType() override { return uint32_t(m_iGameType); }
  bool IsOnlineLeagueGame() override;
  uint32_t GetPointsToWin() override;
  // The verdict's winner once the match is over (it never changes after);
  // while it is on, the one the points make (see VerdictRule::kByPoints).
  const Player* GetMatchWinner() override;
  // Why the match ended; MatchEndCause::kCount while it is on.
  MatchEndCause GetEndCause() const { return m_Verdict.cause; }
  // Hands the session's player review its two localized texts.
  void FeedbackPlayers() override;

  // NetworkMonitorListener
  void ConnectionStateChanged() override;
  void PacketReceived(uint32_t kind, const void* data, uint32_t size) override;

  // FieldObserver: the events of the internal field (they occur on the host).
  void GameOver(Player* winner) override;
  void PeriodChanged(uint32_t period) override;
  void PlayerScored(Player* player) override;
  void BallServed(Ball* ball) override;
  void PlayerHitBall(Player* player) override;
  void StatEvent(uint32_t kind, Player* player, uint32_t amount) override;
  void AlertOccurred(int32_t, int32_t) override {}
  void Paused(bool byUser) override { Pause(byUser); }
  void Resumed(bool) override { Resume(); }

  // Nothing while the server connection is lost; the kind and its size are
  // checked before the monitor sends.
  void SendPacket(uint32_t kind, const void* data, uint32_t size);
  bool IsHost() { return m_iRole >= 0 ? m_iRole != 0 : m_pMonitor->IsHost(); }
  bool AreAllPlayersReady();

  NormalField* GetInternalField() { return m_pInternalField; }
  NetworkMonitor* GetMonitor() { return m_pMonitor; }
  bool IsGameOver() const { return m_bGameOver; }
  bool HasLocalQuit() const { return m_bLocalQuit; }
  Player* GetWinner() const { return m_pWinner; }
  uint32_t GetLocalPlayerId() const { return m_uLocalPlayerId; }
  uint32_t GetLocalPaddleIndex() const { return m_uLocalPlayerPaddleId; }
  uint32_t GetPeerCount() const { return m_uPeerCount; }
  uint32_t GetBallSpeed() const { return m_uBallSpeed; }
  // The session user a player of the internal field was made for; null when none.
  Quib::GameUser* GetSessionUser(const Player* player) const;
  // A peer's link went (silent, lost, or closed without a word): until the
  // lobby server answers a keep-alive sent since, the local lobby link may
  // be going too (and the peer's with its server), so nobody is taken for
  // vanished yet.
  bool IsAwaitingTheLobby() const { return m_AwaitedCause != MatchEndCause::kCount; }
  // Whether the verdict is that the lobby server was lost, here or on the
  // peer's side (its word said so), or never answered: the match then
  // counts for nobody.
  bool LobbyServerLost() const;
  // How long the peer may stay silent in play before the screen says the
  // match waits for its connection.
  static constexpr uint64_t kSilenceShownMs = 750;
  // A gap this long between the field's own frames (its process stopped or
  // starved) makes a departure of the peer heard within kAwayHeardMs after
  // it this side's own absence: its link went quiet first.
  static constexpr uint64_t kLocalStallMs = 5000;
  static constexpr uint64_t kAwayHeardMs = 12000;
  // The lobby server is asked as the peer goes quiet (as the band shows).
  // Still unanswered this long after when the peer's link goes, or answered
  // only so late, this side's own network is the one that was cut: the
  // peer's lobby heard from the peer, and its verdict is that this side
  // vanished.
  static constexpr uint64_t kLobbyUnheardMs = 5000;
  static constexpr uint64_t kAskAgainMs = 1000;

 private:
  struct Attachment {
    Quib::GameUser* user;
    Player* player;
  };

  static Quib::GameSessionPersistent* CurrentSession();
  bool CreateInternalField(uint32_t channel);
  bool CreateMiniGame1Field(uint32_t channel) { return CreateFieldForLocations(channel, 4); }
  bool CreateMiniGame2Field(uint32_t channel) { return CreateFieldForLocations(channel, 4); }
  bool CreateNormalGameField(uint32_t channel) { return CreateFieldForLocations(channel, MAX_LOCATIONS); }
  bool CreateFieldForLocations(uint32_t channel, uint32_t locations);
  void PauseForConnection();
  void SendWord(uint32_t kind, uint32_t value);
  void SendFieldData();
  void SendEndGame();
  void SendCredit(const Player* player, uint32_t amount);
  void FinalGamecast();
  uint32_t LocationOf(const Player* player);
  void HandleFieldData(const uint8_t* body);
  void HandleReady(uint32_t playerId);
  void ReplaceDepartedPlayer();
  // Every end of the match comes here with its cause (match_end.h): a
  // vanishing waits for the lobby (AwaitTheLobby), every other cause settles
  // the verdict at once. `user` and `player` are the departed peer's, for a
  // vanishing. Once settled the verdict stays.
  void EndFor(MatchEndCause cause, Quib::GameUser* user = nullptr, const Player* player = nullptr);
  // The one place a verdict is decided.
  void Settle(MatchEndCause cause, const char* userName, const Player* player);
  const Player* PointsWinner();
  void SayWhyItEnded() const;
  bool WonByPoints(const Player* player) const;
  // The departed peer's user when it went without a "quit" (and its player
  // in `player`); null when it said it left.
  Quib::GameUser* DepartedWithoutAWord(const Player** player);
  // Asks the lobby server for a keep-alive's answer before the departure
  // of `user` is taken as its vanishing (`cause`).
  void AwaitTheLobby(MatchEndCause cause, Quib::GameUser* user, const Player* player);
  // Once a departure waits to confirm this side's own cut (kLocalLinkCut),
  // the lobby's silence or loss confirms it as its late answer does: settles
  // it and answers true; false while waiting for anything else.
  bool SettleAnAwaitedCut();
  // The lobby answered: the peer vanished; it said nothing within twice its
  // time-out: the server is taken as lost.
  void CheckTheLobby(uint64_t now);
  // The other player of a match of two; null with more players.
  const Player* TheOtherPlayer();
  // This side's own player; null before the field has it.
  const Player* OwnPlayer();
  // This side's own frames stood still lately (see kLocalStallMs).
  bool WasAway(uint64_t now) const;
  // ... and for as long as the peer waits for a silent link at most.
  bool StoodStillPastThePeersBound(uint64_t now) const;
  // The match plays, or this client waits for the host's first state of
  // it, which follows its word that it is ready at once: the host's
  // silence then is the host's. (A host waits for its players as long as
  // they take to come.)
  bool IsPlayingOrAboutTo() { return m_uState == kRunning || (m_uState == kWaiting && !IsHost()); }
  // Asks the lobby server once a silence of the peer shows, again
  // kAskAgainMs after each answer while it lasts, and forgets the question
  // when the peer is heard again.
  void AskTheLobbyInSilence();
  // The last question went kLobbyUnheardMs or longer without its answer
  // (by the lobby's clock).
  bool LobbyUnheardInSilence() const;
  // The peers hear that this side lost its lobby server before their
  // links close with it.
  void TellPeersTheServerIsLost();
  void DisconnectAfterLeaving();
  static constexpr uint32_t kMaxScoredPlayers = 2;  // the sides a report counts

  NormalField* m_pInternalField = nullptr;
  uint64_t m_LastSendMs;
  uint32_t m_uLocalPlayerId = UNKOWN_PLAYER;
  uint32_t m_uLocalPlayerPaddleId = MAX_OBJECTS;
  Player* m_pWinner = nullptr;
  bool m_bGameOver = false;  // set with the verdict, only by Settle
  // The match's verdict, settled once: why it ended, who won (null: nobody)
  // and the vanished player's name on the field (empty: none).
  struct Verdict {
    MatchEndCause cause = MatchEndCause::kCount;
    const Player* winner = nullptr;
    char vanished[32] = {};
  };
  Verdict m_Verdict;
  bool m_bLocalQuit = false;
  int32_t m_iGameType = -1;
  int32_t m_iPendingAlert = 0;
  bool m_bPausedForConnection = false;
  uint64_t m_LastReadyMs = 0;
  NetworkMonitor* m_pMonitor = nullptr;
  uint32_t m_uBallSpeed = 1;
  bool m_bUsingRebroadcaster = false;
  uint32_t m_uPeerCount = 0;
  Attachment m_Attached[MAX_PLAYERS_OTP_GAME] = {};
  uint32_t m_uAttached = 0;
  int32_t m_iRole = -1;  // -1: the session decides; 0 client; 1 host
  uint64_t m_LeaveDisconnectMs = 0;  // when the local player's leaving cuts the peers' link; 0: not pending
  bool m_bToldServerLost = false;
  // While a departure waits for the lobby: the end it makes and whom it
  // names.
  MatchEndCause m_AwaitedCause = MatchEndCause::kCount;
  char m_AwaitedUser[32] = {};
  char m_AwaitedPlayer[32] = {};
  int32_t m_iKeepAlivesBefore = 0;
  uint64_t m_AwaitDeadlineMs = 0;
  uint64_t m_LastFrameMs = 0;    // the field's last frame (its making before the first)
  uint64_t m_StallEndedMs = 0;   // when its last long stall ended; 0: none
  uint64_t m_LastStallMs = 0;    // how long that stall was
  // The question put to the lobby in the peer's silence: when (0: none
  // asked in this silence), and the answers counted before it.
  bool m_bSilenceAsked = false;     // none asked in this silence yet
  bool m_bSilenceAnswered = false;
  int32_t m_iSilenceAskedAt = 0;     // NetConnElapsed, the lobby's clock
  int32_t m_iSilenceAnsweredAt = 0;
  int32_t m_iSilenceAnswersBefore = 0;
};

}  // namespace Voro
