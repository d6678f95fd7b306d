/*
 * pelld's rebroadcaster: one UDP socket on 127.0.0.1 that relays the peer
 * packets of the games hosted with GSRV=1, so that their players talk only
 * to the server. A player's ConnApi sees one client, named
 * kRebroadcasterName, at the game's GSRVPORT.
 *
 * A player's first hello ties its seat to the address it came from: the
 * persona must play a started or open game of the rebroadcaster, and the
 * hello must come from the address of that player's own lobby session, at
 * the game port it announced when it entered the game (any port when it
 * announced none). Later packets of that persona from another address are
 * dropped, and a goodbye unties it. Hellos are acknowledged and keep-alives answered; data and raw
 * link packets go to every other tied player of the same game with the
 * server's name as sender. A persona whose link the operator cut hears and
 * is heard by nobody.
 *
 * The same socket answers region probes ("PPRB" and a 32-bit identifier,
 * sent back as they came), and the 'conn' answer names it as the one region
 * of GPS_REGIONS ("127.0.0.1:port"); games of the rebroadcaster carry
 * GPSREGION=0.
 */
#ifndef PELLNET_SERVER_REBROADCASTER_SERVICE_H
#define PELLNET_SERVER_REBROADCASTER_SERVICE_H

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pellnet/server/lobby_server.h"

namespace pelld {

constexpr const char kRebroadcasterName[] = "Rebroadcaster";

struct RebroadcasterSeat {
    int32_t game = 0;
    uint64_t session = 0;  // the player's lobby session
    std::string persona;
    sockaddr_in from{};
};

struct RebroadcasterState {
    int fd = -1;
    uint16_t port = 0;  // 0: not open, and games cannot ask for it
    std::vector<RebroadcasterSeat> seats;
    uint64_t relayed = 0;
    // A persona whose game link the operator cut ('ctrl' CUTLINK, control
    // on only): nothing it sends is answered or relayed, nothing reaches it,
    // while its lobby session goes on. Empty: none.
    std::string cut;
};

// Binds the socket on an ephemeral loopback port; false when it could not.
bool OpenRebroadcaster(RebroadcasterState& state);
void CloseRebroadcaster(RebroadcasterState& state);
// Reads and relays every datagram that waits on the socket.
void ServeRebroadcaster(LobbyServer::Impl& server);

}  // namespace pelld

#endif
