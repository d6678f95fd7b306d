// A sequence of requests from many clients of one server, over several
// addresses: Alice and Bob signed in, a third only connected, then more
// accounts signed in and more sessions only connected. Each request is a
// byte choosing the client, a byte choosing the command from pelld's
// commands (past the table: the next four bytes are the command; then the
// client's session closes, as its client closes it or as pelld drops it,
// and its account signs in again from a new one; then the clock jumps past
// every bound of the matches; then a newcomer connects from one of eight
// addresses, taking a place by the shared rule of the bounds in all), and
// the body up to a newline. Every 'ginv'
// and 'gans' the server pushes, and every such body sent, is also read as
// the game manager reads it, and every line the server logs must be one
// clean line. After each request the rules hold: a room past its capacity
// or a game past its seats holds nobody who came in since, no host has more
// matches without a result than one may, the matches without a result in
// all stay within their shared bound (small here, so that the crowd of
// sessions fills it and sheds), and no session is in two rooms.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_requests.h"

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

// Sessions: the first three as they always were (Alice, Bob, one only
// connected), then more accounts and more sessions only connected.
constexpr int kMoreAccounts = 9;
constexpr int kSessions = 16;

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
        // Bounds in all small enough for a crowd of sixteen to fill: the
        // shared rule's shedding is reached.
        options.maxOpenMatches = 6;
        options.maxUnsignedSessions = 3;
        options.maxUnsignedPerAddress = 2;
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
        for (int i = 0; i < kMoreAccounts; ++i)
            made->Accounts().Add("p" + std::to_string(i), "pw", "P" + std::to_string(i));
        return made;
    }();
    return *server;
}

pelld::Session MakeSession(pelld::LobbyServer::Impl& impl, int index) {
    pelld::Session session;
    session.id = impl.nextSessionId++;
    session.fd = open("/dev/null", O_RDWR | O_CLOEXEC);  // CloseSession closes it
    session.connected = true;
    session.address.s_addr = htonl(0x7F000001u + uint32_t(index % 4));
    session.lastHeard = session.connectedMs = pelld::NowMs();
    const bool signedIn = index < 2 || (index >= 3 && index < 3 + kMoreAccounts);
    if (signedIn) {
        session.loggedIn = true;
        session.usersSubscribed = true;
        if (index < 2) {
            session.account = index == 0 ? "alice" : "bob";
            session.persona = index == 0 ? "Alice" : "Bob";
            session.userId = 1 + index;
        } else {
            session.account = "p" + std::to_string(index - 3);
            session.persona = "P" + std::to_string(index - 3);
            session.userId = 3 + (index - 3);
        }
    }
    return session;
}

// The rules that must hold whatever came before.
void CheckRules(pelld::LobbyServer::Impl& impl) {
    for (const pelld::Room& room : impl.rooms.rooms) {
        if (room.capacity > 0 && room.members.size() > size_t(room.capacity)) __builtin_trap();
        for (uint64_t member : room.members)
            if (pelld::RoomOfSession(impl.rooms, member) != &room) __builtin_trap();
    }
    for (const pelld::Game& game : impl.games.games)
        if (game.players.size() > size_t(std::max(1, game.maxSize))) __builtin_trap();
    std::map<int32_t, size_t> open;
    size_t all = 0;
    for (const pelld::PlayedMatch& match : impl.matchResults.matches)
        if (!match.settled) ++open[match.hostUser], ++all;
    for (const auto& host : open)
        if (host.second > pelld::kMaxOpenMatchesPerAccount) __builtin_trap();
    if (all > impl.matchResults.openBound) __builtin_trap();
}

// Sessions in all: fewer than the clients, so that a newcomer sheds.
constexpr int32_t kSessionCap = 12;

size_t Established(pelld::LobbyServer::Impl& impl) {
    size_t established = 0;
    for (const pelld::Session& session : impl.sessions)
        established += session.loggedIn && pelld::EstablishedAccount(impl.matchResults, impl.server.Accounts(), session.userId);
    return established;
}

// A newcomer from the address connects: whatever it sheds, no established
// player's session goes, and the clients it closed come back as they were
// made, in their places.
void Newcomer(pelld::LobbyServer::Impl& impl, uint8_t address) {
    std::vector<uint64_t> ids;
    for (const pelld::Session& session : impl.sessions) ids.push_back(session.id);
    const size_t established = Established(impl);
    in_addr from{};
    from.s_addr = htonl(0x7F000001u + address % 8);
    impl.AdmitConnection(from);
    if (Established(impl) < established) __builtin_trap();
    std::vector<pelld::Session> kept;
    for (size_t i = 0; i < ids.size(); ++i) {
        auto found = std::find_if(impl.sessions.begin(), impl.sessions.end(),
                                  [&](const pelld::Session& session) { return session.id == ids[i]; });
        kept.push_back(found != impl.sessions.end() ? std::move(*found) : MakeSession(impl, int(i)));
    }
    impl.sessions = std::move(kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pelld::LobbyServer::Impl impl(Server());
    for (int i = 0; i < kSessions; ++i) impl.sessions.push_back(MakeSession(impl, i));
    impl.sessionCap = kSessionCap;
    constexpr size_t kRaw = kPelldCommandCount, kClose = kPelldCommandCount + 1, kLater = kPelldCommandCount + 2,
                     kConnect = kPelldCommandCount + 3;
    size_t at = 0;
    for (int requests = 0; at + 2 <= size && requests < 256; ++requests) {
        const size_t index = data[at] % kSessions;
        pelld::Session& client = impl.sessions[index];
        const size_t choice = data[at + 1] % (kPelldCommandCount + 4);
        at += 2;
        if (choice == kClose) {
            // How it goes: its client closes it, pelld drops it for its own
            // doing, or for what others sent it; its account comes back.
            const uint8_t how = at < size ? data[at++] : 0;
            client.droppedByServer = how % 3 != 0;
            client.droppedForOthers = how % 3 == 2;
            client.closing = true;
            impl.CloseSession(client);
            pelld::Session again = MakeSession(impl, int(index));
            impl.sessions[index] = std::move(again);
            for (pelld::Session& session : impl.sessions) DrainPushes(session);
            CheckRules(impl);
            continue;
        }
        if (choice == kConnect) {
            Newcomer(impl, at < size ? data[at++] : 0);
            for (pelld::Session& session : impl.sessions) DrainPushes(session);
            CheckRules(impl);
            continue;
        }
        if (choice == kLater) {
            pelld::SettleDueMatches(impl, pelld::NowMs() + 24ll * 60 * 60 * 1000);
            CheckRules(impl);
            continue;
        }
        uint32_t command;
        if (choice < kRaw) command = CommandCode(kPelldCommands[choice]);
        else if (!zqfuzz::ReadRawCommand(data, size, &at, &command)) break;
        const std::string body = zqfuzz::ReadRequestBody(data, size, &at);
        // Logins hash on the server's threads, answered by its loop: not here.
        if (command == CommandCode("auth") || command == CommandCode("ctxs")) continue;
        ReadAsTheGameManager(command, body.c_str());
        impl.sender = client.id;
        const pelld::Answer answer = impl.Serve(client, command, body.c_str());
        impl.sender = 0;
        ReadAsTheGameManager(answer.kind, answer.body.c_str());
        for (pelld::Session& session : impl.sessions) DrainPushes(session);
        pelld::SettleDueMatches(impl, pelld::NowMs());
        CheckRules(impl);
    }
    for (pelld::Session& session : impl.sessions) {
        session.closeReason = "the input ends";
        impl.CloseSession(session);
    }
    return 0;
}
