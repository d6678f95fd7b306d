/*
 * Works out what a finished match earns the local player, and sends a finished local game to the
 * lobby. MatchEnded drives it all: it finds the local player, carries on or resets the win streak,
 * then gives the one-on-one awards and, last, makes the report. The streak's opponent, channel and
 * count are kept in the single instance between matches, so the order in which matches end
 * matters.
 */
#include "host/game/rewards.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/core/debug/assert.h"
#include "host/framework/quib_access.h"
#include "host/game/field.h"
#include "host/game/match_signals.h"
#include "host/game/player.h"
#include "quib/core/dictionary/dictionary_concrete.h"

namespace Voro {
namespace {

struct UnlockablePaddle {
  uint32_t index;
  const char* id;
  const char* name;
};
constexpr UnlockablePaddle kPaddles[] = {{0, "983001", "PaddleGreen"},
                                         {1, "983002", "PaddleBlue"},
                                         {2, "983003", "PaddleRed"},
                                         {3, "983004", "PaddleWhite"},
                                         {4, "983005", "PaddleYellow"}};

constexpr uint32_t kNetworkedWin = 3;
// This is an achievement id, not a count; the length of the streak is tested against kStreakAbove.
constexpr uint32_t kWinStreak = 5;
constexpr uint32_t kStreakAbove = 4;
constexpr uint32_t kOneOnOneWon = 980003;
constexpr uint32_t kOneOnOneEnded = 980002;
constexpr uint32_t kLeadAbove7 = 980010;
constexpr uint32_t kLeadAbove3 = 980009;
constexpr uint32_t kLeadAbove1 = 980008;
constexpr uint32_t kReportSize = 1024;
constexpr int32_t kLobbyConnected = 3;

}  // namespace

Rewards& Rewards::GetInstance() {
  static Rewards instance;
  return instance;
}

void Rewards::AwardAchievement(int32_t channel, uint32_t id) {
  QV_TRACE("VORO", "AwardAchievement %d %d", channel, static_cast<int>(id));
}

void Rewards::AwardGameplayCredit(const char* name, uint32_t amount) {
  QV_TRACE("VORO", "AwardGameplayCredit %s %d", name != nullptr ? name : "", static_cast<int>(amount));
}

// The result points to a literal, so the caller must not free it.
const char* Rewards::GetPaddleName(const char* id) {
  if (id == nullptr) return nullptr;
  for (const UnlockablePaddle& paddle : kPaddles)
    if (strcmp(paddle.id, id) == 0) return paddle.name;
  return nullptr;
}

void Rewards::ResetStreak() {
  // An empty name and channel -1 mean that no streak is running, and MatchEnded then accepts
  // whichever opponent and channel come first.
  m_LastOpponent[0] = '\0';
  m_LastChannel = -1;
  m_uStreak = 0;
}

void Rewards::MatchEnded(Player* winner, Field* field) {
  // This return comes before the reset below, so a match without a winner leaves a running streak
  // as it was.
  if (winner == nullptr || field == nullptr) return;
  uint32_t localCount = 0;
  Player* local = nullptr;
  int32_t channel = -1;
  for (uint32_t c = 0; c < Field::MAX_CHANNELS; ++c) {
    Player* player = field->GetLocalPlayer(c);
    if (player == nullptr) continue;
    // Only the first local player is kept, but counting goes on so that the checks below can turn
    // away matches with several local players.
    if (++localCount == 1) {
      local = player;
      channel = static_cast<int32_t>(c);
    }
  }
  if (local == nullptr) return;
  const uint32_t players = field->GetNumberOfPlayers();

  bool streakGoesOn = false;
  // A match that fails this test ends the streak: a loss, a local game, or a networked one with
  // more than two players.
  if (local == winner && field->GetFieldType() == Field::kTypeNetworked && players == 2 && localCount == 1) {
    AwardAchievement(channel, kNetworkedWin);
    Player* opponent = field->GetPlayer(0) == local ? field->GetPlayer(1) : field->GetPlayer(0);
    const char* name = opponent != nullptr ? opponent->GetName() : "";
    // The win that brings a new opponent or channel is not counted itself: the streak falls to 0
    // and the next win makes it 1. Against one opponent the fifth win in a row gives the award,
    // and so does each one after it.
    if ((m_LastOpponent[0] == '\0' || strcmp(m_LastOpponent, name) == 0) &&
        (m_LastChannel == -1 || m_LastChannel == channel)) {
      streakGoesOn = true;
      // The buffer is as large as a player's name, 13 bytes, so the name is stored whole. In a
      // smaller one a long name would be cut and fail the comparison at the next match.
      snprintf(m_LastOpponent, sizeof m_LastOpponent, "%s", name);
      m_LastChannel = channel;
      if (++m_uStreak > kStreakAbove) AwardAchievement(channel, kWinStreak);
    }
  }
  if (!streakGoesOn) ResetStreak();

  if (localCount != 1 || players != 2) return;
  int32_t lead = -1000;
  for (uint32_t i = 0; i < players; ++i) {
    Player* other = field->GetPlayer(i);
    if (other == nullptr || other == local) continue;
    // The scores are unsigned, so they are cast before subtracting: 3 against 5 gives -2 instead
    // of a huge number.
    const int32_t difference = static_cast<int32_t>(local->m_uScore) - static_cast<int32_t>(other->m_uScore);
    if (difference > lead) lead = difference;
  }
  if (local == winner) {
    AwardAchievement(channel, kOneOnOneWon);
    // The awards add up: a lead of 8 earns all three, a lead of 5 the last two, and a lead of 1
    // none.
    if (lead > 7) AwardAchievement(channel, kLeadAbove7);
    if (lead > 3) AwardAchievement(channel, kLeadAbove3);
    if (lead > 1) AwardAchievement(channel, kLeadAbove1);
  }
  // Winner and loser both get this one.
  AwardAchievement(channel, kOneOnOneEnded);
  if (field->GetFieldType() == Field::kTypeLocal && GetQuibAccess().GetState() > kLobbyConnected)
    ReportOfflineGame(field);
}

void Rewards::ReportOfflineGame(Field* field) {
  PersistentLobbyLink* lobby = GetPersistentLobbyLink();
  if (lobby == nullptr) {
    QV_TRACE("VORO", "Rewards: no persistent lobby link; the offline game is not reported.");
    return;
  }
  char buffer[kReportSize] = {};
  Quib::DictionaryConcrete report(buffer, kReportSize, nullptr);
  report.SetInteger("GTYP", 7);
  report.SetInteger("PNUM", 1);
  report.SetInteger("PLEN", 1);
  report.SetInteger("VENUE", 0);
  report.SetInteger("STATPERC", 100);
  report.SetInteger("POINTS", static_cast<int32_t>(field->GetPointsToWin()));
  Player* player = field->GetPlayer(0);
  char key[32];
  // Each call overwrites the same buffer, so a key is good only until the next call, and two calls
  // in one argument list would yield the same text. The suffix is the player's index, here always
  // 0: "NAME" becomes "NAME0".
  auto Key = [&](const char* word) {
    snprintf(key, sizeof key, "%s%u", word, 0u);
    return key;
  };
  // The name is the login name, while the figures below come from the field's player 0, or are 0
  // when that slot is empty.
  report.SetString(Key("NAME"), GetQuibAccess().GetLocalUserLoginName());
  report.SetInteger(Key("SCORE"), player != nullptr ? static_cast<int32_t>(player->m_uScore) : 0);
  report.SetInteger(Key("TEAM"), GetLocationTeam(0));
  report.SetInteger(Key("WEIGHT"), 0);
  report.SetInteger(Key("SERVES"), player != nullptr ? static_cast<int32_t>(player->m_uServes) : 0);
  report.SetInteger(Key("HITS"), player != nullptr ? static_cast<int32_t>(player->m_uHits) : 0);
  report.SetInteger(Key("MISSES"), player != nullptr ? static_cast<int32_t>(player->m_uMisses) : 0);
  for (const char* word : {"CHEAT", "DISC", "CONC", "QUIT", "NULL"}) report.SetInteger(Key(word), 0);
  // The report and its buffer are on the stack, so this pointer is good only until the function
  // returns.
  lobby->ReportOfflineGame(0, &report);
}

}  // namespace Voro
