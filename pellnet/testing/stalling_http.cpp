// The tests' stalling HTTP server.
#include "pellnet/testing/stalling_http.h"

#include "pellnet/testing/http_fixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pellnet::testing {

StallingHttpServer::StallingHttpServer() {
    m_iListen = OpenLoopbackListener(&m_uPort);
    if (m_iListen >= 0) m_Thread = std::thread([this] { Run(); });
}

StallingHttpServer::~StallingHttpServer() {
    m_bStop = true;
    if (m_Thread.joinable()) m_Thread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        connections.swap(m_Connections);
    }
    for (std::thread& connection : connections) connection.join();
    if (m_iListen >= 0) close(m_iListen);
}

std::string StallingHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_uPort) + path;
}

void StallingHttpServer::Serve(const std::string& path, Stall stall, const std::string& body, int crawlIntervalMs) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Answers[path] = {stall, body, crawlIntervalMs};
}

void StallingHttpServer::Run() {
    while (!m_bStop.load()) {
        pollfd listener = {m_iListen, POLLIN, 0};
        if (poll(&listener, 1, 100) <= 0) continue;
        const int client = accept4(m_iListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Connections.emplace_back([this, client] { Answer(client); });
    }
}

bool StallingHttpServer::Ended(int client, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (m_bStop.load()) return true;
        pollfd in = {client, POLLIN, 0};
        if (poll(&in, 1, 50) > 0) {
            char byte;
            if (recv(client, &byte, 1, MSG_DONTWAIT) <= 0) return true;
        }
    }
    return false;
}

void StallingHttpServer::Answer(int client) {
    m_iOpen.fetch_add(1);
    const std::string request = ReadRequestHeader(client, m_bStop, 60000);
    m_iRequests.fetch_add(1);
    std::string path;
    if (request.compare(0, 4, "GET ") == 0) path = request.substr(4, request.find(' ', 4) - 4);
    struct Answer answer;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Answers.find(path);
        if (it != m_Answers.end()) {
            answer = it->second;
            found = true;
        }
    }
    auto send_all = [client](const std::string& text) {
        for (size_t sent = 0; sent < text.size();) {
            const ssize_t n = send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    };
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                "\r\nConnection: close\r\n\r\n";
    if (!found) {
        send_all("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (answer.stall == kSilent) {
        while (!Ended(client, 1000)) {
        }
    } else {
        bool sent = send_all(headers);
        if (sent && answer.stall == kHalfBody) sent = send_all(answer.body.substr(0, answer.body.size() / 2));
        if (sent && answer.stall == kCrawl) {
            for (size_t i = 0; i < answer.body.size() && sent; ++i) {
                sent = send_all(answer.body.substr(i, 1));
                if (Ended(client, answer.intervalMs)) sent = false;
            }
        }
        while (sent && !Ended(client, 1000)) {
        }
    }
    close(client);
    m_iOpen.fetch_sub(1);
}

}  // namespace pellnet::testing
