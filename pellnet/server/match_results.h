/*
 * pelld's count of played matches: the one place that decides what a match
 * report ('rank') is worth. The results board and the online leagues take
 * only the results decided here, so the two never disagree.
 *
 * pelld believes what it saw, not what a client says: a match is one that
 * pelld started ('gsta') with two players, known by its players' accounts
 * and its start time ("WHEN" of the game text, epoch seconds that no other
 * match of this server shares, which the players' reports repeat). A
 * report counts only for such a match and only from the session of one of
 * its players' accounts, once per player. The result stands when
 *   - the two players' reports agree (the same scores and the same players
 *     marked vanished, "DISC0"/"DISC1"), or
 *   - one report came and the other player left the game or signed out of
 *     their own accord, or
 *   - one report came, the report bound (ServerOptions::reportWaitMs) has
 *     passed since the match's last evidence of play (the first report, or
 *     later game traffic of its players), and the other player is not both
 *     present (in the game, signed in) and active (heard within the bound).
 * A session that pelld itself dropped (for a bound or overload) is no word
 * of its player: the match waits for the bound, and the player's account
 * may still report from a new session.
 * Reports that disagree (both claim the win; each marks the other vanished
 * while both stayed signed in) give no result and are logged as disputed.
 * An unsettled match is never forgotten while a settled one can go instead.
 * Server thread only.
 */
#ifndef PELLNET_SERVER_MATCH_RESULTS_H
#define PELLNET_SERVER_MATCH_RESULTS_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "pellnet/server/lobby_server.h"
#include "pellnet/server/session_bounds.h"

namespace pelld {

struct Session;
struct Game;

// One player's word on a match, in the match's player order.
struct MatchReport {
    bool in = false;
    int32_t score[2] = {0, 0};
    bool vanished[2] = {false, false};
    std::string league;  // "OLID" of an online-league game ("GTYP" 1), else empty
};

struct PlayedMatch {
    int32_t game = 0;
    uint32_t when = 0;           // the start time the players' game texts carry
    std::string players[2];      // personas, in the game's order (for the boards)
    int32_t users[2] = {};       // the players' accounts (user ids): reports go by these
    uint64_t sessions[2] = {};   // the lobby sessions that played it
    bool left[2] = {};           // that player left the game or signed out of its own accord
    MatchReport reports[2];
    int64_t firstReportMs = 0;   // server clock of the first report, 0 before
    int64_t lastTrafficMs = 0;   // server clock of the match's last game traffic
    bool settled = false;
};

// What a settled match gives the boards.
struct MatchResult {
    std::string players[2];
    int32_t score[2] = {0, 0};
    int winner = -1;  // 0 or 1; -1 a draw
    std::string league;
};

struct MatchResultsState {
    int32_t reportWaitMs = 120000;  // ServerOptions::reportWaitMs
    // Newest last. Settled matches stay a while, so that a repeated or late
    // report is known for what it is.
    std::deque<PlayedMatch> matches;
    // Matches started by account (user id): a pair cannot farm results
    // faster than matches are played.
    std::map<int32_t, RateBucket> starts;
};

// The most matches remembered; the oldest settled one goes first, an
// unsettled one (which then gives no result) only when none is settled.
constexpr size_t kMaxRememberedMatches = 1024;
// Unsettled matches one account may have: a start beyond it is refused.
constexpr size_t kMaxOpenMatchesPerAccount = 16;
// Matches one account may start: this many at once, then one each while.
constexpr int32_t kMatchStartsAtOnce = 10;
constexpr int32_t kMatchStartsPerMinute = 20;

// Whether the game's players may start a new match: 0, or the refusal's
// code ('full': one of them has as many unsettled matches as one may;
// 'rate': one of them started as many matches as one may in a while).
uint32_t MatchStartRefusal(LobbyServer::Impl& impl, const Game& game);
// The host started the game's match: remembered when it has two players.
void NoteMatchStart(LobbyServer::Impl& impl, const Game& game);
// Traffic of the game's play (a player's game request, the rebroadcaster's
// relay): the evidence from which the report bound counts.
void NoteGameTraffic(LobbyServer::Impl& impl, int32_t game);
// The session's player left the game of its own accord.
void MatchPlayerLeft(LobbyServer::Impl& impl, int32_t game, uint64_t session);
// A player's report; answers 0 when taken, else why it was ignored:
// 'ngam' no match of this player, 'dupl' a repeat or a match already decided.
uint32_t TakeMatchReport(LobbyServer::Impl& impl, const Session& reporter, const char* report);
// A lobby session closed: the matches it played may settle on the other's
// report when its client closed it, not when pelld dropped it.
void MatchSessionClosed(LobbyServer::Impl& impl, const Session& session);
// Settles the matches whose report bound has passed.
void SettleDueMatches(LobbyServer::Impl& impl, int64_t nowMs);

}  // namespace pelld

#endif
