// The client's framed TCP link over POSIX sockets. The socket is
// non-blocking from the start, so no call here ever waits on the network.
#include "pellnet/frame_link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "pellnet/memgroup.h"
#include "pellnet/nettick.h"

namespace pellnet {

FrameLink::~FrameLink() {
    Close();
    PellMemFree(m_pBody);
}

// True means the connection was started, not that it stands: the state may still be Connecting,
// and Pump then finds out how it ended. A link that was in use is closed first, with the bytes it
// still held.
bool FrameLink::Connect(const char* pHost, uint16_t uPort) {
    Close();
    m_bReached = false;
    if (!pHost || uPort == 0) return false;
    if (strcmp(pHost, "127.0.0.1") != 0 && strcmp(pHost, "localhost") != 0) return false;
    m_iSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_iSocket < 0) return false;
    int one = 1;
    // Frames are often small; without this TCP may hold one back until earlier data is
    // acknowledged.
    setsockopt(m_iSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_iSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        m_eState = LinkState::Open;
        m_bReached = true;
    } else if (errno == EINPROGRESS) {
        m_eState = LinkState::Connecting;
    } else {
        Close();
        return false;
    }
    m_iLastSend = NetConnElapsed();
    return true;
}

// Only queues the frame; Pump sends it. Frames queued while the link is Connecting go out once it
// opens.
bool FrameLink::Send(uint32_t uCommand, uint32_t uIdent, uint32_t uCode, const char* pBody) {
    if (m_eState == LinkState::Closed) return false;
    // Looking one byte past the limit tells a body that is too long (65537) from one that just
    // fits (65536), without measuring all of a huge text.
    const size_t length = pBody ? strnlen(pBody, size_t(PELLFRAME_MAX_BODY) + 1) : 0;
    if (length > size_t(PELLFRAME_MAX_BODY)) return false;
    const int32_t size = PELLFRAME_HEADER_SIZE + int32_t(length);
    if (!m_Out.Reserve(size)) return false;
    const int32_t written = PellFrameEncode(m_Out.Tail(), size, uCommand, uIdent, uCode, pBody, int32_t(length));
    if (written < 0) return false;
    // The queue grows only after the codec accepted the frame, so a refused one leaves nothing
    // half written between its neighbours.
    m_Out.Grow(written);
    m_iLastSend = NetConnElapsed();
    return true;
}

bool FrameLink::Pump() {
    if (m_eState == LinkState::Closed) return false;
    if (m_eState == LinkState::Connecting) {
        int error = 0;
        socklen_t length = sizeof(error);
        sockaddr_in peer{};
        socklen_t peerLength = sizeof(peer);
        // The peer has a name only once the connection stands. ENOTCONN without a pending socket
        // error means it is still under way; anything else is a failure. errno is saved first
        // because getsockopt may change it.
        if (getpeername(m_iSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            const int peerError = errno;
            getsockopt(m_iSocket, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0 || peerError != ENOTCONN) {
                Close();
                return false;
            }
            return true;  // still connecting
        }
        m_eState = LinkState::Open;
        m_bReached = true;
    }
    while (m_Out.Size() > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error handled below instead of a
        // SIGPIPE that ends the process.
        const ssize_t sent = send(m_iSocket, m_Out.Data(), size_t(m_Out.Size()), MSG_NOSIGNAL);
        if (sent > 0) {
            m_Out.Consume(int32_t(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            Close();
            return false;
        }
    }
    for (;;) {
        if (!m_In.Reserve(16384)) {
            Close();
            return false;
        }
        const ssize_t got = recv(m_iSocket, m_In.Tail(), 16384, 0);
        if (got > 0) {
            m_In.Grow(int32_t(got));
            // A short read most likely emptied the socket, so another recv is spared; whatever
            // comes later waits for the next Pump.
            if (got < 16384) break;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // Orderly close or error: frames already received are still read.
            if (m_iSocket >= 0) close(m_iSocket);
            // Not Close(), which would clear m_In: NextFrame can still hand out the complete
            // frames received before the end.
            m_iSocket = -1;
            m_eState = LinkState::Closed;
            m_Out.Clear();
            return false;
        }
    }
    return true;
}

bool FrameLink::NextFrame(PellFrameT* pFrame, const char** pBody) {
    const int32_t taken = PellFrameParse(m_In.Data(), m_In.Size(), pFrame);
    if (taken == 0) return false;
    if (taken < 0) {
        // After a refused frame nothing marks where the next one begins, so the stream cannot be
        // picked up again.
        Close();
        return false;
    }
    if (pFrame->iBodySize + 1 > m_iBodyCapacity) {
        PellMemFree(m_pBody);
        // The buffer is kept between frames and only grows: a 10-byte body allocates 1024 bytes, a
        // 2000-byte one later 2001, the extra byte being the terminator.
        m_iBodyCapacity = pFrame->iBodySize + 1 > 1024 ? pFrame->iBodySize + 1 : 1024;
        m_pBody = static_cast<char*>(PellMemAlloc(size_t(m_iBodyCapacity)));
        if (!m_pBody) {
            m_iBodyCapacity = 0;
            Close();
            return false;
        }
    }
    memcpy(m_pBody, pFrame->pBody, size_t(pFrame->iBodySize));
    m_pBody[pFrame->iBodySize] = 0;
    pFrame->pBody = m_pBody;
    *pBody = m_pBody;
    // Consumed last, because the parsed body pointed into m_In until it was copied.
    m_In.Consume(taken);
    return true;
}

void FrameLink::Close() {
    if (m_iSocket >= 0) {
        // An orderly close, which the server reads as the client leaving: a
        // socket closed with bytes unread resets the connection instead, so
        // what has arrived (dropped with the link anyway) is read away first,
        // up to a bound against a peer that keeps sending.
        shutdown(m_iSocket, SHUT_WR);
        char unread[4096];
        // The bound is 256 reads of at most 4096 bytes, 1 MiB in all; the non-blocking recv also
        // ends the loop as soon as nothing waits.
        for (int i = 0; i < 256 && recv(m_iSocket, unread, sizeof(unread), 0) > 0; ++i) {
        }
        close(m_iSocket);
    }
    m_iSocket = -1;
    m_eState = LinkState::Closed;
    m_In.Clear();
    m_Out.Clear();
}

}  // namespace pellnet
