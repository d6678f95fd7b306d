#include "pellnet/server/social_service.h"

#include "pellnet/server/lobby_server_impl.h"

namespace pelld {

// Private messages by their attributes: invitations reach the invited as
// 'priv', a user's messages (a ready-to-play request among them) as '+msg',
// each with the attributes ("F"), the sender ("N") and the text ("T"). Other
// private messages are the lobby's own 'mesg'; a message without a target
// is the chat of the sender's game.
namespace {

// A message without a target is the chat of the sender's game: every player
// of it, the sender too, hears 'chat' with the flags "F", the sender "N" and
// the text "T"; outside a game it is 'ngam'.
bool ServeGameChat(LobbyServer::Impl& server, Session& s, const char* body, Answer* answer) {
    const int32_t ident = GameOfSession(server.games, s.id);
    const Game* game = nullptr;
    for (const Game& g : server.games.games)
        if (g.ident == ident) game = &g;
    if (ident == 0 || game == nullptr) {
        *answer = Answer{Code("mesg"), Code("ngam"), ""};
        return true;
    }
    Text t;
    TagFieldSetFlags(t.buf, int32_t(sizeof t.buf), "F", TagFieldGetFlags(TagFieldFind(body, "ATTR"), 0));
    t.Str("N", s.persona).Str("T", Field(body, "TEXT", 1024));
    for (const GamePlayer& player : game->players)
        for (Session& other : server.sessions)
            if (other.loggedIn && other.id == player.session) server.Push(other, Code("chat"), t.buf);
    *answer = Answer{Code("mesg"), 0, ""};
    return true;
}

}  // namespace

bool ServeSocial(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body, Answer* answer) {
    constexpr uint32_t kInvitationAttribute = 0x01000000;
    constexpr uint32_t kUserMessageAttribute = 0x08000000;
    if (command != Code("mesg")) return false;
    if (!TagFieldFind(body, "PRIV") && !TagFieldFind(body, "SET")) return ServeGameChat(server, s, body, answer);
    if (!TagFieldFind(body, "PRIV")) return false;
    const uint32_t attributes = TagFieldGetFlags(TagFieldFind(body, "ATTR"), 0);
    uint32_t type = 0;
    if (attributes & kInvitationAttribute)
        type = Code("priv");
    else if (attributes & kUserMessageAttribute)
        type = Code("+msg");
    else
        return false;
    const std::string to = Field(body, "PRIV", 15);
    Text t;
    TagFieldSetFlags(t.buf, int32_t(sizeof t.buf), "F", attributes);
    t.Str("N", s.persona).Str("T", Field(body, "TEXT", 1024));
    for (Session& other : server.sessions) {
        if (other.loggedIn && LobbyNameCmp(other.persona.c_str(), to.c_str()) == 0) {
            server.Push(other, type, t.buf);
            *answer = Answer{command, 0, ""};
            return true;
        }
    }
    *answer = Answer{command, Code("uusr"), ""};
    return true;
}

}  // namespace pelld
