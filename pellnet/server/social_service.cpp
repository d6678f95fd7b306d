#include "pellnet/server/social_service.h"

#include "pellnet/server/lobby_server_impl.h"

namespace pelld {

// Private messages by their attributes: invitations reach the invited as
// 'priv', a user's messages (a ready-to-play request among them) as '+msg',
// each with the attributes ("F"), the sender ("N") and the text ("T"). Other
// private messages are the lobby's own 'mesg'. A message without a target
// is chat: the game setup's (its attributes carry 0x80) reaches the players
// of the sender's game, any other the members of the sender's room.
namespace {

constexpr uint32_t kGameSetupChatAttribute = 0x80;

// Chat that pelld relays reaches the others under the sender's own name
// ("N"), which the server sets. A text that begins with '~' would read on
// every other screen as that screen's own player's words (a client takes a
// leading '~' as its own user's message), so the relay refuses it.
bool PosesAsAnotherSender(const std::string& text) { return !text.empty() && text[0] == '~'; }

// Sends 'chat' to each listed session that is signed in.
void RelayChat(LobbyServer::Impl& server, const Session& s, const char* body, const std::string& text,
               const std::vector<uint64_t>& listeners) {
    Text t;
    TagFieldSetFlags(t.buf, int32_t(sizeof t.buf), "F", TagFieldGetFlags(TagFieldFind(body, "ATTR"), 0));
    t.Str("N", s.persona).Str("T", text);
    // A listener whose share of messages is spent misses this one; the others hear it.
    for (const uint64_t id : listeners)
        if (Session* other = server.FindSession(id); other != nullptr && other->loggedIn &&
                                                     server.MessageRefusal(*other) == nullptr)
            server.Push(*other, Code("chat"), t.buf);
}

// A message without a target: the game setup's chat to every player of the
// sender's game, the sender too ('ngam' outside a game), or room chat to
// every member of the sender's room, the sender too ('nrom' outside a
// room). Only the sender's own game or room: a field naming another is
// not read.
Answer ServeChat(LobbyServer::Impl& server, Session& s, const char* body) {
    const uint32_t command = Code("mesg");
    std::string text;
    if (Answer refusal; !server.TakeText(s, command, body, "TEXT", TextKind::kMessage, kMaxMessageText, &text, &refusal))
        return refusal;
    if (PosesAsAnotherSender(text)) return Answer{command, Code("parm"), ""};
    std::vector<uint64_t> listeners;
    if (TagFieldGetFlags(TagFieldFind(body, "ATTR"), 0) & kGameSetupChatAttribute) {
        const int32_t ident = GameOfSession(server.games, s.id);
        for (const Game& g : server.games.games)
            if (ident != 0 && g.ident == ident)
                for (const GamePlayer& player : g.players) listeners.push_back(player.session);
        if (listeners.empty()) return Answer{command, Code("ngam"), ""};
        NoteGameTraffic(server, ident);
    } else {
        const Room* room = RoomOfSession(server.rooms, s.id);
        if (room == nullptr) return Answer{command, Code("nrom"), ""};
        listeners = room->members;
    }
    RelayChat(server, s, body, text, listeners);
    return Answer{command, 0, ""};
}

}  // namespace

bool ServeSocial(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body, Answer* answer) {
    constexpr uint32_t kInvitationAttribute = 0x01000000;
    constexpr uint32_t kUserMessageAttribute = 0x08000000;
    if (command != Code("mesg")) return false;
    if (!TagFieldFind(body, "PRIV") && !TagFieldFind(body, "SET")) {
        *answer = ServeChat(server, s, body);
        return true;
    }
    if (!TagFieldFind(body, "PRIV")) return false;
    const uint32_t attributes = TagFieldGetFlags(TagFieldFind(body, "ATTR"), 0);
    uint32_t type = 0;
    if (attributes & kInvitationAttribute)
        type = Code("priv");
    else if (attributes & kUserMessageAttribute)
        type = Code("+msg");
    else
        return false;
    std::string text, to;
    if (!server.TakeText(s, command, body, "PRIV", TextKind::kPersona, kMaxPersonaText, &to, answer) ||
        !server.TakeText(s, command, body, "TEXT", TextKind::kMessage, kMaxMessageText, &text, answer))
        return true;
    Text t;
    TagFieldSetFlags(t.buf, int32_t(sizeof t.buf), "F", attributes);
    t.Str("N", s.persona).Str("T", text);
    Session* other = server.SignedIn(to);
    if (other == nullptr) {
        *answer = Answer{command, Code("uusr"), ""};
    } else if (!server.MessageRefused(*other, command, answer)) {
        server.Push(*other, type, t.buf);
        *answer = Answer{command, 0, ""};
    }
    return true;
}

}  // namespace pelld
