/*
 * An HTTP server for tests whose answers never end by themselves: on an
 * ephemeral port of 127.0.0.1, each path is answered in one of the ways a
 * file server stalls (nothing at all, the headers and then nothing, half
 * the body and then nothing, a byte at a time). Every connection has a
 * thread of its own and is held until the client goes or the server stops.
 */
#ifndef PELLNET_TESTING_STALLING_HTTP_H
#define PELLNET_TESTING_STALLING_HTTP_H

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pellnet::testing {

class StallingHttpServer {
public:
    enum Stall {
        kSilent,       // reads the request, answers nothing
        kHeadersOnly,  // the headers (with the body's length), then nothing
        kHalfBody,     // the headers and half the body, then nothing
        kCrawl,        // the headers, then one byte of the body per interval
    };
    StallingHttpServer();
    ~StallingHttpServer();
    bool Started() const { return m_iListen >= 0; }
    // "http://127.0.0.1:PORT/path"
    std::string Url(const std::string& path) const;
    void Serve(const std::string& path, Stall stall, const std::string& body, int crawlIntervalMs = 1000);
    int Requests() const { return m_iRequests.load(); }
    // Connections whose client has not gone yet.
    int OpenConnections() const { return m_iOpen.load(); }

private:
    struct Answer {
        Stall stall = kSilent;
        std::string body;
        int intervalMs = 1000;
    };
    void Run();
    void Answer(int client);
    // Waits up to `ms` for the client to go or the server to stop; true when either did.
    bool Ended(int client, int ms);
    int m_iListen = -1;
    uint16_t m_uPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_iRequests{0};
    std::atomic<int> m_iOpen{0};
    std::mutex m_Mutex;  // guards m_Answers and m_Connections
    std::map<std::string, struct Answer> m_Answers;
    std::vector<std::thread> m_Connections;
    std::thread m_Thread;
};

}  // namespace pellnet::testing

#endif
