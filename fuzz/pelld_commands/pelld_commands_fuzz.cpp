// A sequence of requests from three clients of one server: Alice and Bob
// signed in, a third only connected. Each request is a byte choosing the
// client, a byte choosing the command from pelld's commands (past the table:
// the next four bytes are the command), and the body up to a newline. Every
// 'ginv' and 'gans' the server pushes, and every such body sent, is also
// read as the game manager reads it, and every line the server logs must be
// one clean line.
#include <cstdint>
#include <cstring>
#include <string>

#include "pellnet/frame.h"
#include "pellnet/gamemanager_invite.h"
#include "pellnet/server/lobby_server_impl.h"

namespace {

const char* const kPelldCommands[] = {
    "conn", "ping", "auth", "ctxs", "ctrl", "news", "sele", "priv", "tlog", "pres", "mesg", "fget", "fupd", "fusr",
    "loct", "gsea", "gcno", "gcse", "gcsu", "gcun", "ghst", "gjon", "gqwk", "gsta", "glev", "gset", "gcre", "ginv",
    "gans", "gget", "lcat", "lget", "lset", "rank", "rpts", "olcf", "olcr", "olfd", "olhi", "olld", "olmd", "olse",
    "olus", "onln", "radm", "rcat", "rcre", "room", "move", "join", "sget", "sset", "sbdt", "sbly", "sbst", "sbvi",
    "tcon", "tkhi", "tkof", "tkpb", "tmsg", "trpy", "trst", "qdef", "asub", "asta", "amem", "dmem", "ilcf", "ilft",
    "ilfv", "ilgm", "ilon", "ilsm", "iltm", "ilts", "invp", "uatr", "urom", "user", "ugam", "igam", "ingm"};
constexpr size_t kPelldCommandCount = sizeof(kPelldCommands) / sizeof(kPelldCommands[0]);

uint32_t CommandCode(const char* text) { return PELL_FOURCC(text[0], text[1], text[2], text[3]); }

void ReadAsTheGameManager(uint32_t kind, const char* text) {
    const bool invite = kind == CommandCode("ginv");
    if (!invite && kind != CommandCode("gans")) return;
    GameManagerInviteT received;
    char name[36];
    char message[1024];
    if (pellnet::ReadGameInviteText(text, invite, &received, name, sizeof(name), message, sizeof(message))) {
        if (strnlen(received.strFrom, sizeof(received.strFrom)) == sizeof(received.strFrom)) __builtin_trap();
        if (strlen(received.pGameName) >= sizeof(name) || strlen(received.pText) >= sizeof(message)) __builtin_trap();
    }
}

// The frames the server queued for a client: the pushes are read, the
// queue emptied.
void DrainPushes(pelld::Session& session) {
    size_t at = 0;
    while (at < session.out.size()) {
        PellFrameT frame;
        const int32_t used =
            PellFrameParse(session.out.data() + at, int32_t(session.out.size() - at), &frame);
        if (used <= 0) break;
        const std::string body(frame.pBody != nullptr ? frame.pBody : "", size_t(frame.iBodySize));
        ReadAsTheGameManager(frame.uCommand, body.c_str());
        at += size_t(used);
    }
    session.out.clear();
    session.closing = false;
}

pelld::LobbyServer& Server() {
    static pelld::LobbyServer* server = [] {
        pelld::ServerOptions options;
        options.control = true;
        options.hashIterations = 1;
        options.hashThreads = 1;
        // Whatever the clients send, every log line is one line of printable ASCII.
        options.log = [](const char* line) {
            const size_t length = strlen(line);
            if (length == 0 || line[length - 1] != '\n') __builtin_trap();
            for (size_t i = 0; i + 1 < length; ++i)
                if (line[i] < 0x20 || line[i] >= 0x7F) __builtin_trap();
        };
        auto* made = new pelld::LobbyServer(options);
        made->Accounts().Add("alice", "alices-pw", "Alice");
        made->Accounts().Add("bob", "bobs-pw", "Bob");
        return made;
    }();
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pelld::LobbyServer::Impl impl(Server());
    const char* const personas[2] = {"Alice", "Bob"};
    for (int i = 0; i < 3; ++i) {
        pelld::Session session;
        session.id = impl.nextSessionId++;
        session.connected = true;
        if (i < 2) {
            session.loggedIn = true;
            session.usersSubscribed = true;
            session.account = i == 0 ? "alice" : "bob";
            session.persona = personas[i];
            session.userId = 1 + i;
        }
        impl.sessions.push_back(session);
    }
    size_t at = 0;
    for (int requests = 0; at + 2 <= size && requests < 64; ++requests) {
        pelld::Session& client = impl.sessions[data[at] % 3];
        const size_t choice = data[at + 1] % (kPelldCommandCount + 1);
        at += 2;
        uint32_t command;
        if (choice < kPelldCommandCount) {
            command = CommandCode(kPelldCommands[choice]);
        } else {
            if (at + 4 > size) break;
            command = PELL_FOURCC(data[at], data[at + 1], data[at + 2], data[at + 3]);
            at += 4;
        }
        const uint8_t* end = static_cast<const uint8_t*>(memchr(data + at, '\n', size - at));
        const size_t length = end != nullptr ? size_t(end - (data + at)) : size - at;
        const std::string body(reinterpret_cast<const char*>(data + at), length);
        at += length + (end != nullptr ? 1 : 0);
        // Logins hash on the server's threads, answered by its loop: not here.
        if (command == CommandCode("auth") || command == CommandCode("ctxs")) continue;
        ReadAsTheGameManager(command, body.c_str());
        const pelld::Answer answer = impl.Serve(client, command, body.c_str());
        ReadAsTheGameManager(answer.kind, answer.body.c_str());
        for (pelld::Session& session : impl.sessions) DrainPushes(session);
    }
    return 0;
}
