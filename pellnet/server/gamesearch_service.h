/*
 * Looking games up ('gget' by IDENT, NAME or SESS) and searching them
 * ('gsea'). A search answers COUNT and then pushes each game found to the
 * searcher as '+gam', after the answer. A matchup ('gqwk') joins an open
 * game, or leaves the search open (answer 0) when there is none; MODE 3
 * ends it ('ingm' when the user is in a game by then). No state of its own
 * beyond the games; server thread only.
 */
#ifndef PELLNET_SERVER_GAMESEARCH_SERVICE_H
#define PELLNET_SERVER_GAMESEARCH_SERVICE_H

#include <cstdint>

#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

bool ServeGameSearch(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, Answer* answer);

}  // namespace pelld

#endif
