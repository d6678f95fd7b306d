/*
 * pelld's ticker: any connection may say hello ('tkhi', answered with the
 * offered categories F0/F1) and send its player's identity ('tcon', whose
 * filter F0/F1 chooses what it hears). The operator or a test sets the
 * offered categories ('tkof') and publishes messages ('tkpb', pushed as
 * 'tmsg' to every identity whose filter shares a category with the
 * message's K0/K1); both need control on.
 */
#ifndef PELLNET_SERVER_TICKER_SERVICE_H
#define PELLNET_SERVER_TICKER_SERVICE_H

#include <cstdint>
#include <map>

#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

struct TickerState {
    uint32_t aOffered[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    std::map<uint64_t, uint64_t> filters;  // session id -> identity filter (bit n = category n)
};

// True for the commands of this area, with the answer filled in.
bool ServeTicker(LobbyServer::Impl& impl, Session& session, uint32_t command, const char* body, bool control,
                 Answer* answer);
void CloseTicker(LobbyServer::Impl& impl, Session& session);

}  // namespace pelld

#endif
