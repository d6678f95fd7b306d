// Whether a game record the lobby sent agrees with itself: every reader that
// takes a record as the game the player is in (the current game session,
// the match's persistent session) takes it only through this check. (The
// lobby's list reads only counts off a record, each bounded by its reader.)
#pragma once

#include "pellnet/lobbyapi.h"

namespace Quib {

// The players a record lists: its leading entries with a persona, among
// those its count names.
int32_t PlayRecordListedPlayers(const LobbyApiPlayT& record);

// True when the record's count of players is within a game's, each player
// it counts has an entry and, given the `text` it was read from, the count
// the text names is that count (the reader bounds a count by the players
// that came, so a lie shows only here). Otherwise the record is refused:
// says so in the log, with `reader` (who refuses it), and answers false.
bool PlayRecordAgrees(const LobbyApiPlayT& record, const char* text, const char* reader);

}  // namespace Quib
