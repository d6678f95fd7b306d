/*
 * Looking games up ('gget' by IDENT, NAME or SESS) and searching them
 * ('gsea'). A search answers COUNT and then pushes each game found to the
 * searcher as '+gam', after the answer. A matchup ('gqwk') joins an open
 * game that suits it (its system flags under SYSMASK, its custom flags
 * under CUSTMASK), or leaves the search open (answer 0) when there is none;
 * a second searcher who finds no open game meets the oldest open search
 * whose game suits it: the server hosts that search's game for its user and
 * joins the second one to it (both hear their game as 'game'). MODE 3 ends a search ('ingm' when the
 * user is in a game by then). Its only state, the open searches, lives with
 * the games; server thread only.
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
