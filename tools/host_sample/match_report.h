// The sample host's report of a networked match, made as a game makes its
// own at the match's end: through IVoro, created, filled and submitted by
// each host for itself, with both players' names, the points the field
// ended with and how it ended. The library adds what it knows of the match
// (its players as the session has them, a player whose link went) and
// holds a report it cannot send for the player's next sign-in.
#pragma once

#include <string>

#include "host/shell/testtools/voro_test_tools.h"
#include "host/shell/voro_interfaces.h"

// The two sides of a match as the field's score boards list them, in the
// field's order of players (the session's order of its users).
struct MatchSides {
  std::string names[2];
  int points[2] = {0, 0};
  // The field's verdict: its lobby server was lost (the report's end is
  // "LOST", whatever the host's own end).
  bool serverLost = false;
};
// False when the view lists fewer than two boards (no match on the field).
bool ReadMatchSides(const VoroFieldView& view, MatchSides* sides);

// How the match ended for this host: its player left it (Escape), or the
// field ended it (the points to win, the peer gone, the server lost).
enum class MatchEnd { kPlayerLeft, kFieldEnded };

// The report's "END" value for an end: "LOST" for a match whose server was
// lost (the library puts that in the report itself), else "LEFT" or "OVER".
const char* MatchEndTag(MatchEnd end, bool serverLost);

// Creates, fills and submits the report; false, saying why, when the
// library gave no report to fill. Prints what went out.
bool ReportMatch(IVoro* voro, const MatchSides& sides, MatchEnd end);
