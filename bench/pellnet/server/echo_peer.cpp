// The echo peer's socket loop.
#include "echo_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pellload {

EchoPeer::EchoPeer() {
    m_iListen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    m_iPoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_iListen < 0 || m_iPoll < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.fd = m_iListen;
    if (bind(m_iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_iListen, 1024) != 0 ||
        getsockname(m_iListen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        epoll_ctl(m_iPoll, EPOLL_CTL_ADD, m_iListen, &listening) != 0)
        return;
    m_uPort = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Loop(); });
}

EchoPeer::~EchoPeer() {
    m_bStop = true;
    if (m_Thread.joinable()) m_Thread.join();
    for (const auto& peer : m_Unsent) close(peer.first);
    if (m_iPoll >= 0) close(m_iPoll);
    if (m_iListen >= 0) close(m_iListen);
}

void EchoPeer::Loop() {
    epoll_event events[256];
    while (!m_bStop) {
        const int n = epoll_wait(m_iPoll, events, 256, 50);
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd == m_iListen) {
                Accept();
            } else {
                Echo(events[i].data.fd, events[i].events);
            }
        }
    }
}

void EchoPeer::Accept() {
    for (int fd; (fd = accept4(m_iListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        epoll_event peer{};
        peer.events = EPOLLIN;
        peer.data.fd = fd;
        if (epoll_ctl(m_iPoll, EPOLL_CTL_ADD, fd, &peer) != 0) {
            close(fd);
            continue;
        }
        m_Unsent[fd];
    }
}

void EchoPeer::Echo(int fd, uint32_t events) {
    std::vector<uint8_t>& unsent = m_Unsent[fd];
    const bool wasFull = !unsent.empty();
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
        uint8_t buffer[16384];
        ssize_t got;
        while ((got = recv(fd, buffer, sizeof(buffer), 0)) > 0) unsent.insert(unsent.end(), buffer, buffer + got);
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // The driver is gone: nothing more to read or to answer.
            epoll_ctl(m_iPoll, EPOLL_CTL_DEL, fd, nullptr);
            close(fd);
            m_Unsent.erase(fd);
            return;
        }
    }
    while (!unsent.empty()) {
        const ssize_t sent = send(fd, unsent.data(), unsent.size(), MSG_NOSIGNAL);
        if (sent <= 0) break;
        unsent.erase(unsent.begin(), unsent.begin() + sent);
    }
    if (wasFull != !unsent.empty()) {
        epoll_event peer{};
        peer.events = EPOLLIN | (unsent.empty() ? 0u : uint32_t(EPOLLOUT));
        peer.data.fd = fd;
        epoll_ctl(m_iPoll, EPOLL_CTL_MOD, fd, &peer);
    }
}

}  // namespace pellload
