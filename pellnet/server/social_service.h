/*
 * Invitation messages ('mesg' to "PRIV" whose "ATTR" has 0x01000000): the
 * target hears them as 'priv' with the flags "F", the sender "N" and the
 * text "T"; an unknown target is 'uusr'. A 'mesg' without "PRIV" or "SET"
 * is chat: the game setup's ("ATTR" with 0x80) reaches the players of the
 * sender's game ('ngam' outside one), any other the members of the
 * sender's room ('nrom' outside one), as 'chat' with the same fields. A
 * chat text may not begin with '~' ('parm'): clients read that as their
 * own user's words. No state of its own; server thread only.
 */
#ifndef PELLNET_SERVER_SOCIAL_SERVICE_H
#define PELLNET_SERVER_SOCIAL_SERVICE_H

#include <cstdint>

#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

// Answers true for an invitation message and for a game's chat; other
// messages are left to the plain message service.
bool ServeSocial(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, Answer* answer);

}  // namespace pelld

#endif
