#include "host/game/network_field.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "host/framework/app_clock.h"
#include "host/framework/localization.h"
#include "host/framework/quib_access.h"
#include "host/framework/screen_ownership.h"
#include "host/game/gamecast_link.h"
#include "host/game/match_signals.h"
#include "host/game/network_packets.h"
#include "host/game/normal_field.h"
#include "host/game/player.h"
#include "host/game/rewards.h"
#include "host/game/voro_object.h"
#include "pellnet/connapi.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/nettick.h"
#include "platform/debug/debug_output.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/game/peer/peer_connection_manager.h"

namespace Voro {
namespace {

constexpr int32_t kSuspended = Quib::QUIB_STATE_SUSPENDED;
constexpr int32_t kConnectedToLobby = Quib::QUIB_STATE_CONNECTED_TO_LOBBY;
constexpr uint32_t kNoLocation = 10;
constexpr uint32_t kFastBall = 2;
constexpr uint32_t kStreakCredits[][2] = {{20, 5}, {15, 4}, {10, 3}, {5, 2}};
// The lobby client gives a keep-alive up after its request time-out; past
// twice that the wait for its answer ends whatever came.
constexpr uint64_t kDefaultLobbyTimeoutMs = 30000;

// The index of the login slot that is logged in to the lobby; 0 when none.
uint32_t LobbyLoginSlotIndex() {
  Quib::Facade* facade = Quib::Facade::GetInstance();
  Quib::LoginSlot* lobbySlot = facade != nullptr ? facade->GetLobbyLoginSlot() : nullptr;
  for (uint32_t i = 0; i < Field::MAX_CHANNELS && lobbySlot != nullptr; ++i)
    if (GetQuibAccess().GetLoginSlot(i) == lobbySlot) return i;
  return 0;
}

uint32_t StreakCredit(uint32_t streak) {
  for (const auto& row : kStreakCredits)
    if (streak == row[0]) return row[1];
  return 0;
}

void FormatKind(uint32_t kind, char text[5]) {
  for (int i = 0; i < 4; ++i) text[i] = char(kind >> (24 - 8 * i));
  text[4] = 0;
}

bool IsReady(Quib::GameUser* user) { return user->GetTag1() != 0; }
void SetReady(Quib::GameUser* user, bool ready) { user->SetTag1(ready ? 1 : 0); }

}  // namespace

Quib::GameSessionPersistent* NetworkField::CurrentSession() {
  Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete();
  return peers != nullptr ? peers->GetPersistentSession() : nullptr;
}

NetworkField::NetworkField(uint32_t channel)
    : Field(kTypeNetworked), m_LastSendMs(GetAppMilliseconds()), m_LastFrameMs(m_LastSendMs) {
  m_pMonitor = new NetworkMonitor(this);
  m_bUsingRebroadcaster = m_pMonitor->UsingRebroadcaster();
  NoteVanishedPlayer("");
  NoteServerLost(false);
  if (CreateInternalField(channel)) {
    m_pInternalField->AddObserver(this);
    m_pMonitor->SetField(m_pInternalField);
    // A session that holds only the local player (the other's place in it
    // never came) is no match to play alone: it ends at once, for nobody.
    if (m_pInternalField->GetNumberOfPlayers() < 2) EndFor(MatchEndCause::kAlone);
  } else {
    EndFor(MatchEndCause::kFieldNotMade);
  }
  Quib::GameSessionPersistent* session = CurrentSession();
  m_uPeerCount = session != nullptr && session->GetUserList() != nullptr
                     ? session->GetUserList()->GetNumberOfElements()
                     : 0;
  if (GamecastLink* gamecast = GetGamecastLink()) {
    gamecast->ClearStats();
    gamecast->RecordStat(2, GetLocationTeam(0));
    gamecast->RecordStat(3, GetLocationTeam(1));
  }
}

NetworkField::NetworkField(NormalField* internal, bool host)
    : Field(kTypeNetworked),
      m_pInternalField(internal),
      m_LastSendMs(GetAppMilliseconds()),
      m_iRole(host ? 1 : 0),
      m_LastFrameMs(m_LastSendMs) {
  m_pMonitor = new NetworkMonitor(this);
  NoteVanishedPlayer("");
  NoteServerLost(false);
  if (m_pInternalField != nullptr) {
    m_pInternalField->AddObserver(this);
    m_pMonitor->SetField(m_pInternalField);
  }
}

NetworkField::~NetworkField() {
  // A field closed before its leaving's link went: it goes now.
  if (m_LeaveDisconnectMs != 0) DisconnectAfterLeaving();
  delete m_pMonitor;
  m_pMonitor = nullptr;
  if (m_pInternalField != nullptr) {
    m_pInternalField->RemoveObserver(this);
    delete m_pInternalField;
  }
}

bool NetworkField::CreateInternalField(uint32_t channel) {
  if (GetQuibAccess().GetState() < kSuspended) {
    QV_ASSERT_MSG(false, "Trying to create a Network Field while not suspended.");
    return false;
  }
  Quib::GameSessionPersistent* session = CurrentSession();
  if (session == nullptr || session->GetUserList() == nullptr || session->GetParameters() == nullptr) {
    QV_ASSERT_MSG(false, "Trying to create a Network Field without a game session.");
    return false;
  }
  [[maybe_unused]] const uint32_t users = session->GetUserList()->GetNumberOfElements();
  Quib::Dictionary* state = session->GetParameters();
  QV_ASSERT_MSG(users >= 2, "We don't support less than 2 players yet.");
  QV_ASSERT_MSG(state->KeyExists("GS0"), "Need the GS0 parameter specified (game type).");
  QV_ASSERT_MSG(state->KeyExists("GS1"), "Need the GS1 parameter specified (speed).");
  QV_ASSERT_MSG(state->KeyExists("GS2"), "Need the GS2 parameter specified (points).");
  const int32_t type = state->GetInteger("GS0", 0);
  if (type == kGameTypeOtp)
    QV_ASSERT_MSG(users <= MAX_PLAYERS_OTP_GAME, "Exceeded max players for OTP game.");
  else
    QV_ASSERT_MSG(users <= MAX_PLAYERS_REGULAR_GAME, "Exceeded max players for regular game!");
  m_iGameType = type;
  switch (type) {
    case 1: return CreateMiniGame1Field(channel);
    case 2: return CreateMiniGame2Field(channel);
    case 0:
    case 3:
    case 4:
    case 5:
    case 6: return CreateNormalGameField(channel);
    default: QV_ASSERT_MSG(false, "Invalid game type specified in GS0"); return false;
  }
}

bool NetworkField::CreateFieldForLocations(uint32_t channel, uint32_t locations) {
  const uint32_t lobbySlot = LobbyLoginSlotIndex();
  QV_ASSERT_MSG(channel == lobbySlot, "Somehow the controller passed in is NOT the controller of the logged in person.");
  if (GetQuibAccess().GetState() < kSuspended) {
    QV_ASSERT_MSG(false, "Trying to create a Network Field while not suspended.");
    return false;
  }
  Quib::GameSessionPersistent* session = CurrentSession();
  Quib::Dictionary* state = session->GetParameters();
  const int32_t speed = state->GetInteger("GS1", 1);
  QV_ASSERT_MSG(speed >= 0 && speed <= 2, "Invalid speed specified");
  m_uBallSpeed = speed >= 0 && speed <= 2 ? uint32_t(speed) : 1;
  const int32_t points = state->GetInteger("GS2", 5);
  m_pInternalField = new NormalField(kTypeNetworked, points > 0 ? uint32_t(points) : 0);

  Quib::List<Quib::GameUser>* users = session->GetUserList();
  for (uint32_t i = 0; i < users->GetNumberOfElements() && i < locations && m_uAttached < MAX_PLAYERS_OTP_GAME; ++i) {
    Quib::GameUser* user = users->GetElementAt(i);
    if (user == nullptr) continue;
    user->SetTag0(int32_t(i));
    const uint32_t before = m_pInternalField->GetNumberOfPlayers();
    if (user == session->GetLocalUser()) {
      m_pInternalField->AddLocalPlayer(channel, lobbySlot, i);
      SetReady(user, true);
    } else {
      m_pInternalField->AddDummyPlayer(user->GetName(), i);
      SetReady(user, false);
    }
    if (m_pInternalField->GetNumberOfPlayers() > before)
      m_Attached[m_uAttached++] = {user, m_pInternalField->GetPlayer(before)};
  }
  return true;
}

Quib::GameUser* NetworkField::GetSessionUser(const Player* player) const {
  for (uint32_t i = 0; i < m_uAttached; ++i)
    if (m_Attached[i].player == player) return m_Attached[i].user;
  return nullptr;
}

void NetworkField::SetupField() {
  if (m_pInternalField == nullptr) return;
  m_pInternalField->SetupField();
  LocalPlayer* local = nullptr;
  for (uint32_t channel = 0; channel < MAX_CHANNELS && local == nullptr; ++channel)
    local = m_pInternalField->GetLocalPlayer(channel);
  QV_ASSERT_MSG(local != nullptr, "No local player found?!?!?!");
  if (local == nullptr) return;
  for (uint32_t i = 0; i < m_pInternalField->GetNumberOfPlayers() && i < MAX_LOCATIONS; ++i)
    if (m_pInternalField->GetPlayer(i) == local) m_uLocalPlayerId = i;
  QV_ASSERT_MSG(m_uLocalPlayerId != UNKOWN_PLAYER, "How did we not get a player id?!?!?!?");
  for (uint32_t i = 0; i < m_pInternalField->GetNumberOfObjects() && i < MAX_OBJECTS; ++i)
    if (m_pInternalField->GetVoroObject(i) == local->GetPaddle()) m_uLocalPlayerPaddleId = i;
  QV_ASSERT_MSG(m_uLocalPlayerPaddleId != MAX_OBJECTS, "Couldn't find player's paddle.");
}

uint32_t NetworkField::GetNumberOfPlayers() {
  return m_pInternalField != nullptr ? m_pInternalField->GetNumberOfPlayers() : 0;
}
Player* NetworkField::GetPlayer(uint32_t id) {
  return m_pInternalField != nullptr ? m_pInternalField->GetPlayer(id) : nullptr;
}
LocalPlayer* NetworkField::GetLocalPlayer(uint32_t channel) {
  return m_pInternalField != nullptr ? m_pInternalField->GetLocalPlayer(channel) : nullptr;
}
uint32_t NetworkField::GetNumberOfObjects() {
  return m_pInternalField != nullptr ? m_pInternalField->GetNumberOfObjects() : 0;
}
VoroObject* NetworkField::GetVoroObject(uint32_t index) {
  return m_pInternalField != nullptr ? m_pInternalField->GetVoroObject(index) : nullptr;
}
void NetworkField::PostUpdate() {
  if (m_pInternalField != nullptr) m_pInternalField->PostUpdate();
}
void NetworkField::Shutdown() {
  if (m_pInternalField != nullptr) m_pInternalField->Shutdown();
}
void NetworkField::AddBall(uint32_t speed) {
  if (m_pInternalField != nullptr) m_pInternalField->AddBall(speed);
}
uint32_t NetworkField::GetPointsToWin() {
  return m_pInternalField != nullptr ? m_pInternalField->GetPointsToWin() : 0;
}

void NetworkField::SendPacket(uint32_t kind, const void* data, uint32_t size) {
  if (m_pMonitor->GetState() == NetworkMonitor::CONNECTIONSTATE_SERVER_DISC) return;
  if (!IsPacketKind(kind)) {
    QV_ASSERT_MSG(false, "Unknown packet type.");
    return;
  }
  if (size != PacketSize(kind)) {
    QV_ASSERT_MSG(false, "Improperly sized packet");
    return;
  }
  if (size > kMaxPacketSize) {
    QV_ASSERT_MSG(false, "Packet too large to be sent.");
    return;
  }
  m_pMonitor->Send(kind, data, size);
}

void NetworkField::SendWord(uint32_t kind, uint32_t value) {
  uint8_t body[kWordPacketSize];
  EncodeWord(value, body);
  SendPacket(kind, body, sizeof(body));
}

void NetworkField::SendFieldData() {
  FieldDataPacket packet;
  if (m_pInternalField != nullptr) {
    for (uint32_t i = 0; i < m_pInternalField->GetNumberOfObjects() && i < kPacketObjects; ++i) {
      const Vec4& position = m_pInternalField->GetVoroObject(i)->GetPosition();
      packet.x[i] = position.x;
      packet.y[i] = position.y;
    }
    for (uint32_t i = 0; i < m_pInternalField->GetNumberOfPlayers() && i < kPacketPlayers; ++i)
      packet.scores[i] = m_pInternalField->GetPlayer(i)->m_uScore;
  }
  uint8_t body[FieldDataPacket::kSize];
  EncodeFieldData(packet, body);
  SendPacket(kPacketFieldData, body, sizeof(body));
}

void NetworkField::SendEndGame() {
  EndGamePacket packet;
  const uint32_t players = GetNumberOfPlayers();
  packet.uWinner = players;
  for (uint32_t i = 0; i < players && i < kPacketPlayers; ++i) {
    Player* player = m_pInternalField->GetPlayer(i);
    if (player == m_pWinner) packet.uWinner = i;
    packet.hits[i] = player->m_uHits;
    packet.misses[i] = player->m_uMisses;
    packet.serves[i] = player->m_uServes;
  }
  uint8_t body[EndGamePacket::kSize];
  EncodeEndGame(packet, body);
  SendPacket(kPacketEndGame, body, sizeof(body));
}

void NetworkField::SendCredit(const Player* player, uint32_t amount) {
  GameplayCreditsPacket packet;
  const char* name = player->GetName();
  const size_t length = strnlen(name, GameplayCreditsPacket::kNameSize - 1);
  std::memcpy(packet.name, name, length);
  packet.name[length] = 0;
  packet.amount = amount;
  uint8_t body[GameplayCreditsPacket::kSize];
  EncodeGameplayCredits(packet, body);
  SendPacket(kPacketGameplayCredits, body, sizeof(body));
}

void NetworkField::FinalGamecast() {
  GamecastLink* gamecast = GetGamecastLink();
  if (gamecast == nullptr || m_pInternalField == nullptr) return;
  gamecast->RecordStat(0, int32_t(m_pInternalField->GetPeriod()));
  gamecast->RecordStat(1, int32_t(m_pInternalField->GetPeriodMilliseconds()));
  gamecast->ForceBroadcast();
}

void NetworkField::DisconnectAfterLeaving() {
  m_LeaveDisconnectMs = 0;
  if (Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete()) peers->Disconnect(0);
}

void NetworkField::Update() {
  const uint32_t monitorState = m_pMonitor->GetState();
  const uint64_t now = GetAppMilliseconds();
  if (m_LeaveDisconnectMs != 0 && now >= m_LeaveDisconnectMs) DisconnectAfterLeaving();
  // Counted from the field's making: a stop before its first frame is one.
  if (now - m_LastFrameMs >= kLocalStallMs) {
    m_StallEndedMs = now;
    m_LastStallMs = now - m_LastFrameMs;
    char line[96];
    snprintf(line, sizeof line, "NetworkField: no frame for %llu ms: this side stood still\n",
             static_cast<unsigned long long>(now - m_LastFrameMs));
    platform::DebugOutput(line);
  }
  m_LastFrameMs = now;
  CheckTheLobby(now);
  AskTheLobbyInSilence();
  const uint64_t elapsed = now - m_LastSendMs;
  if (m_iPendingAlert == 0 && m_bGameOver && m_uState != kOver) {
    SayWhyItEnded();
    Notify([this](FieldObserver& o) { o.GameOver(m_pWinner); });
    m_uState = kOver;
    m_pMonitor->SuspendPeerMonitoring();
  }
  if (monitorState != NetworkMonitor::CONNECTIONSTATE_RED && monitorState != NetworkMonitor::CONNECTIONSTATE_SERVER_DISC &&
      monitorState != NetworkMonitor::CONNECTIONSTATE_PEER_DISC &&
      monitorState != NetworkMonitor::CONNECTIONSTATE_HOST_DISC) {
    m_pMonitor->Update();
    if (monitorState != NetworkMonitor::CONNECTIONSTATE_CLIENT_DISC && !IsHost() && IsEndOfMatchSignalled())
      EndFor(MatchEndCause::kGameSignalled);
  }
  if (m_pInternalField == nullptr) return;
  if (m_uState == kWaiting) {
    if (IsHost()) {
      if (AreAllPlayersReady()) {
        m_uState = kRunning;
        m_pInternalField->AddBall(m_uBallSpeed);
      }
    } else if (now - m_LastReadyMs > kReadyIntervalMs) {
      SendWord(kPacketReady, m_uLocalPlayerId);
      m_LastReadyMs = now;
    }
    SetGameOwnsScreen(true);
  } else if (m_uState == kRunning) {
    if (IsHost()) {
      // Once the verdict is in, the host's field stands still: a goal after
      // it would change nothing the screens and the reports said.
      // While the match waits for the peer's link (the band says so) the
      // ball waits too: a frozen peer loses no points for it.
      if (m_pWinner == nullptr && !m_bGameOver) {
        if (!IsWaitingForConnection()) m_pInternalField->Update();
        if (elapsed >= kSendIntervalMs) {
          SendFieldData();
          m_LastSendMs = now;
        }
      }
    } else {
      for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel) {
        if (LocalPlayer* local = m_pInternalField->GetLocalPlayer(channel)) {
          local->Update(uint32_t(elapsed));
          local->ControllerStep();
        }
      }
      m_pInternalField->PostUpdate();
      if (elapsed >= kSendIntervalMs) {
        PlayerInfoPacket packet;
        packet.playerId = m_uLocalPlayerId;
        if (m_uLocalPlayerId < m_pInternalField->GetNumberOfPlayers()) {
          const Vec4& position = m_pInternalField->GetPlayer(m_uLocalPlayerId)->GetPaddle()->GetPosition();
          packet.x = position.x;
          packet.y = position.y;
        }
        uint8_t body[PlayerInfoPacket::kSize];
        EncodePlayerInfo(packet, body);
        SendPacket(kPacketPlayerInfo, body, sizeof(body));
        m_LastSendMs = now;
      }
    }
  }
}

void NetworkField::EndFor(MatchEndCause cause, Quib::GameUser* user, const Player* player) {
  if (m_bGameOver) return;
  if (GetMatchEndRow(cause).rule != VerdictRule::kVanishing) {
    Settle(cause, nullptr, nullptr);
    return;
  }
  // The first departure that waits for the lobby is the one it names.
  if (IsAwaitingTheLobby()) return;
  const bool ownSide = cause == MatchEndCause::kLocalPlayerAway || cause == MatchEndCause::kLocalLinkCut;
  const uint64_t now = GetAppMilliseconds();
  if (!ownSide && (WasAway(now) || LobbyUnheardInSilence())) {
    // The peer's link went quiet while this side's own frames stood still,
    // or while its own lobby server went unheard too: this side was the one
    // away, and the peer stayed.
    const Player* local = OwnPlayer();
    if (WasAway(now))
      EndFor(MatchEndCause::kLocalPlayerAway, GetSessionUser(local), local);
    else
      EndFor(MatchEndCause::kLocalLinkCut, GetSessionUser(local), local);
    return;
  }
  AwaitTheLobby(cause, user, player);
}

void NetworkField::AskTheLobbyInSilence() {
  if (m_bGameOver || IsAwaitingTheLobby()) return;
  // Whether the monitor still watches or the match waits for the peer's
  // link (which suspends the watch) alike.
  const bool silent = IsPlayingOrAboutTo() && m_pMonitor->GetSilenceMs() >= kSilenceShownMs;
  if (!silent) {
    m_bSilenceAsked = false;
    return;
  }
  LobbyApiRefT* lobby = Quib::GetLobbyHandle();
  if (lobby == nullptr) return;
  // Timed by the lobby's own clock, as its time-outs are.
  const int32_t clock = NetConnElapsed();
  const int32_t answers = LobbyApiStatus(lobby, PELL_FOURCC('k', 'a', 'n', 's'), nullptr, 0);
  if (m_bSilenceAsked) {
    if (!m_bSilenceAnswered && answers != m_iSilenceAnswersBefore) {
      m_bSilenceAnswered = true;
      m_iSilenceAnsweredAt = clock;
    }
    // Asked again a moment after each answer while the silence lasts: a cut
    // that begins in a silence is still seen.
    if (!m_bSilenceAnswered || m_iSilenceAnsweredAt - m_iSilenceAskedAt >= int32_t(kLobbyUnheardMs) ||
        clock - m_iSilenceAnsweredAt < int32_t(kAskAgainMs))
      return;
  }
  if (LobbyApiControl(lobby, PELL_FOURCC('p', 'i', 'n', 'g'), 0, 0, nullptr) != 0) return;
  m_bSilenceAsked = true;
  m_bSilenceAnswered = false;
  m_iSilenceAskedAt = clock;
  m_iSilenceAnswersBefore = answers;
}

bool NetworkField::LobbyUnheardInSilence() const {
  if (!m_bSilenceAsked) return false;
  // Unanswered as of the last frame: an answer that came since, with the
  // news of the departure (both wait behind a cut on the lobby's link), is
  // heard now.
  const int32_t heard = m_bSilenceAnswered ? m_iSilenceAnsweredAt : NetConnElapsed();
  return heard - m_iSilenceAskedAt >= int32_t(kLobbyUnheardMs);
}

bool NetworkField::StoodStillPastThePeersBound(uint64_t now) const {
  // The stall going on (the leaving heard before the field's next frame),
  // or the last one if it ended a moment ago.
  uint64_t stall = now - m_LastFrameMs;
  if (m_StallEndedMs != 0 && now - m_StallEndedMs < kAwayHeardMs && m_LastStallMs > stall) stall = m_LastStallMs;
  if (stall < kLocalStallMs) return false;
  // The peer gives a silent link up at its time-out (the same setting on
  // both sides), and its monitor at its own bound.
  uint64_t bound = NetworkMonitor::kRedSilenceMs;
  if (Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete()) {
    const int32_t timeout = ConnApiStatus(peers->GetConnApi(), PELL_FOURCC('t', 'i', 'm', 'e'), nullptr, 0);
    if (timeout > 0 && uint64_t(timeout) < bound) bound = uint64_t(timeout);
  }
  return stall >= bound;
}

bool NetworkField::WasAway(uint64_t now) const {
  // A stall still going on (the departure heard before the field's next
  // frame), or one that ended a moment ago.
  if (now - m_LastFrameMs >= kLocalStallMs) return true;
  return m_StallEndedMs != 0 && now - m_StallEndedMs < kAwayHeardMs;
}

void NetworkField::Settle(MatchEndCause cause, const char* userName, const Player* player) {
  if (m_bGameOver) return;
  const MatchEndRow& row = GetMatchEndRow(cause);
  m_AwaitedCause = MatchEndCause::kCount;
  m_Verdict.cause = cause;
  m_Verdict.vanished[0] = '\0';
  NoteVanishedPlayer("");
  NoteServerLost(row.rule == VerdictRule::kServerLost);
  VerdictFacts facts;
  facts.byPoints = PointsWinner();
  facts.pointsReached = facts.byPoints != nullptr && WonByPoints(facts.byPoints);
  if (row.rule == VerdictRule::kVanishing) {
    if (userName != nullptr) NoteVanishedPlayer(userName);
    if (player != nullptr) snprintf(m_Verdict.vanished, sizeof m_Verdict.vanished, "%s", player->GetName());
    if (player != nullptr && m_pInternalField != nullptr && m_pInternalField->GetNumberOfPlayers() == 2)
      facts.stayed = m_pInternalField->GetPlayer(0) == player ? m_pInternalField->GetPlayer(1) : m_pInternalField->GetPlayer(0);
  }
  m_Verdict.winner = DecideWinner(row, facts);
  m_bGameOver = true;
}

const Player* NetworkField::PointsWinner() {
  if (m_pInternalField == nullptr || m_pInternalField->GetNumberOfPlayers() < 2) return nullptr;
  // A joiner learns the end from the host, and sees the points.
  if (m_pWinner != nullptr) return m_pWinner;
  const uint32_t points = m_pInternalField->GetPointsToWin();
  for (uint32_t i = 0; points != 0 && i < m_pInternalField->GetNumberOfPlayers(); ++i)
    if (m_pInternalField->GetPlayer(i)->m_uScore >= points) return m_pInternalField->GetPlayer(i);
  return m_pInternalField->GetMatchWinner();
}

// One line a match, with the score of its two sides as it stood: what a
// person reads to learn why the field closed.
void NetworkField::SayWhyItEnded() const {
  char line[256];
  int length = snprintf(line, sizeof line, "NetworkField: the match ended (%s)", GetMatchEndRow(m_Verdict.cause).reason);
  const uint32_t players = m_pInternalField != nullptr ? m_pInternalField->GetNumberOfPlayers() : 0;
  for (uint32_t i = 0; i < players && i < kMaxScoredPlayers && length > 0 && size_t(length) < sizeof line; ++i) {
    const Player* player = m_pInternalField->GetPlayer(i);
    length += snprintf(line + length, sizeof line - size_t(length), "%s %s %u", i == 0 ? ":" : ",", player->GetName(),
                       player->m_uScore);
  }
  // Who won, as the verdict has it, or that nobody did.
  const Player* winner = m_Verdict.winner;
  if (length > 0 && size_t(length) < sizeof line) {
    if (winner == nullptr)
      snprintf(line + length, sizeof line - size_t(length), "; nobody won");
    else if (WonByPoints(winner) || m_Verdict.vanished[0] == '\0')
      snprintf(line + length, sizeof line - size_t(length), "; %s won", winner->GetName());
    else
      snprintf(line + length, sizeof line - size_t(length), "; %s won: %s vanished from it", winner->GetName(),
               m_Verdict.vanished);
  }
  platform::DebugOutput(line);
  platform::DebugOutput("\n");
}

bool NetworkField::WonByPoints(const Player* player) const {
  return player == m_pWinner || (m_pInternalField != nullptr && m_pInternalField->GetPointsToWin() != 0 &&
                                 player->m_uScore >= m_pInternalField->GetPointsToWin());
}

bool NetworkField::LobbyServerLost() const {
  return m_bGameOver && GetMatchEndRow(m_Verdict.cause).rule == VerdictRule::kServerLost;
}

const Player* NetworkField::GetMatchWinner() { return m_bGameOver ? m_Verdict.winner : PointsWinner(); }

bool NetworkField::IsWaitingForConnection() {
  if (m_bGameOver) return false;
  if (m_bPausedForConnection || IsAwaitingTheLobby()) return true;
  // The monitor's own bounds may be long (the watched field waits); the
  // screen says at once that the peer went quiet.
  return IsPlayingOrAboutTo() && m_pMonitor->IsMonitoring() && m_pMonitor->GetSilenceMs() >= kSilenceShownMs;
}

void NetworkField::EndGame() {
  m_bLocalQuit = true;
  // A match that is over has nothing left to end or to tell: the game
  // signals the end of every match, also of one the field ended itself
  // (no second word to the peers, no second report).
  if (m_uState == kOver) return;
  // The host's last state goes before its word: the peers end on the same
  // points.
  if (IsHost() && m_uState == kRunning) SendFieldData();
  SendWord(kPacketQuit, m_uLocalPlayerId);
  if (StoodStillPastThePeersBound(GetAppMilliseconds())) {
    // The peer heard nothing from this side for longer than it waits for
    // a link: it ended the match with this side's player vanished before
    // the leaving could reach it, and this side says the same.
    const Player* local = OwnPlayer();
    EndFor(MatchEndCause::kLocalPlayerAway, GetSessionUser(local), local);
  } else {
    EndFor(MatchEndCause::kLocalPlayerLeft);
  }
  // The peers' link goes a moment later: cut at once, it could close before
  // the word of leaving was out, and the peers would take the player for
  // vanished.
  if (GetQuibAccess().GetState() > kConnectedToLobby) m_LeaveDisconnectMs = GetAppMilliseconds() + kLeaveWordMs;
  if (m_iGameType == kGameTypeOtp)
    if (Quib::GameSessionPersistent* session = CurrentSession()) session->SubmitReport(nullptr);
  if (IsHost()) FinalGamecast();
}

void NetworkField::AwardAchievement(Player*, uint32_t id) {
  if (m_pMonitor->GetState() == NetworkMonitor::CONNECTIONSTATE_SERVER_DISC) return;
  Rewards::GetInstance().AwardAchievement(int32_t(LobbyLoginSlotIndex()), id);
}

void NetworkField::AwardGameplayCredit(Player* player, uint32_t amount) {
  if (player != nullptr) Rewards::GetInstance().AwardGameplayCredit(player->GetName(), amount);
}

void NetworkField::Pause(bool byUser) {
  Field::Pause(byUser);
  m_pMonitor->SuspendPeerMonitoring();
  if (m_pMonitor->GetState() != NetworkMonitor::CONNECTIONSTATE_HOST_DISC) SendWord(kPacketPauseState, 0);
}

void NetworkField::Resume() {
  Field::Resume();
  m_pMonitor->ResumePeerMonitoring();
  if (m_pMonitor->GetState() != NetworkMonitor::CONNECTIONSTATE_HOST_DISC) SendWord(kPacketPauseState, 1);
}

void NetworkField::StopNetwork() {
  m_pMonitor->Stop();
  if (Quib::GameSessionPersistent* session = CurrentSession()) session->CreateRematchParameters(8);
}

bool NetworkField::IsOnlineLeagueGame() {
  if (GetQuibAccess().GetState() < kSuspended) {
    QV_TRACE("VORO", "WARNING: Trying to check Online League game status while not suspended.");
    return false;
  }
  Quib::GameSessionPersistent* session = CurrentSession();
  return session != nullptr && session->GetParameters() != nullptr && session->GetParameters()->KeyExists("OLGID");
}

void NetworkField::FeedbackPlayers() {
  Quib::GameSessionPersistent* session = CurrentSession();
  if (session == nullptr) return;
  qv::core::String title;
  qv::core::String list;
  Localization::GetInstance().GetString(&title, "VORO_SUBMIT_PLYR_REVIEW");
  Localization::GetInstance().GetString(&list, "VORO_PLYR_REVIEW_FROM_LIST");
  session->ShowOpponentOverlay(title.c_str(), list.c_str());
}

bool NetworkField::AreAllPlayersReady() {
  QV_TRACE("VORO", "NetworkField::AreAllPlayersReady");
  if (GetQuibAccess().GetState() < kSuspended) {
    QV_ASSERT_MSG(false, "Trying to query network player status while not suspended.");
    return false;
  }
  Quib::GameSessionPersistent* session = CurrentSession();
  if (session == nullptr || session->GetUserList() == nullptr) return false;
  Quib::List<Quib::GameUser>* users = session->GetUserList();
  for (uint32_t i = 0; i < users->GetNumberOfElements(); ++i) {
    Quib::GameUser* user = users->GetElementAt(i);
    if (user == nullptr) continue;
    QV_TRACE("VORO", "NetworkField::AreAllPlayersReady %d %s %c", int(i), user->GetName(), IsReady(user) ? 'T' : 'F');
    if (!IsReady(user)) return false;
  }
  return true;
}

void NetworkField::PauseForConnection() {
  if (m_pInternalField != nullptr) m_pInternalField->Pause(false);
  m_bPausedForConnection = true;
}

void NetworkField::ConnectionStateChanged() {
  // The first verdict stands: a departure is one only once the lobby
  // answered since (AwaitTheLobby), so a server lost later is no reason.
  if (m_bGameOver) return;
  switch (m_pMonitor->GetState()) {
    case NetworkMonitor::CONNECTIONSTATE_GREEN:
      m_bPausedForConnection = false;
      if (m_pInternalField != nullptr) m_pInternalField->Resume();
      break;
    case NetworkMonitor::CONNECTIONSTATE_YELLOW: PauseForConnection(); break;
    case NetworkMonitor::CONNECTIONSTATE_RED:
      PauseForConnection();
      m_iPendingAlert = 0;
      if (const Player* other = TheOtherPlayer())
        EndFor(MatchEndCause::kPeerSilent, GetSessionUser(other), other);
      else
        EndFor(MatchEndCause::kPeerSilent);
      break;
    case NetworkMonitor::CONNECTIONSTATE_SERVER_DISC: {
      PauseForConnection();
      // The lobby link went after it stayed unheard through the peer's
      // silence: this side's network was the one cut (the peer's lobby
      // heard from the peer all along). With no lobby left to ask, the cut
      // settles at once.
      if (!IsAwaitingTheLobby() && LobbyUnheardInSilence()) {
        const Player* local = OwnPlayer();
        EndFor(MatchEndCause::kLocalLinkCut, GetSessionUser(local), local);
      }
      if (m_bGameOver || SettleAnAwaitedCut()) break;
      TellPeersTheServerIsLost();
      EndFor(MatchEndCause::kServerLost);
      break;
    }
    case NetworkMonitor::CONNECTIONSTATE_PEER_DISC:
      PauseForConnection();
      if (m_uPeerCount > 0) --m_uPeerCount;
      break;
    case NetworkMonitor::CONNECTIONSTATE_HOST_DISC: {
      PauseForConnection();
      if (m_uPeerCount > 0) --m_uPeerCount;
      const Player* player = nullptr;
      if (Quib::GameUser* user = DepartedWithoutAWord(&player))
        EndFor(MatchEndCause::kHostLinkClosed, user, player);
      else
        EndFor(MatchEndCause::kHostLeft);
      break;
    }
    case NetworkMonitor::CONNECTIONSTATE_CLIENT_DISC: {
      PauseForConnection();
      if (m_uPeerCount > 0) --m_uPeerCount;
      if (m_pWinner != nullptr || m_bLocalQuit || m_bGameOver) break;
      Quib::PeerConnectionManagerConcrete* peers = Quib::GetPeerConnectionManagerConcrete();
      const bool connectionsLeft = peers != nullptr && peers->GetPeerConnections() != nullptr &&
                                   peers->GetPeerConnections()->GetNumberOfElements() > 0;
      const Player* player = nullptr;
      Quib::GameUser* wordless = DepartedWithoutAWord(&player);
      if (m_pMonitor->GetDisconnectCause() == NetworkMonitor::kCauseConnectionLost) {
        if (wordless != nullptr)
          EndFor(MatchEndCause::kPeerLinkLost, wordless, player);
        else
          EndFor(MatchEndCause::kPeerLeft);
      } else if (m_pMonitor->GetDisconnectCause() == NetworkMonitor::kCausePeerLeft && connectionsLeft) {
        ReplaceDepartedPlayer();
        m_pMonitor->ResetState();
        Notify([](FieldObserver& o) { o.Resumed(true); });
        Resume();
        if (m_pInternalField != nullptr) m_pInternalField->Resume();
        m_bPausedForConnection = false;
      } else if (wordless != nullptr) {
        EndFor(MatchEndCause::kPeerLinkClosed, wordless, player);
      } else {
        EndFor(MatchEndCause::kPeerLeft);
      }
      break;
    }
    default: break;
  }
}

Quib::GameUser* NetworkField::DepartedWithoutAWord(const Player** player) {
  Quib::PeerConnection* departed = m_pMonitor->GetLastDepartedPeer();
  Quib::GameUser* user = departed != nullptr ? departed->GetGameUser() : nullptr;
  if (user == nullptr) return nullptr;
  // A player who said "quit" left the match; any other departure is a
  // vanished player, whom the report marks.
  *player = nullptr;
  for (uint32_t i = 0; i < m_uAttached; ++i) {
    if (m_Attached[i].user != user || m_Attached[i].player == nullptr) continue;
    if (m_Attached[i].player->m_bQuit) return nullptr;
    *player = m_Attached[i].player;
  }
  return user;
}

void NetworkField::AwaitTheLobby(MatchEndCause cause, Quib::GameUser* user, const Player* player) {
  const char* userName = user != nullptr ? user->GetName() : "";
  LobbyApiRefT* lobby = Quib::GetLobbyHandle();
  if (lobby == nullptr) {
    // No lobby to ask (a field without a session): the departure stands.
    Settle(cause, userName, player);
    return;
  }
  m_AwaitedCause = cause;
  snprintf(m_AwaitedUser, sizeof m_AwaitedUser, "%s", userName);
  snprintf(m_AwaitedPlayer, sizeof m_AwaitedPlayer, "%s", player != nullptr ? player->GetName() : "");
  m_iKeepAlivesBefore = LobbyApiStatus(lobby, PELL_FOURCC('k', 'a', 'n', 's'), nullptr, 0);
  if (LobbyApiControl(lobby, PELL_FOURCC('p', 'i', 'n', 'g'), 0, 0, nullptr) != 0) {
    // The local lobby link is closed already: the peer's went with the
    // server, here as there.
    if (!SettleAnAwaitedCut()) Settle(MatchEndCause::kServerLost, nullptr, nullptr);
    return;
  }
  const int32_t timeout = LobbyApiStatus(lobby, PELL_FOURCC('r', 't', 'i', 'm'), nullptr, 0);
  m_AwaitDeadlineMs = GetAppMilliseconds() + 2 * (timeout > 0 ? uint64_t(timeout) : kDefaultLobbyTimeoutMs);
  QV_TRACE("VORO", "NetworkField: %s (%s); the lobby server is asked whether it is there",
           GetMatchEndRow(cause).reason, m_AwaitedUser[0] != '\0' ? m_AwaitedUser : "nobody named");
}

void NetworkField::CheckTheLobby(uint64_t now) {
  if (!IsAwaitingTheLobby() || m_bGameOver) return;
  LobbyApiRefT* lobby = Quib::GetLobbyHandle();
  const bool answered =
      lobby != nullptr && LobbyApiStatus(lobby, PELL_FOURCC('k', 'a', 'n', 's'), nullptr, 0) != m_iKeepAlivesBefore;
  const Player* player = nullptr;
  for (uint32_t i = 0; m_pInternalField != nullptr && i < m_pInternalField->GetNumberOfPlayers(); ++i)
    if (m_AwaitedPlayer[0] != '\0' && strcmp(m_pInternalField->GetPlayer(i)->GetName(), m_AwaitedPlayer) == 0)
      player = m_pInternalField->GetPlayer(i);
  if (answered) {
    // The server is there: the peer went on its own (or this side's
    // network came back, too late).
    Settle(m_AwaitedCause, m_AwaitedUser, player);
  } else if (now >= m_AwaitDeadlineMs) {
    // Twice its time-out without a word: the lobby link is as good as lost,
    // and nobody can say who went.
    if (!SettleAnAwaitedCut()) Settle(MatchEndCause::kLobbyUnanswered, nullptr, nullptr);
  }
}

bool NetworkField::SettleAnAwaitedCut() {
  if (!IsAwaitingTheLobby() || m_AwaitedCause != MatchEndCause::kLocalLinkCut) return false;
  Settle(m_AwaitedCause, m_AwaitedUser, OwnPlayer());
  return true;
}

const Player* NetworkField::OwnPlayer() {
  if (m_pInternalField == nullptr || m_uLocalPlayerId >= m_pInternalField->GetNumberOfPlayers()) return nullptr;
  return m_pInternalField->GetPlayer(m_uLocalPlayerId);
}

void NetworkField::TellPeersTheServerIsLost() {
  if (m_bToldServerLost || m_bGameOver) return;
  m_bToldServerLost = true;
  // Straight to the monitor: SendPacket sends nothing once the server is lost.
  uint8_t body[kWordPacketSize];
  EncodeWord(m_uLocalPlayerId | kQuitServerLost, body);
  m_pMonitor->Send(kPacketQuit, body, sizeof body);
}

const Player* NetworkField::TheOtherPlayer() {
  // With more players a silence names nobody.
  if (m_pInternalField == nullptr || m_pInternalField->GetNumberOfPlayers() != 2) return nullptr;
  return m_pInternalField->GetPlayer(m_uLocalPlayerId == 0 ? 1 : 0);
}

void NetworkField::ReplaceDepartedPlayer() {
  // A computer player takes the departed user's location.
  Quib::PeerConnection* departed = m_pMonitor->GetLastDepartedPeer();
  Quib::GameUser* user = departed != nullptr ? departed->GetGameUser() : nullptr;
  if (user == nullptr || m_pInternalField == nullptr) return;
  for (uint32_t i = 0; i < m_uAttached; ++i) {
    if (!Quib::Facade::IsSameUser(m_Attached[i].user->GetName(), user->GetName())) continue;
    const uint32_t location = LocationOf(m_Attached[i].player);
    if (location >= MAX_LOCATIONS) return;
    m_pInternalField->AddAiPlayer(location, 0);
    m_Attached[i].player = m_pInternalField->GetPlayerAtLocation(location);
    return;
  }
}

uint32_t NetworkField::LocationOf(const Player* player) {
  for (uint32_t location = 0; location < MAX_LOCATIONS && m_pInternalField != nullptr; ++location)
    if (player != nullptr && m_pInternalField->GetPaddle(location) == player->GetPaddle()) return location;
  return kNoLocation;
}

void NetworkField::PacketReceived(uint32_t received, const void* data, uint32_t size) {
  const uint32_t tries = GetNumberOfPlayers();
  uint32_t failed = 0;
  const uint32_t kind = CorrectPacketKind(received, tries, &failed);
  for (uint32_t t = 0; t < failed; ++t) {
    char text[5];
    char tried[5];
    FormatKind(received, text);
    FormatKind(received - t, tried);
    QV_TRACE("VORO", "Unknown packet type: %s (corrected %s, size: %u ", text, tried, size);
    QV_ASSERT_MSG(false, "Unknown packet type.");
  }
  if (kind == 0) return;
  if (size != PacketSize(kind) || data == nullptr) {
    QV_ASSERT_MSG(false, "Improperly sized packet");
    return;
  }
  const auto* body = static_cast<const uint8_t*>(data);
  const bool host = IsHost();
  const bool checkRoles = !m_bUsingRebroadcaster;
  const bool clientKind = kind == kPacketFieldData || kind == kPacketEndGame || kind == kPacketStat ||
                          kind == kPacketAchievement || kind == kPacketGameplayCredits;
  if (clientKind && host) {
    if (checkRoles) QV_ASSERT_MSG(kind != kPacketFieldData, "Only the client should receive this packet.");
    return;
  }
  if ((kind == kPacketPlayerInfo || kind == kPacketReady) && !host) {
    if (checkRoles)
      QV_ASSERT_MSG(kind != kPacketPlayerInfo, "Only the host should receive this packet.");
    if (checkRoles) QV_ASSERT_MSG(kind != kPacketReady, "Client received 'redy' packet");
    return;
  }
  if (m_pInternalField == nullptr) return;
  switch (kind) {
    case kPacketFieldData: HandleFieldData(body); break;
    case kPacketPlayerInfo: {
      PlayerInfoPacket packet;
      DecodePlayerInfo(body, &packet);
      if (packet.playerId >= m_pInternalField->GetNumberOfPlayers()) {
        QV_ASSERT_MSG(false, "Invalid player specified.");
        break;
      }
      m_pInternalField->GetPlayer(packet.playerId)->GetPaddle()->SetPosition(Vec4(packet.x, packet.y, 0.0f));
      break;
    }
    case kPacketEndGame:
      EndFor(MatchEndCause::kHostSaidItIsOver);
      break;
    case kPacketPauseState: {
      if (host && failed > 0) SendPacket(kind, data, size);
      const uint32_t value = DecodeWord(body);
      if (m_uState == kRunning && value == 0) {
        Notify([](FieldObserver& o) { o.Paused(true); });
        m_uState = kPausedByUser;
        m_pMonitor->SuspendPeerMonitoring();
      } else if (m_uState == kPausedByUser && value == 1) {
        Notify([](FieldObserver& o) { o.Resumed(true); });
        m_uState = kRunning;
        m_pMonitor->ResumePeerMonitoring();
      }
      break;
    }
    case kPacketStat: {
      StatPacket packet;
      DecodeStat(body, &packet);
      Player* player = m_pInternalField->GetPlayerAtLocation(packet.location);
      if (player == nullptr) break;
      if (packet.kind == kStatHits) ++player->m_uHits;
      else if (packet.kind == kStatMiss) ++player->m_uMisses;
      else if (packet.kind == kStatServe) ++player->m_uServes;
      break;
    }
    case kPacketAchievement: {
      const uint32_t id = DecodeWord(body);
      for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel)
        if (LocalPlayer* local = m_pInternalField->GetLocalPlayer(channel)) AwardAchievement(local, id);
      break;
    }
    case kPacketGameplayCredits: {
      GameplayCreditsPacket packet;
      DecodeGameplayCredits(body, &packet);
      for (uint32_t i = 0; i < m_pInternalField->GetNumberOfPlayers() && i < MAX_LOCATIONS; ++i) {
        Player* player = m_pInternalField->GetPlayer(i);
        if (Quib::Facade::IsSameUser(player->GetName(), packet.name)) {
          AwardGameplayCredit(player, packet.amount);
          break;
        }
      }
      break;
    }
    case kPacketReady: HandleReady(DecodeWord(body)); break;
    case kPacketQuit: {
      if (host) SendPacket(kind, data, size);
      const uint32_t word = DecodeWord(body);
      const uint32_t id = word & ~kQuitServerLost;
      // A peer that lost its lobby server: nobody won, as there.
      if ((word & kQuitServerLost) != 0 && id != m_uLocalPlayerId && id < m_pInternalField->GetNumberOfPlayers()) {
        if (m_uState == kRunning && host) SendFieldData();
        m_pInternalField->GetPlayer(id)->m_bQuit = true;
        EndFor(MatchEndCause::kPeerServerLost);
        break;
      }
      if (id < m_pInternalField->GetNumberOfPlayers() && id < MAX_LOCATIONS)
        m_pInternalField->GetPlayer(id)->m_bQuit = true;
      // With the only other player gone the host's field stops at once, on
      // the points the leaver last saw, rather than playing on until the
      // link closes.
      if (host && id != m_uLocalPlayerId && m_pInternalField->GetNumberOfPlayers() == 2 && !m_bGameOver) {
        if (m_uState == kRunning) SendFieldData();
        EndFor(MatchEndCause::kPeerLeft);
      }
      break;
    }
    default: break;
  }
}

void NetworkField::HandleFieldData(const uint8_t* body) {
  // Once the match is over here its points stand: what the screen and the
  // log said of its end is what the report says.
  if (m_bGameOver) return;
  FieldDataPacket packet;
  DecodeFieldData(body, &packet);
  if (m_uState == kWaiting) {
    m_pInternalField->AddUnservedBall(kFastBall);
    m_uState = kRunning;
  }
  for (uint32_t i = 0; i < m_pInternalField->GetNumberOfPlayers() && i < kPacketPlayers; ++i) {
    Player* player = m_pInternalField->GetPlayer(i);
    if (player->m_uScore == packet.scores[i]) continue;
    player->m_uScore = packet.scores[i];
    Notify([player](FieldObserver& o) { o.PlayerScored(player); });
  }
  // The local paddle is the one object the client owns: the state carries
  // it as the host last heard it, a round trip behind, and taking it would
  // undo every move made since.
  for (uint32_t i = 0; i < m_pInternalField->GetNumberOfObjects() && i < kPacketObjects; ++i)
    if (i != m_uLocalPlayerPaddleId)
      m_pInternalField->GetVoroObject(i)->SetPosition(Vec4(packet.x[i], packet.y[i], 0.0f));
}

void NetworkField::HandleReady(uint32_t playerId) {
  QV_TRACE("VORO", "NetworkField::ProcessReadyPacket %d", int(playerId));
  if (playerId >= m_pInternalField->GetNumberOfPlayers() || playerId >= MAX_LOCATIONS) return;
  Quib::GameUser* user = GetSessionUser(m_pInternalField->GetPlayer(playerId));
  if (user == nullptr) return;
  SetReady(user, true);
  QV_TRACE("VORO", "NetworkField::ProcessReadyPacket %d %s", int(playerId), user->GetName());
}

void NetworkField::GameOver(Player* winner) {
  if (!IsHost()) {
    QV_ASSERT_MSG(false, "Only the host should receive this message.");
    return;
  }
  // A verdict settled stands: the host's field does not end it twice.
  if (m_bGameOver) return;
  FinalGamecast();
  SendFieldData();
  m_pWinner = winner;
  SendEndGame();
  EndFor(MatchEndCause::kPointsReached);
}

void NetworkField::PeriodChanged(uint32_t period) {
  GamecastLink* gamecast = GetGamecastLink();
  if (gamecast == nullptr) return;
  gamecast->RecordStat(0, int32_t(period));
  gamecast->RecordStat(1, int32_t(m_pInternalField->GetPeriodMilliseconds()));
  gamecast->AllowBroadcast();
}

void NetworkField::PlayerScored(Player* player) {
  Notify([player](FieldObserver& o) { o.PlayerScored(player); });
  GamecastLink* gamecast = GetGamecastLink();
  if (gamecast == nullptr) return;
  const uint32_t players = m_pInternalField->GetNumberOfPlayers();
  uint32_t index = players;
  for (uint32_t i = 0; i < players && i < MAX_LOCATIONS; ++i)
    if (m_pInternalField->GetPlayer(i) == player) index = i;
  if (index == players) {
    QV_TRACE("VORO", "Could not find scoring player");
    return;
  }
  const uint32_t side = index % 2;
  gamecast->RecordStat(1, int32_t(m_pInternalField->GetPeriodMilliseconds()));
  gamecast->RecordStat(4, int32_t(side));
  gamecast->RecordStat(5 + side + m_pInternalField->GetPeriod() * players, int32_t(player->m_uPeriodScore));
  gamecast->AllowBroadcast();
}

void NetworkField::BallServed(Ball* ball) {
  Notify([ball](FieldObserver& o) { o.BallServed(ball); });
}

void NetworkField::PlayerHitBall(Player* player) {
  SendCredit(player, 1);
  if (const uint32_t credit = StreakCredit(player->m_uHitStreak)) SendCredit(player, credit);
  Notify([player](FieldObserver& o) { o.PlayerHitBall(player); });
}

void NetworkField::StatEvent(uint32_t kind, Player* player, uint32_t amount) {
  if (!IsHost() || m_pMonitor->GetState() == NetworkMonitor::CONNECTIONSTATE_HOST_DISC) return;
  StatPacket packet;
  packet.location = LocationOf(player);
  packet.kind = kind;
  packet.amount = amount;
  uint8_t body[StatPacket::kSize];
  EncodeStat(packet, body);
  SendPacket(kPacketStat, body, sizeof(body));
}

}  // namespace Voro
