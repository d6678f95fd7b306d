// The rebroadcaster's socket and relay; see rebroadcaster_service.h.
#include "pellnet/server/rebroadcaster_service.h"

#include "pellnet/connpacket.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/server/lobby_server_impl.h"

namespace pelld {

namespace {

constexpr size_t kProbeSize = 8;

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The player of a game of the rebroadcaster with this persona, or null.
const GamePlayer* RelayedPlayer(const GamesState& games, const char* persona, int32_t* game) {
    for (const Game& g : games.games) {
        if (g.serverPort == 0) continue;
        for (const GamePlayer& player : g.players)
            if (SameLobbyName(player.persona, persona)) {
                *game = g.ident;
                return &player;
            }
    }
    *game = 0;
    return nullptr;
}

// The game of the rebroadcaster that the persona plays, or 0.
int32_t RelayedGameOf(const GamesState& games, const char* persona) {
    int32_t game = 0;
    RelayedPlayer(games, persona, &game);
    return game;
}

// A hello takes the player's seat only from its own lobby session's
// address, at the game port it announced.
bool FromPlayersOwnAddress(LobbyServer::Impl& server, const GamePlayer& player, const sockaddr_in& from) {
    const Session* session = server.FindSession(player.session);
    if (session == nullptr || session->address.s_addr != from.sin_addr.s_addr) return false;
    return player.gamePort == 0 || player.gamePort == ntohs(from.sin_port);
}

void SendAsServer(RebroadcasterState& state, const sockaddr_in& to, uint8_t kind, const uint8_t* payload,
                  size_t size) {
    uint8_t packet[pellnet::kConnPacketMax];
    const size_t length = pellnet::ConnPacketBuild(packet, kind, kRebroadcasterName, payload, size);
    if (length == 0) return;
    sendto(state.fd, packet, length, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void RelayDatagram(LobbyServer::Impl& server, const uint8_t* datagram, size_t size, const sockaddr_in& from) {
    RebroadcasterState& state = server.rebroadcaster;
    if (size == kProbeSize && memcmp(datagram, "PPRB", 4) == 0) {
        // A region probe (pellnet/pingmanager.h): the same bytes go back at once.
        sendto(state.fd, datagram, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&from), sizeof(from));
        return;
    }
    pellnet::ConnPacket packet;
    if (!pellnet::ConnPacketParse(datagram, size, &packet)) return;
    if (!state.cut.empty() && SameLobbyName(state.cut, packet.strSender)) return;
    int32_t game = 0;
    const GamePlayer* player = RelayedPlayer(server.games, packet.strSender, &game);
    RebroadcasterSeat* seat = nullptr;
    for (RebroadcasterSeat& s : state.seats)
        if (SameLobbyName(s.persona, packet.strSender)) seat = &s;
    if (seat != nullptr && (seat->game != game || game == 0)) {
        // The player left that game: its seat goes.
        state.seats.erase(state.seats.begin() + (seat - state.seats.data()));
        seat = nullptr;
    }
    if (game == 0) return;
    if (seat == nullptr) {
        if (packet.uKind != pellnet::kPacketHello) return;
        if (!FromPlayersOwnAddress(server, *player, from)) {
            server.Log("pelld: rebroadcaster hello as %s refused: not from the address of its lobby session\n",
                       packet.strSender);
            return;
        }
        state.seats.push_back(RebroadcasterSeat{game, player->session, packet.strSender, from});
        seat = &state.seats.back();
    } else if (!SameAddress(seat->from, from) || seat->session != player->session) {
        return;  // somebody else using the player's name
    }
    switch (packet.uKind) {
    case pellnet::kPacketHello: SendAsServer(state, from, pellnet::kPacketAck, nullptr, 0); break;
    case pellnet::kPacketPing: SendAsServer(state, from, pellnet::kPacketPing, nullptr, 0); break;
    case pellnet::kPacketBye: state.seats.erase(state.seats.begin() + (seat - state.seats.data())); break;
    case pellnet::kPacketLink:
        NoteGameTraffic(server, game);
        for (const RebroadcasterSeat& other : state.seats) {
            // A player who left the game hears nothing more of it.
            if (other.game != game || &other == seat || RelayedGameOf(server.games, other.persona.c_str()) != game)
                continue;
            if (!state.cut.empty() && SameLobbyName(state.cut, other.persona)) continue;
            SendAsServer(state, other.from, packet.uKind, packet.pPayload, packet.uPayloadSize);
            ++state.relayed;
        }
        break;
    default: break;
    }
}

}  // namespace

bool OpenRebroadcaster(RebroadcasterState& state) {
    state.fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (state.fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(state.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(state.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        CloseRebroadcaster(state);
        return false;
    }
    state.port = ntohs(address.sin_port);
    return true;
}

void CloseRebroadcaster(RebroadcasterState& state) {
    if (state.fd >= 0) close(state.fd);
    state.fd = -1;
    state.port = 0;
    state.seats.clear();
}

void ServeRebroadcaster(LobbyServer::Impl& server) {
    RebroadcasterState& state = server.rebroadcaster;
    if (state.fd < 0) return;
    uint8_t datagram[pellnet::kConnPacketMax + 1];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t got =
            recvfrom(state.fd, datagram, sizeof(datagram), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return;
        RelayDatagram(server, datagram, size_t(got), from);
    }
}

}  // namespace pelld
