/*
 * A small HTTP server for tests on an ephemeral port of 127.0.0.1: answers
 * GET requests for the paths it was given (200 with the body), 404 for any
 * other. One thread; each connection gets one answer and is closed.
 */
#ifndef PELLNET_TESTING_HTTP_FIXTURE_H
#define PELLNET_TESTING_HTTP_FIXTURE_H

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace pellnet::testing {

// A listening socket on an ephemeral port of 127.0.0.1 (close-on-exec) and
// its port; -1 when it cannot be opened.
int OpenLoopbackListener(uint16_t* port);
// A request's bytes up to the end of its header (or 64 KiB), read from
// `client` until the header ends, the client goes, `stop` is set or nothing
// came for `quietMs`.
std::string ReadRequestHeader(int client, const std::atomic<bool>& stop, int quietMs);

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    bool Started() const { return m_iListen >= 0; }
    uint16_t Port() const { return m_uPort; }
    // "http://127.0.0.1:PORT/path"
    std::string Url(const std::string& path) const;
    void Serve(const std::string& path, const std::string& body);
    // The same path answered with another status, or without a
    // Content-Length (the body then ends with the connection).
    void ServeStatus(const std::string& path, int status, const std::string& body);
    void ServeUnsized(const std::string& path, const std::string& body);
    // The path answered with exactly these bytes: status line, header and
    // body as a lying or unusual server sends them.
    void ServeRaw(const std::string& path, const std::string& answer);
    // POST requests are answered like GET; the last body posted and its
    // request header are kept.
    std::string LastPostBody();
    std::string LastPostHeader();
    int Requests() const { return m_iRequests.load(); }
    void ResetRequests() { m_iRequests = 0; }

private:
    void Run();
    int m_iListen = -1;
    int m_aWake[2] = {-1, -1};
    uint16_t m_uPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_iRequests{0};
    std::mutex m_Mutex;  // guards m_Files
    std::map<std::string, std::string> m_Files;
    struct Answer {
        int status = 200;
        bool sized = true;
        bool raw = false;  // the file's bytes are the whole answer
    };
    std::map<std::string, Answer> m_Answers;  // paths answered other than 200 with a length
    std::string m_LastPostBody;
    std::string m_LastPostHeader;
    std::thread m_Thread;
};

}  // namespace pellnet::testing

#endif
