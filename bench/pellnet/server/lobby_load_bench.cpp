// pelld under load: 1,000 clients on loopback, each on its own TCP
// connection, log in ('conn', 'auth'), enter one of 50 rooms ('rcre' with
// IGNEXIST) and chat (private 'mesg' to a room mate, a few requests in
// flight per client) once every client is in its room, so each message has
// someone to reach; all driven from one thread through poll(). Counted:
// requests per second over the whole run and the latency of every request
// from its send to its answer (p50, p99), and the p99 of every request but
// the logins (what a burst of password hashing costs the others).
//
// Peer: the same clients and frames against a plain poll() server that sends
// every frame straight back (the cost of the loopback transport and of this
// driver alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pellnet/frame.h"
#include "pellnet/server/lobby_server.h"

namespace {

// Drives 1,000 scripted clients from one thread against pelld or an echoing peer and reports
// throughput and latency. LoadDriver connects every client when built; Run then polls all sockets,
// and each answer read goes to Answered, which records its latency and calls Advance to send what
// comes next. Chat is held back until the last client's room entry is answered. EchoServer runs
// its own thread and shares only a stop flag with its owner while that thread lives. Both
// benchmarks set up their server and connections with the timer paused, so that Run is what they
// time.
constexpr int kClients = 1000;
constexpr int kRooms = 50;
constexpr int kChatsPerClient = 20;
constexpr int kChatWindow = 4;  // chat requests in flight per client

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Connects while the socket still blocks, so the connection is complete on return, and only then
// makes it non-blocking for the poll loop. Gives -1 on failure, which Run checks for.
int ConnectTo(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// A request still waiting for its answer. The time is taken when the frame is queued, so waiting
// in the client's out buffer is part of the latency.
struct Sent {
    uint32_t ident;
    int64_t at;
    bool login;
};

struct LoadClient {
    int fd = -1;
    int index = 0;
    // Up to 2 this names the request now in flight, and its answer moves the client on. A client
    // at 3 may still be idle, waiting for the others to enter their rooms.
    int step = 0;       // 0 conn, 1 auth, 2 room, 3 chatting, 4 done
    int chatsSent = 0;
    int chatsAnswered = 0;
    uint32_t nextIdent = 1;
    // Holds at most one entry before the chat and up to kChatWindow during it.
    std::vector<Sent> pending;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};

// The defaults are what Run returns when a client failed to connect: nothing counted and not
// complete.
struct LoadResult {
    int64_t requests = 0;
    int64_t failures = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double p99OthersMs = 0;  // every request but 'auth'
    bool complete = false;
};

// Plays the script once: steps, counters and latencies are not reset, so each measured run needs a
// new driver.
class LoadDriver {
public:
    LoadDriver(uint16_t port, bool echo) : m_bEcho(echo) {
        m_Clients.resize(kClients);
        for (int i = 0; i < kClients; ++i) {
            m_Clients[i].index = i;
            m_Clients[i].fd = ConnectTo(port);
        }
    }
    ~LoadDriver() {
        for (LoadClient& c : m_Clients)
            if (c.fd >= 0) close(c.fd);
    }

    LoadResult Run() {
        LoadResult result;
        for (const LoadClient& c : m_Clients)
            if (c.fd < 0) return result;
        const int64_t start = NowNs();
        // Every client sends its first request before the first poll; from then on only answers
        // cause new requests.
        for (LoadClient& c : m_Clients) Advance(c);
        std::vector<pollfd> fds(m_Clients.size());
        int done = 0;
        const int64_t deadline = start + int64_t(120) * 1000000000;
        while (done < kClients && NowNs() < deadline) {
            // Built anew each turn because POLLOUT depends on whether a client has unsent bytes at
            // that moment.
            for (size_t i = 0; i < m_Clients.size(); ++i)
                fds[i] = {m_Clients[i].fd, short(POLLIN | (m_Clients[i].out.empty() ? 0 : POLLOUT)), 0};
            // The 100 ms limit lets the deadline be checked even when no socket stirs. After an
            // interrupted poll the entries still have zero revents, so the turn passes without
            // reading.
            if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
            // Counted from zero each turn; adding to the old count would count finished clients
            // again.
            done = 0;
            for (size_t i = 0; i < m_Clients.size(); ++i) {
                LoadClient& c = m_Clients[i];
                if (fds[i].revents & POLLOUT) Flush(c);
                if (fds[i].revents & POLLIN) Read(c);
                done += c.step == 4;
            }
        }
        result.seconds = double(NowNs() - start) / 1e9;
        // Only answered requests count. A full run has 3 + 20 for each of the 1,000 clients, so
        // 23,000, of which 22,000 are not logins.
        result.requests = int64_t(m_Latencies.size());
        result.failures = m_iFailures;
        result.complete = done == kClients;
        if (!m_Others.empty()) {
            std::sort(m_Others.begin(), m_Others.end());
            result.p99OthersMs = double(m_Others[m_Others.size() * 99 / 100]) / 1e6;
        }
        if (!m_Latencies.empty()) {
            std::sort(m_Latencies.begin(), m_Latencies.end());
            result.p50Ms = double(m_Latencies[m_Latencies.size() / 2]) / 1e6;
            // Integer arithmetic keeps the index below the size: 23,000 latencies give 22,770.
            result.p99Ms = double(m_Latencies[m_Latencies.size() * 99 / 100]) / 1e6;
        }
        return result;
    }

private:
    // A frame that does not encode leaves nothing pending. One that does is noted in pending
    // first, then queued behind earlier unsent bytes and flushed as far as the socket allows.
    void Send(LoadClient& c, const char* command, const std::string& body) {
        uint8_t frame[PELLFRAME_HEADER_SIZE + 512];
        const uint32_t ident = c.nextIdent++;
        const int32_t n = PellFrameEncode(frame, sizeof(frame), PELL_FOURCC(command[0], command[1], command[2], command[3]),
                                          ident, 0, body.c_str(), int32_t(body.size()));
        if (n <= 0) return;
        c.pending.push_back({ident, NowNs(), !strcmp(command, "auth")});
        c.out.insert(c.out.end(), frame, frame + n);
        Flush(c);
    }
    static void Flush(LoadClient& c) {
        while (!c.out.empty()) {
            const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            // The rest stays queued; Run sees out is not empty and asks poll for POLLOUT.
            if (n <= 0) return;
            c.out.erase(c.out.begin(), c.out.begin() + n);
        }
    }
    // The next requests of the client's script.
    void Advance(LoadClient& c) {
        const std::string persona = "load" + std::to_string(c.index);
        switch (c.step) {
        case 0: Send(c, "conn", ""); break;
        case 1: Send(c, "auth", "NAME=" + persona + " PASS=secret"); break;
        case 2: Send(c, "rcre", "NAME=Bench" + std::to_string(c.index % kRooms) + " CAP=64 IGNEXIST=1"); break;
        case 3: {
            // A room mate: the next client of the same room.
            const std::string to = "load" + std::to_string((c.index + kRooms) % kClients);
            // The first call sends chats 0 to 3. Each later answer frees one place and so sends
            // one more, until 20 are sent; after that the calls send nothing and the last answers
            // are only counted.
            while (c.chatsSent < kChatsPerClient && int(c.pending.size()) < kChatWindow) {
                Send(c, "mesg", "PRIV=" + to + " TEXT=\"pass it wide, " + std::to_string(c.chatsSent) + "\"");
                ++c.chatsSent;
            }
            break;
        }
        default: break;
        }
    }
    // Matches by ident, so answers may come in a different order from the requests. An ident that
    // is not pending is ignored.
    void Answered(LoadClient& c, uint32_t ident, uint32_t code) {
        auto it = std::find_if(c.pending.begin(), c.pending.end(), [&](const Sent& s) { return s.ident == ident; });
        if (it == c.pending.end()) return;
        m_Latencies.push_back(NowNs() - it->at);
        if (!it->login) m_Others.push_back(m_Latencies.back());
        c.pending.erase(it);
        // A refusal is counted but the script goes on, so one failed request does not keep the
        // other clients from starting to chat.
        if (code != 0) ++m_iFailures;
        if (c.step < 3) {
            if (++c.step < 3) {
                // Reached once per client, at the answer to its room entry. The first 999 clients
                // stop here with nothing in flight; the last one starts the chat for all, itself
                // included.
                Advance(c);
            } else if (++m_iInRooms == kClients) {
                // Everybody is in a room: the chat starts.
                for (LoadClient& other : m_Clients) Advance(other);
            }
            return;
        }
        // Chat answers cannot outnumber chats sent, so at the 20th nothing of this client is
        // pending.
        if (++c.chatsAnswered == kChatsPerClient) {
            c.step = 4;
            return;
        }
        Advance(c);
    }
    // Takes all the socket holds, then parses. A frame cut off at the end stays in c.in until a
    // later read completes it.
    void Read(LoadClient& c) {
        uint8_t buffer[16384];
        for (;;) {
            const ssize_t n = recv(c.fd, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            c.in.insert(c.in.end(), buffer, buffer + n);
        }
        size_t at = 0;
        for (;;) {
            PellFrameT frame;
            const int32_t used = PellFrameParse(c.in.data() + at, int32_t(c.in.size() - at), &frame);
            if (used <= 0) break;
            at += size_t(used);
            // Pushes ('+rus', 'mesg', ...) carry ident 0; the echo peer answers every frame.
            if (frame.uIdent != 0) Answered(c, frame.uIdent, m_bEcho ? 0 : frame.uCode);
        }
        // Parsed bytes are dropped once after the loop, so the remainder is moved once and not for
        // every frame.
        c.in.erase(c.in.begin(), c.in.begin() + long(at));
    }

    bool m_bEcho;
    std::vector<LoadClient> m_Clients;
    // Nanoseconds, in order of arrival until Run sorts them for the quantiles.
    std::vector<int64_t> m_Latencies;
    std::vector<int64_t> m_Others;
    int64_t m_iFailures = 0;
    int m_iInRooms = 0;  // clients whose room entry is answered
};

// The peer: every frame goes back as it came, from one poll() loop.
class EchoServer {
public:
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back. The
    // socket listens before the thread starts, so clients can connect as soon as the constructor
    // returns.
    EchoServer() {
        m_iListen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(m_iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_iListen, 1024);
        getsockname(m_iListen, reinterpret_cast<sockaddr*>(&address), &length);
        m_uPort = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Loop(); });
    }
    // The thread is joined before any socket is closed because Loop uses m_Peers and the listening
    // socket without a lock. The flag is seen within about 50 ms when idle, the limit of the
    // loop's poll.
    ~EchoServer() {
        m_bStop = true;
        m_Thread.join();
        for (int fd : m_Peers) close(fd);
        close(m_iListen);
    }
    uint16_t Port() const { return m_uPort; }

private:
    void Loop() {
        std::vector<pollfd> fds;
        std::vector<uint8_t> buffer(16384);
        while (!m_bStop) {
            // Entry 0 is the listening socket and the peers follow it.
            fds.assign(1, pollfd{m_iListen, POLLIN, 0});
            for (int fd : m_Peers) fds.push_back({fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                // Accepts until none is waiting. New peers go into m_Peers but not into fds, so
                // they are first polled on the next turn.
                for (int fd; (fd = accept4(m_iListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
                    const int one = 1;
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                    m_Peers.push_back(fd);
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                // Bytes go back unparsed, so a read may end inside a frame; the driver joins the
                // pieces. Whatever exceeds the buffer makes poll report the socket again.
                const ssize_t n = recv(fds[i].fd, buffer.data(), buffer.size(), 0);
                if (n > 0) send(fds[i].fd, buffer.data(), size_t(n), MSG_NOSIGNAL);
            }
        }
    }

    int m_iListen = -1;
    uint16_t m_uPort = 0;
    // Belongs to the loop's thread until that is joined.
    std::vector<int> m_Peers;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

void Report(benchmark::State& state, const LoadResult& result) {
    if (!result.complete) state.SkipWithError("not every client finished its script");
    state.counters["requests"] = double(result.requests);
    state.counters["failed"] = double(result.failures);
    // Seconds is 0 when Run returned before starting its clock.
    state.counters["req_per_s"] = result.seconds > 0 ? double(result.requests) / result.seconds : 0;
    state.counters["p50_ms"] = result.p50Ms;
    state.counters["p99_ms"] = result.p99Ms;
    state.counters["p99_others_ms"] = result.p99OthersMs;
}

// The argument is the number of hashing rounds. Accounts are added before the server starts, and
// the driver connects before the timer resumes, so neither is part of the measured time.
void BM_PelldLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        pelld::ServerOptions options;
        options.hashIterations = int32_t(state.range(0));
        pelld::LobbyServer server(options);
        for (int i = 0; i < kClients; ++i) {
            const std::string name = "load" + std::to_string(i);
            server.Accounts().Add(name, "secret", name, 0);
        }
        if (!server.Start()) {
            state.SkipWithError("pelld did not start");
            return;
        }
        LoadDriver driver(server.Port(), false);
        state.ResumeTiming();
        const LoadResult result = driver.Run();
        state.PauseTiming();
        Report(state, result);
        server.Stop();
        state.ResumeTiming();
    }
}
// Cheap password hashing (1,000 PBKDF2 rounds) and the server's default (100,000).
BENCHMARK(BM_PelldLoad)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The driver is declared after the peer and so destroyed first, closing the clients' sockets while
// the peer still runs.
void BM_EchoPeerLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        EchoServer echo;
        LoadDriver driver(echo.Port(), true);
        state.ResumeTiming();
        const LoadResult result = driver.Run();
        state.PauseTiming();
        Report(state, result);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EchoPeerLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace


