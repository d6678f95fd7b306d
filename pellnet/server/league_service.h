/*
 * pelld's leagues. Interactive leagues: schedules set up by the operator or
 * a test ('ilcf', control on only) with their teams, games, team statistics
 * and rivals; every account's favourite team per schedule and its count of
 * changes are kept here, and the online counts are the logged-in sessions
 * whose account favours the team. Online leagues: leagues that users
 * create, search, join and change; the members' standings and recent games
 * follow the results that 'olcf' records (control on only) and the league
 * games whose result pelld decided from their players' reports.
 */
#ifndef PELLNET_SERVER_LEAGUE_SERVICE_H
#define PELLNET_SERVER_LEAGUE_SERVICE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

struct IlGame {
    int32_t id = 0, home = 0, away = 0, play = 0, end = 0, state = 0;
};

struct IlSchedule {
    int32_t id = 0, slot = 0, start = 0, end = 0, state = 1, maxChanges = 0, peakStart = 0, peakEnd = 0;
    std::string name, logo;
    std::vector<int32_t> teams;
    std::vector<IlGame> games;
    std::map<int32_t, std::string> stats;                // team -> "a,b,played,wins,losses,ties"
    std::map<int32_t, std::vector<int32_t>> rivals;       // team -> rival teams
};

struct IlFavorite {
    int32_t team = -1;
    int32_t changes = 0;
};

struct OlMember {
    std::string persona;
    int32_t team = -1;
    bool gm = false;
    int32_t dnf = 0, wins = 0, losses = 0, ties = 0, pointsFor = 0, pointsAgainst = 0, games = 0;
};

struct OlResult {
    std::string home, away;
    int32_t homeScore = 0, awayScore = 0;
    uint32_t when = 0;
};

struct OlLeague {
    std::string id, name, abbreviation, description, password, champion, news;
    int32_t maxSize = 0, games = 0, dnf = 0, reputation = 0, logo = 0, trophy = 0, winningCount = 0;
    int32_t custom[5] = {};
    std::vector<OlMember> members;
    std::vector<OlResult> history;  // newest first
    uint32_t founderAddress = 0;    // where it was made (network order): its place in all is charged there
};

struct LeagueState {
    std::map<int32_t, IlSchedule> schedules;
    std::map<std::string, std::map<int32_t, IlFavorite>> favorites;  // account -> schedule -> choice
    std::map<std::string, OlLeague> leagues;                         // by identifier
    int32_t nextLeague = 1;
    int32_t maxLeaguesPerUser = 3;
};

struct MatchResult;
// A match that pelld decided (match_results.h) of an online-league game
// counts in that league when both players are members: the game joins the
// league's history and both players' standings follow it.
void CountLeagueResult(LeagueState& state, const MatchResult& result);

// True for the commands of this area, with the answer filled in.
bool ServeLeague(LobbyServer::Impl& impl, Session& session, uint32_t command, const char* body, bool control,
                 Answer* answer);

}  // namespace pelld

#endif
