/*
 * pelld's rankings: ranking-set descriptions ('lcat') and leaderboard rows
 * ('lget'), set up by the operator or a test with 'lset' (control on only),
 * and the match reports clients send ('rank'), read back with 'rpts'
 * (control on only). The results board counts the matches that
 * match_results.h decides from the reports.
 * The online check of a persona ('onln') is the rooms' answer.
 */
#ifndef PELLNET_SERVER_RANKING_SERVICE_H
#define PELLNET_SERVER_RANKING_SERVICE_H

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

// A row as 'lget' sends it ("cell,cell,...") with the persona it belongs
// to (cell 1), kept apart so that nothing reads it back out of the text.
struct RankingRow {
    std::string persona;
    std::string text;
};

struct RankingBoard {
    std::string head;              // the column fields of the table text
    std::vector<RankingRow> rows;
};

// The most a count of a board's line reaches.
constexpr int32_t kMaxResultCount = INT32_MAX;

// A player's line of the results board, as counted.
struct ResultRow {
    std::string persona;
    int32_t won = 0, lost = 0, drawn = 0;
};

struct RankingSet {
    std::string description;
    std::map<std::string, RankingBoard> boards;  // by "category.index.variation"
};

// The set the SDK's statistics manager loads at every login, with one board
// (category 0, index 0, variation 0) of the reported results: rank, persona,
// games won, lost and drawn, each persona's row kept by its reports.
inline constexpr const char* kResultsSet = "PS2";
inline constexpr const char* kResultsBoard = "0.0.0";

struct RankingState {
    RankingState();
    std::map<std::string, RankingSet> sets;
    // The results board's lines, most wins first: the board's rows are
    // formatted from these, never read back.
    std::vector<ResultRow> results;
    uint64_t changes = 0;  // every change of `results`: what is kept of them is handed over anew
    std::vector<std::string> reports;  // match reports ('rank'), oldest first
};

// The most reports kept; the oldest goes first.
constexpr size_t kMaxKeptReports = 256;

struct StatbookState;
struct MatchResult;
// A decided match on the results board (and the book of results): a win and
// a loss, or a draw for both.
void CountMatchResult(RankingState& state, StatbookState& books, const MatchResult& result);
// The results board (and the book of results) as kept across a restart:
// its lines, in the board's order.
void RestoreResults(RankingState& state, StatbookState& books, std::vector<ResultRow> results);

// The persona's line goes from the results board and the book of results
// (its account is gone, and the persona free for another).
void ForgetResults(RankingState& state, StatbookState& books, const std::string& persona);

// True for the commands of this area, with the answer filled in.
bool ServeRanking(LobbyServer::Impl& impl, Session& session, uint32_t command, const char* body, bool control,
                  Answer* answer);

}  // namespace pelld

#endif
