// The raw lobby client of the tests; see raw_socket.h.
#include "pellnet/testing/raw_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pellnet/tagfield.h"

namespace pellnet::testing {

std::vector<uint8_t> EncodeFrame(uint32_t command, uint32_t ident, const std::string& body) {
    std::vector<uint8_t> bytes(PELLFRAME_HEADER_SIZE + body.size());
    const int32_t n =
        PellFrameEncode(bytes.data(), int32_t(bytes.size()), command, ident, 0, body.data(), int32_t(body.size()));
    bytes.resize(n > 0 ? size_t(n) : 0);
    return bytes;
}

uint32_t FourCC(const char* command) { return PELL_FOURCC(command[0], command[1], command[2], command[3]); }

RawSocket::RawSocket(uint16_t port, int receiveBuffer, const char* fromAddress) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    if (fromAddress != nullptr) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (inet_pton(AF_INET, fromAddress, &from.sin_addr) != 1 ||
            bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0)
            return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
}

RawSocket::~RawSocket() { close(m_fd); }

bool RawSocket::Write(const std::vector<uint8_t>& bytes) {
    return send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

bool RawSocket::WriteNow(std::vector<uint8_t>* bytes) {
    const ssize_t sent = send(m_fd, bytes->data(), bytes->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) bytes->erase(bytes->begin(), bytes->begin() + sent);
    return sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

bool RawSocket::ClosedByPeer(int deadlineMs) {
    uint8_t buffer[4096];
    for (int waited = 0; waited < deadlineMs; waited += 10) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) return true;
        }
    }
    return false;
}

bool RawSocket::ReadFrame(RawFrame* frame, int deadlineMs) {
    for (int waited = 0; waited < deadlineMs; waited += 10) {
        PellFrameT parsed;
        const int32_t taken = PellFrameParse(m_in.data(), int32_t(m_in.size()), &parsed);
        if (taken < 0) return false;
        if (taken > 0) {
            frame->command = parsed.uCommand;
            frame->ident = parsed.uIdent;
            frame->code = parsed.uCode;
            frame->body.assign(parsed.pBody, size_t(parsed.iBodySize));
            m_in.erase(m_in.begin(), m_in.begin() + taken);
            return true;
        }
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            uint8_t buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) return false;
            m_in.insert(m_in.end(), buffer, buffer + n);
        }
    }
    return false;
}

int64_t RawSocket::Trickle(size_t most) {
    uint8_t buffer[4096];
    const ssize_t n = recv(m_fd, buffer, std::min(most, sizeof buffer), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
    if (n > 0) m_in.insert(m_in.end(), buffer, buffer + n);
    for (;;) {
        PellFrameT parsed;
        const int32_t taken = PellFrameParse(m_in.data(), int32_t(m_in.size()), &parsed);
        if (taken < 0) return -1;
        if (taken == 0) break;
        if (parsed.uIdent == 0)
            m_pushes.push_back(RawFrame{parsed.uCommand, 0, parsed.uCode, std::string(parsed.pBody, size_t(parsed.iBodySize))});
        m_in.erase(m_in.begin(), m_in.begin() + taken);
    }
    return n > 0 ? int64_t(n) : 0;
}

int32_t RawSocket::Request(const char* command, const std::string& body, std::string* answer, int deadlineMs) {
    const uint32_t ident = m_nextIdent++;
    if (!Write(EncodeFrame(FourCC(command), ident, body))) return -1;
    RawFrame frame;
    while (ReadFrame(&frame, deadlineMs)) {
        if (frame.ident == 0) {
            m_pushes.push_back(frame);
            continue;
        }
        if (frame.ident != ident) continue;
        if (answer != nullptr) *answer = frame.body;
        return int32_t(frame.code);
    }
    return -1;
}

bool RawSocket::SignIn(const std::string& name, const std::string& password) {
    if (Request("conn", "") != 0) return false;
    char text[600] = "";
    TagFieldSetString(text, sizeof(text), "NAME", name.c_str());
    TagFieldSetString(text, sizeof(text), "PASS", password.c_str());
    std::string answer;
    return Request("auth", text, &answer) == 0 && TagFieldFind(answer.c_str(), "UID") != nullptr;
}

std::vector<std::string> RawSocket::Pushed(const char* type) {
    // What has arrived without being asked for is read first.
    RawFrame frame;
    while (ReadFrame(&frame, 0)) {
        if (frame.ident == 0) m_pushes.push_back(frame);
    }
    std::vector<std::string> bodies;
    std::vector<RawFrame> rest;
    for (RawFrame& pushed : m_pushes) {
        if (pushed.command == FourCC(type))
            bodies.push_back(pushed.body);
        else
            rest.push_back(pushed);
    }
    m_pushes = rest;
    return bodies;
}

}  // namespace pellnet::testing
