// The silent loopback listener of the tests; see loopback_listener.h.
#include "pellnet/testing/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pellnet::testing {

namespace {

// More than a backlog of 0 lets in, so the queue is full whatever the
// kernel rounds it to.
constexpr int kFillers = 4;

}  // namespace

LoopbackListener::LoopbackListener(bool backlogFull) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(m_fd, backlogFull ? 0 : 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        return;
    }
    for (int i = 0; backlogFull && i < kFillers; ++i) {
        m_fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        // Non-blocking: the connects that find the queue full stay pending.
        (void)connect(m_fillers.back(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    }
    m_port = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener() {
    for (const int fd : m_accepted) close(fd);
    for (const int fd : m_fillers) close(fd);
    if (m_fd >= 0) close(m_fd);
}

int LoopbackListener::AcceptWaiting() {
    pollfd p{m_fd, POLLIN, 0};
    if (m_port == 0 || poll(&p, 1, 0) <= 0) return -1;
    const int peer = accept(m_fd, nullptr, nullptr);
    if (peer >= 0) m_accepted.push_back(peer);
    return peer;
}

}  // namespace pellnet::testing
