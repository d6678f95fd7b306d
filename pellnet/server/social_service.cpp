#include "pellnet/server/social_service.h"

#include "pellnet/server/lobby_server_impl.h"

namespace pelld {

bool ServeSocial(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body, Answer* answer) {
    constexpr uint32_t kInvitationAttribute = 0x01000000;
    if (command != Code("mesg") || !TagFieldFind(body, "PRIV")) return false;
    if ((TagFieldGetFlags(TagFieldFind(body, "ATTR"), 0) & kInvitationAttribute) == 0) return false;
    const std::string to = Field(body, "PRIV", 15);
    Text t;
    TagFieldSetFlags(t.buf, int32_t(sizeof t.buf), "F", TagFieldGetFlags(TagFieldFind(body, "ATTR"), 0));
    t.Str("N", s.persona).Str("T", Field(body, "TEXT", 1024));
    for (Session& other : server.sessions) {
        if (other.loggedIn && LobbyNameCmp(other.persona.c_str(), to.c_str()) == 0) {
            server.Push(other, Code("priv"), t.buf);
            *answer = Answer{command, 0, ""};
            return true;
        }
    }
    *answer = Answer{command, Code("uusr"), ""};
    return true;
}

}  // namespace pelld
