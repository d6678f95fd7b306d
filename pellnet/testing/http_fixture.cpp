// The tests' HTTP server.
#include "pellnet/testing/http_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pellnet::testing {

int OpenLoopbackListener(uint16_t* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

std::string ReadRequestHeader(int client, const std::atomic<bool>& stop, int quietMs) {
    std::string request;
    char chunk[2048];
    for (int quiet = 0; request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !stop.load() &&
                        quiet < quietMs;) {
        pollfd in = {client, POLLIN, 0};
        if (poll(&in, 1, 100) <= 0) {
            quiet += 100;
            continue;
        }
        const ssize_t got = recv(client, chunk, sizeof(chunk), 0);
        if (got <= 0) break;
        request.append(chunk, size_t(got));
        quiet = 0;
    }
    return request;
}

HttpTestServer::HttpTestServer() {
    if (pipe2(m_aWake, O_CLOEXEC) != 0) return;
    m_iListen = OpenLoopbackListener(&m_uPort);
    if (m_iListen >= 0) m_Thread = std::thread([this] { Run(); });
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

void HttpTestServer::ServeStatus(const std::string& path, int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Files[path] = body;
    m_Answers[path].status = status;
}

void HttpTestServer::ServeUnsized(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Files[path] = body;
    m_Answers[path].sized = false;
}

void HttpTestServer::ServeRaw(const std::string& path, const std::string& answer) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Files[path] = answer;
    m_Answers[path].raw = true;
}

std::string HttpTestServer::LastPostBody() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastPostBody;
}

std::string HttpTestServer::LastPostHeader() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastPostHeader;
}

namespace {
// The Content-Length of a request header, 0 when absent.
size_t RequestLength(const std::string& header) {
    for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
        const size_t at = header.find(name);
        if (at != std::string::npos) return size_t(strtoul(header.c_str() + at + strlen(name), nullptr, 10));
    }
    return 0;
}
}  // namespace

void HttpTestServer::Run() {
    while (!m_bStop.load()) {
        pollfd fds[2] = {{m_iListen, POLLIN, 0}, {m_aWake[0], POLLIN, 0}};
        if (poll(fds, 2, 200) <= 0 || !(fds[0].revents & POLLIN)) continue;
        const int client = accept4(m_iListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string request = ReadRequestHeader(client, m_bStop, 2000);
        char chunk[2048];
        m_iRequests.fetch_add(1);
        std::string path;
        if (request.compare(0, 4, "GET ") == 0) path = request.substr(4, request.find(' ', 4) - 4);
        const bool post = request.compare(0, 5, "POST ") == 0;
        if (post) {
            path = request.substr(5, request.find(' ', 5) - 5);
            const size_t headerEnd = request.find("\r\n\r\n");
            const size_t wanted = headerEnd == std::string::npos ? 0 : RequestLength(request.substr(0, headerEnd + 2));
            const size_t bodyStart = headerEnd == std::string::npos ? request.size() : headerEnd + 4;
            while (request.size() - bodyStart < wanted && request.size() < (size_t(64) << 20)) {
                pollfd in = {client, POLLIN, 0};
                if (poll(&in, 1, 2000) <= 0) break;
                const ssize_t got = recv(client, chunk, sizeof(chunk), 0);
                if (got <= 0) break;
                request.append(chunk, size_t(got));
            }
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_LastPostHeader = request.substr(0, bodyStart);
            m_LastPostBody = request.substr(bodyStart);
        }
        std::string body;
        bool found = false;
        Answer shape;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto it = m_Files.find(path);
            if (it != m_Files.end()) {
                body = it->second;
                found = true;
                auto option = m_Answers.find(path);
                if (option != m_Answers.end()) shape = option->second;
            }
        }
        std::string answer = shape.raw            ? ""
                             : !found               ? "HTTP/1.1 404 Not Found\r\n"
                             : shape.status == 200 ? "HTTP/1.1 200 OK\r\n"
                                                   : "HTTP/1.1 " + std::to_string(shape.status) + " Status\r\n";
        if (shape.raw) {
            answer = body;
        } else {
            if (shape.sized) answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            answer += "Connection: close\r\n\r\n" + body;
        }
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
