// The game link relay's thread: one poll loop over its two sockets and a
// wake pipe; each datagram goes on at once or not at all.
#include "pellnet/testing/game_link_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pellnet::testing {
namespace {

int BindLoopbackUdp(uint16_t *port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

GameLinkRelay::GameLinkRelay() {
    if (pipe(m_iWake) != 0) return;
    for (int side = 0; side < 2; ++side) {
        m_iSockets[side] = BindLoopbackUdp(&m_uPorts[side]);
        if (m_iSockets[side] < 0) return;
    }
    m_Thread = std::thread([this] { Run(); });
}

GameLinkRelay::~GameLinkRelay() {
    if (m_Thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = write(m_iWake[1], &stop, 1);
        m_Thread.join();
    }
    for (int fd : m_iSockets)
        if (fd >= 0) close(fd);
    for (int fd : m_iWake)
        if (fd >= 0) close(fd);
}

void GameLinkRelay::Run() {
    // Where each player's link sends from; port 0 until it is heard.
    sockaddr_in players[2] = {};
    for (;;) {
        pollfd fds[3] = {{m_iWake[0], POLLIN, 0}, {m_iSockets[0], POLLIN, 0}, {m_iSockets[1], POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) continue;
        if (fds[0].revents != 0) return;
        for (int to = 0; to < 2; ++to) {
            if (fds[1 + to].revents == 0) continue;
            const int from = 1 - to;
            for (;;) {
                char datagram[65536];
                sockaddr_in sender{};
                socklen_t length = sizeof sender;
                const ssize_t n = recvfrom(m_iSockets[to], datagram, sizeof datagram, 0,
                                           reinterpret_cast<sockaddr *>(&sender), &length);
                if (n < 0) break;
                // Only the loopback's, and once a player is heard only from
                // where it was heard first.
                const bool loopback = length >= socklen_t(sizeof sender) && sender.sin_family == AF_INET &&
                                      sender.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
                if (loopback && players[from].sin_port == 0) players[from] = sender;
                const bool known = loopback && sender.sin_port == players[from].sin_port;
                if (!known || m_bHeld.load() || players[to].sin_port == 0) {
                    ++m_iDropped;
                    continue;
                }
                sendto(m_iSockets[from], datagram, size_t(n), MSG_DONTWAIT,
                       reinterpret_cast<const sockaddr *>(&players[to]), sizeof players[to]);
                ++m_iRelayed;
            }
        }
    }
}

}  // namespace pellnet::testing
