/*
 * pelld's count of played matches: the one place that decides what a match
 * report ('rank') is worth. The results board and the online leagues take
 * only the results decided here, so the two never disagree.
 *
 * pelld believes what it saw, not what a client says: a match is one that
 * pelld started ('gsta') with two players, known by its players' accounts
 * and named by the pair of its start second ("WHEN" of the game text) and
 * its number ("AUTH" pelld:N, match_numbers.h), which the players' reports
 * repeat; a report that names no number (one sent again through a one-user
 * game) is taken by WHEN and the players. A report counts only for such a
 * match, only after its start, only from a session of one of its players'
 * accounts, once per player. A player's standing goes by account: present
 * while the account is signed in (from any session) and heard, or reading
 * what it is sent, within the report bound. The result stands when
 *   - the two players' reports agree (the same scores and the same players
 *     marked vanished, "DISC0"/"DISC1"), or
 *   - one report came and the other player left the game or signed out of
 *     their own accord, or
 *   - one report came, the report bound (ServerOptions::reportWaitMs) has
 *     passed since the match's last evidence of play (the first report, or
 *     later game traffic of its players), and the other player is not
 *     present.
 * A player whom the other removed (a kick) or whom pelld dropped for what
 * others sent it is not absent: the other's lone report gives no win. A
 * session that pelld dropped for its own doing (a bound) is no word of its
 * player: the bound decides. Reports that disagree (both claim the win;
 * each marks the other vanished while both stayed signed in) give no
 * result and are logged as disputed. A report whose "END" is "LOST" (its
 * player's host lost the lobby server, or heard the other's say it lost
 * it) gives the match no result: nobody won, as both screens said; an
 * "END" other than "LEFT", "OVER" or "LOST" is no report of a match.
 * A restart of the same game by the same players supersedes its match that
 * has no report; a match still unsettled ServerOptions::matchExpiryMs
 * after its last evidence expires without a result. A match that both its
 * players left (the game or the lobby) still takes a report within the
 * report bound from then: a winner's host leaves the game as soon as the
 * other's link goes and reports after, so the result is not lost by the
 * leaving; one that nobody reported by then goes without a result. Starts are charged to the host who makes them (its account and its
 * address): its rate and its matches without a result. The places of all
 * are shared: a start past them takes the place of a match nobody reported
 * of the address and account that started the most, never one with a
 * report. Server thread only.
 */
#ifndef PELLNET_SERVER_MATCH_RESULTS_H
#define PELLNET_SERVER_MATCH_RESULTS_H

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pellnet/server/account_store.h"
#include "pellnet/server/lobby_server.h"
#include "pellnet/server/session_bounds.h"

namespace pelld {

struct Session;
struct Game;

// One player's word on a match, in the match's player order.
// Scores beyond this are no score a game gives: such a report is refused.
constexpr int32_t kMaxReportScore = 1000000;

struct MatchReport {
    bool in = false;
    int32_t score[2] = {0, 0};
    bool vanished[2] = {false, false};
    bool serverLost = false;  // "END" = "LOST"
    std::string league;  // "OLID" of an online-league game ("GTYP" 1), else empty
};

struct PlayedMatch {
    int32_t game = 0;
    uint32_t when = 0;           // the second it started, as the players' game texts carry it
    uint64_t number = 0;         // its number: with `when`, its name
    std::string players[2];      // personas, in the game's order (for the boards)
    int32_t users[2] = {};       // the players' accounts (user ids): reports and standing go by these
    int32_t hostUser = 0;        // the account that started it, charged with it
    uint32_t hostAddress = 0;    // the address it was started from (network order), charged with it too
    bool left[2] = {};           // that player left the game or signed out of its own accord
    bool removed[2] = {};        // turned out by the other, or dropped for what others sent it
    MatchReport reports[2];
    int64_t startMs = 0;         // server clock of its start
    int64_t firstReportMs = 0;   // server clock of the first report, 0 before
    int64_t lastTrafficMs = 0;   // server clock of the match's last game traffic
    int64_t bothLeftMs = 0;      // server clock when the second of its players left, 0 while one stays
    bool settled = false;        // decided, disputed, superseded or expired
};

// What a settled match gives the boards.
struct MatchResult {
    std::string players[2];
    int32_t score[2] = {0, 0};
    int winner = -1;  // 0 or 1; -1 a draw
    std::string league;
};

struct MatchResultsState {
    int32_t reportWaitMs = 120000;             // ServerOptions::reportWaitMs
    int32_t expiryMs = 3 * 60 * 60 * 1000;     // ServerOptions::matchExpiryMs
    size_t openBound = 8192;                   // ServerOptions::maxOpenMatches
    // Oldest first. Settled matches stay a while, so that a repeated or
    // late report is known for what it is.
    std::deque<PlayedMatch> matches;
    // Matches started by the host's account (user id): a host cannot farm
    // results faster than matches are played.
    std::map<int32_t, RateBucket> starts;
    // Accounts (user ids) that settled matches with a result against
    // established accounts, and which: a few of them each, enough to tell
    // an established player.
    std::map<int32_t, std::vector<int32_t>> opponents;
    // Accounts (user ids) established before the restart, as the data folder kept them.
    std::set<int32_t> keptStanding;
};

// Established players keep a quarter of the places for unsettled matches
// (ServerOptions::maxOpenMatches).
constexpr size_t kOpenMatchesReservedPart = 4;
// Standing costs play with those who have it: an account of the accounts
// file is established (the operator made it); one the form made is once it
// settled matches with a result against this many accounts that were
// established when each settled. Free accounts playing each other never
// are, however many of them play in rings.
constexpr size_t kEstablishingOpponents = 3;
// Settled matches kept besides; the oldest goes first.
constexpr size_t kMaxSettledMatches = 1024;
// Unsettled matches one host may have started: a start beyond it is refused.
constexpr size_t kMaxOpenMatchesPerAccount = 16;
// Matches one host may start: this many at once, then one each while.
constexpr int32_t kMatchStartsAtOnce = 10;
constexpr int32_t kMatchStartsPerMinute = 20;

// The AUTH text of a game: "pelld:N" for its match number N, "pelld" before.
std::string MatchAuthText(uint64_t number);
// Whether the account is established (kEstablishingOpponents).
bool EstablishedAccount(const MatchResultsState& state, const AccountStore& accounts, int32_t user);
// Whether `host` may start the game's match: 0, or the refusal's code
// ('full': it has as many unsettled matches as one may, or the server
// has and nobody holds more of them than its share; 'rate': it started as many matches as one may in a while; 'nmat':
// no match number could be given).
uint32_t MatchStartRefusal(LobbyServer::Impl& impl, const Game& game, const Session& host);
// The host started the game's match: remembered when it has two players,
// under a new number that the game takes.
void NoteMatchStart(LobbyServer::Impl& impl, Game& game, const Session& host);
// Traffic of the game's play (a player's game request, the rebroadcaster's
// relay): the evidence from which the report bound counts.
void NoteGameTraffic(LobbyServer::Impl& impl, int32_t game);
// The account's player left the game of its own accord.
void MatchPlayerLeft(LobbyServer::Impl& impl, int32_t game, int32_t user);
// The account's player was turned out of the game by its host.
void MatchPlayerRemoved(LobbyServer::Impl& impl, int32_t game, int32_t user);
// A player's report; answers 0 when taken, else why it was ignored:
// 'ngam' no match of this player, 'dupl' a repeat or a match already decided.
uint32_t TakeMatchReport(LobbyServer::Impl& impl, const Session& reporter, const char* report);
// A lobby session closed: its player signed out of its own accord when its
// client closed it, was removed when pelld dropped it for what others sent
// it, and else said nothing.
void MatchSessionClosed(LobbyServer::Impl& impl, const Session& session);
// Settles the matches whose report bound has passed, and expires those
// past the expiry bound.
void SettleDueMatches(LobbyServer::Impl& impl, int64_t nowMs);

}  // namespace pelld

#endif
