// Every way a networked match can end, one row each: the line its field's
// log gives the end, and the rule its verdict (who won, whether a player
// vanished, whether the match counts at all) follows. The network field
// ends a match only by naming one of these causes, and settles its
// verdict from the row in one place (NetworkField::EndFor).
#pragma once

#include <cstdint>

namespace Voro {

enum class MatchEndCause : uint8_t {
  kFieldNotMade,       // the field could not be made
  kAlone,              // the other player never came into the match's session
  kPointsReached,      // the host's own field: a player reached the points to win
  kHostSaidItIsOver,   // the host's "endg": a player reached the points to win
  kLocalPlayerLeft,    // the local player left (Escape, the game's own end)
  kPeerLeft,           // the peer said "quit", or its link closed after it did
  kHostLeft,           // the host's link closed after its word of leaving
  kGameSignalled,      // a client whose game signalled the end of the match
  kPeerSilent,         // nothing heard from the peer for the monitor's bound
  kPeerLinkLost,       // the peer's link closed on an unanswered probe
  kPeerLinkClosed,     // the peer's link closed without a word of leaving
  kHostLinkClosed,     // the host's link closed without a word of leaving
  kLocalPlayerAway,    // the peer went quiet while this side's own frames stood still
  kLocalLinkCut,       // the peer went quiet while this side's lobby went unheard too
  kServerLost,         // this side lost its lobby server
  kPeerServerLost,     // the peer's word: its side lost the lobby server
  kLobbyUnanswered,    // a vanishing waited for the lobby, which never answered
  kCount
};

// How a cause's verdict is decided.
enum class VerdictRule : uint8_t {
  // The one with the points to win, else the one with the most points;
  // nobody on a draw.
  kByPoints,
  // The peer's link went: once the local lobby server answered after it
  // went, the peer vanished and the one who stayed won (the points to win
  // still count first). Until then the local lobby link may be going too,
  // and with it the peer's: nobody is named yet.
  kVanishing,
  // The lobby server is lost (here, there, or it never answered): the match
  // counts for nobody and nobody vanished; its report says "LOST".
  kServerLost,
  // No match was played: nobody won.
  kNoMatch,
};

class Player;

struct MatchEndRow {
  MatchEndCause cause;
  const char* name;    // the cause's name, as the field screen's adaptor gives it
  const char* reason;  // the field's log: "the match ended (REASON)"
  VerdictRule rule;
};

// What a verdict is made from, as the field stood when the match ended.
struct VerdictFacts {
  const Player* byPoints = nullptr;  // the points' winner (kByPoints), null on a draw
  bool pointsReached = false;        // that one reached the points to win
  const Player* stayed = nullptr;    // a match of two whose peer vanished: the one who stayed
};
// The winner a row's rule gives; null: nobody won.
const Player* DecideWinner(const MatchEndRow& row, const VerdictFacts& facts);

// The row of `cause`; the row of kCount for a value outside the list.
const MatchEndRow& GetMatchEndRow(MatchEndCause cause);
// The list in order, kCount rows.
const MatchEndRow* GetMatchEndRows();

}  // namespace Voro
