/*
 * pelld's rankings: ranking-set descriptions ('lcat') and leaderboard rows
 * ('lget'), set up by the operator or a test with 'lset' (control on only).
 * The online check of a persona ('onln') is the rooms' answer.
 */
#ifndef PELLNET_SERVER_RANKING_SERVICE_H
#define PELLNET_SERVER_RANKING_SERVICE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

struct RankingBoard {
    std::string head;               // the column fields of the table text
    std::vector<std::string> rows;  // "cell,cell,..."; cell 1 is the persona
};

struct RankingSet {
    std::string description;
    std::map<std::string, RankingBoard> boards;  // by "category.index.variation"
};

struct RankingState {
    std::map<std::string, RankingSet> sets;
};

// True for the commands of this area, with the answer filled in.
bool ServeRanking(LobbyServer::Impl& impl, Session& session, uint32_t command, const char* body, bool control,
                  Answer* answer);

}  // namespace pelld

#endif
