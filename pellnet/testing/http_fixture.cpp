// The tests' HTTP server.
#include "pellnet/testing/http_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace pellnet::testing {

HttpTestServer::HttpTestServer() {
    if (pipe2(m_aWake, O_CLOEXEC) != 0) return;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        close(fd);
        return;
    }
    m_uPort = ntohs(addr.sin_port);
    m_iListen = fd;
    m_Thread = std::thread([this] { Run(); });
}

HttpTestServer::~HttpTestServer() {
    m_bStop = true;
    if (m_aWake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(m_aWake[1], &byte, 1);
    }
    if (m_Thread.joinable()) m_Thread.join();
    if (m_iListen >= 0) close(m_iListen);
    for (int fd : m_aWake)
        if (fd >= 0) close(fd);
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_uPort) + path;
}

void HttpTestServer::Serve(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Files[path] = body;
}

void HttpTestServer::Run() {
    while (!m_bStop.load()) {
        pollfd fds[2] = {{m_iListen, POLLIN, 0}, {m_aWake[0], POLLIN, 0}};
        if (poll(fds, 2, 200) <= 0 || !(fds[0].revents & POLLIN)) continue;
        const int client = accept4(m_iListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string request;
        char chunk[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd in = {client, POLLIN, 0};
            if (poll(&in, 1, 2000) <= 0) break;
            const ssize_t got = recv(client, chunk, sizeof(chunk), 0);
            if (got <= 0) break;
            request.append(chunk, size_t(got));
        }
        m_iRequests.fetch_add(1);
        std::string path;
        if (request.compare(0, 4, "GET ") == 0) path = request.substr(4, request.find(' ', 4) - 4);
        std::string body;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto it = m_Files.find(path);
            if (it != m_Files.end()) {
                body = it->second;
                found = true;
            }
        }
        std::string answer = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        answer += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t n = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        close(client);
    }
}

}  // namespace pellnet::testing
