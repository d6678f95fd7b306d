/*
 * pelld's gamecasts: watchers find started games ('gcse'), subscribe to
 * them ('gcsu', 'gcun'), and the players of a watched game send its state
 * ('gcno'), which the server forwards to every subscriber as '$cas'.
 *
 * A game may be broadcast while somebody watches it: the first subscriber
 * makes the server push '$sup' to the game's players, the last one to leave
 * (or a final update) '$nup'. A search answers COUNT, then one '+gam' per
 * game (IDENT, COUNT, OPPO0 ...) queued behind the answer.
 */
#ifndef PELLNET_SERVER_GAMECAST_SERVICE_H
#define PELLNET_SERVER_GAMECAST_SERVICE_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "pellnet/server/lobby_names.h"
#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

struct GamecastSubscription {
    uint64_t session = 0;
    int32_t ident = 0;
};

struct GamecastState {
    std::vector<GamecastSubscription> subscriptions;
    // Persona -> the personas it last broadcast a game with, newest first.
    ByLobbyName<std::deque<std::string>> recentOpponents;
};

bool ServeGamecast(LobbyServer::Impl& server, Session& session, uint32_t command, const char* body, Answer* answer);
// The session's subscriptions end with it.
void CloseGamecast(LobbyServer::Impl& server, Session& session);

}  // namespace pelld

#endif
