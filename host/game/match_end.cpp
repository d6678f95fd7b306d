/*
 * Maps each cause of a match's end to its log text and verdict rule, then applies that rule to the
 * facts to name a winner. The table is indexed directly by the cause's value, so its order must
 * match the enum; a compile-time check enforces this. Callers fetch a row first and pass it to
 * DecideWinner.
 */
#include "host/game/match_end.h"

namespace Voro {
namespace {

constexpr uint32_t kCauses = uint32_t(MatchEndCause::kCount);

// The extra last row, at index kCount, is the fallback for values that name no cause. A new cause
// needs its row at the same position as in the enum.
constexpr MatchEndRow kRows[kCauses + 1] = {
    {MatchEndCause::kFieldNotMade, "FIELD_NOT_MADE", "the field could not be made", VerdictRule::kNoMatch},
    {MatchEndCause::kAlone, "ALONE", "the other player is not in the match's session", VerdictRule::kNoMatch},
    {MatchEndCause::kPointsReached, "POINTS", "a player reached the points to win", VerdictRule::kByPoints},
    {MatchEndCause::kHostSaidItIsOver, "POINTS", "the host ended it: a player reached the points to win",
     VerdictRule::kByPoints},
    {MatchEndCause::kLocalPlayerLeft, "LEFT", "the local player left it", VerdictRule::kByPoints},
    {MatchEndCause::kPeerLeft, "PEER_LEFT", "the peer left", VerdictRule::kByPoints},
    {MatchEndCause::kHostLeft, "PEER_LEFT", "the host left", VerdictRule::kByPoints},
    {MatchEndCause::kGameSignalled, "LEFT", "the game signalled its end", VerdictRule::kByPoints},
    {MatchEndCause::kPeerSilent, "VANISHED", "the link to the peer stayed too poor", VerdictRule::kVanishing},
    {MatchEndCause::kPeerLinkLost, "VANISHED", "the peer was lost", VerdictRule::kVanishing},
    {MatchEndCause::kPeerLinkClosed, "VANISHED", "the peer's link closed without a word of leaving",
     VerdictRule::kVanishing},
    {MatchEndCause::kHostLinkClosed, "VANISHED", "the host's link closed without a word of leaving",
     VerdictRule::kVanishing},
    {MatchEndCause::kLocalPlayerAway, "VANISHED", "this side stood still: its own player was away",
     VerdictRule::kVanishing},
    {MatchEndCause::kLocalLinkCut, "VANISHED",
     "this side's network was cut: its lobby went unheard while the peer was silent", VerdictRule::kVanishing},
    {MatchEndCause::kServerLost, "SERVER_LOST", "the lobby server was lost", VerdictRule::kServerLost},
    {MatchEndCause::kPeerServerLost, "SERVER_LOST", "the lobby server was lost", VerdictRule::kServerLost},
    {MatchEndCause::kLobbyUnanswered, "SERVER_LOST", "the lobby server did not answer", VerdictRule::kServerLost},
    {MatchEndCause::kCount, "", "no reason given", VerdictRule::kNoMatch},
};

// Compares each row's cause with its own index, fallback included, so a swapped or missing row
// stops the build instead of giving a match the wrong verdict.
constexpr bool RowsInOrder() {
  for (uint32_t i = 0; i <= kCauses; ++i)
    if (uint32_t(kRows[i].cause) != i) return false;
  return true;
}
static_assert(RowsInOrder(), "one row a cause, in the order of MatchEndCause");

}  // namespace

const MatchEndRow& GetMatchEndRow(MatchEndCause cause) {
  const uint32_t index = uint32_t(cause);
  // With 17 causes, 16 is the last real row; 17 and a stray 200 both land on row 17.
  return kRows[index < kCauses ? index : kCauses];
}

const MatchEndRow* GetMatchEndRows() { return kRows; }

const Player* DecideWinner(const MatchEndRow& row, const VerdictFacts& facts) {
  switch (row.rule) {
    case VerdictRule::kByPoints: return facts.byPoints;
    // If the vanished player led 3 to 2 in a match to 5, the one who stayed wins; had the leader
    // reached 5, the points would decide. With no known stayer, the points decide too.
    case VerdictRule::kVanishing:
      // The points to win, reached before the peer went, still count.
      if (facts.pointsReached || facts.stayed == nullptr) return facts.byPoints;
      return facts.stayed;
    case VerdictRule::kServerLost:
    case VerdictRule::kNoMatch: return nullptr;
  }
  // Reached only by a rule value outside the enum, since every case above returns.
  return nullptr;
}

}  // namespace Voro
