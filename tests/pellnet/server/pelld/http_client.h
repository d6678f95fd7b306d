// Raw HTTP clients of the update's file server, from any loopback address:
// an honest download, a client that dribbles its request, one that reads
// its answer a byte at a time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace pelld_test {

// A connection from 127.0.0.`from` to 127.0.0.1:`port`, or -1.
inline int ConnectFrom(int from, uint16_t port, int receiveBuffer = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + uint32_t(from));
    sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool SendText(int fd, const std::string& text) {
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}

// Everything the server sends until it closes, or until `seconds` pass
// without a byte (then `ended` is false).
inline std::string ReadToEnd(int fd, int seconds, bool* ended) {
    std::string all;
    char chunk[65536];
    *ended = false;
    for (;;) {
        pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, seconds * 1000) <= 0) return all;
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            *ended = true;
            return all;
        }
        all.append(chunk, size_t(got));
    }
}

// The body of the answer to "GET /name", empty when it was no 200 whole.
inline std::string Download(int from, uint16_t port, const std::string& name) {
    const int fd = ConnectFrom(from, port);
    if (fd < 0) return "";
    bool ended = false;
    std::string answer;
    if (SendText(fd, "GET /" + name + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")) answer = ReadToEnd(fd, 20, &ended);
    close(fd);
    const size_t body = answer.find("\r\n\r\n");
    if (!ended || answer.rfind("HTTP/1.0 200 OK\r\n", 0) != 0 || body == std::string::npos) return "";
    return answer.substr(body + 4);
}

}  // namespace pelld_test
