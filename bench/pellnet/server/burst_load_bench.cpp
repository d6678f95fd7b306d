// pelld under load, in bursts: 1,000 clients on loopback log in ('conn',
// 'auth'), enter one of 50 rooms ('rcre' with IGNEXIST) and chat (private
// 'mesg' to a room mate, a few requests in flight per client) once every
// client is in its room, so each message has someone to reach; all driven
// from one thread through poll(). Every client sends its next request as
// soon as an answer frees a place, so this measures queueing under
// saturation: requests per second over the whole run and the latency of
// every request from its send to its answer (p50, p99), and the p99 of every
// request but the logins (what a burst of password hashing costs the others).
// paced_load_bench.cpp measures latency at a set rate instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "load_clients.h"

namespace burstload {

using pellload::kClients;

constexpr int kChatsPerClient = 20;
constexpr int kChatWindow = 4;  // chat requests in flight per client

struct Sent {
    uint32_t ident;
    int64_t at;
    bool login;
};

struct BurstClient {
    pellload::Link link;
    int index = 0;
    int step = 0;  // 0 conn, 1 auth, 2 room, 3 chatting, 4 done
    int chatsSent = 0;
    int chatsAnswered = 0;
    std::vector<Sent> pending;
};

struct BurstResult {
    int64_t requests = 0;
    int64_t failures = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double p99OthersMs = 0;  // every request but 'auth'
    bool complete = false;
};

class BurstDriver {
public:
    BurstDriver(uint16_t port, bool echo) : m_bEcho(echo) {
        m_Clients.resize(kClients);
        for (int i = 0; i < kClients; ++i) {
            m_Clients[i].index = i;
            m_Clients[i].link.fd = pellload::ConnectTo(port);
        }
    }
    ~BurstDriver() {
        for (BurstClient& c : m_Clients)
            if (c.link.fd >= 0) close(c.link.fd);
    }

    BurstResult Run() {
        BurstResult result;
        for (const BurstClient& c : m_Clients)
            if (c.link.fd < 0) return result;
        const int64_t start = pellload::NowNs();
        for (BurstClient& c : m_Clients) Advance(c);
        std::vector<pollfd> fds(m_Clients.size());
        int done = 0;
        const int64_t deadline = start + int64_t(120) * 1000000000;
        while (done < kClients && pellload::NowNs() < deadline) {
            for (size_t i = 0; i < m_Clients.size(); ++i)
                fds[i] = {m_Clients[i].link.fd, short(POLLIN | (m_Clients[i].link.out.empty() ? 0 : POLLOUT)), 0};
            if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
            done = 0;
            for (size_t i = 0; i < m_Clients.size(); ++i) {
                BurstClient& c = m_Clients[i];
                if (fds[i].revents & POLLOUT) c.link.Flush();
                if (fds[i].revents & POLLIN) Read(c);
                done += c.step == 4;
            }
        }
        result.seconds = double(pellload::NowNs() - start) / 1e9;
        result.requests = int64_t(m_Latencies.size());
        result.failures = m_iFailures;
        result.complete = done == kClients;
        std::sort(m_Others.begin(), m_Others.end());
        result.p99OthersMs = pellload::QuantileMs(m_Others, 0.99);
        std::sort(m_Latencies.begin(), m_Latencies.end());
        result.p50Ms = pellload::QuantileMs(m_Latencies, 0.50);
        result.p99Ms = pellload::QuantileMs(m_Latencies, 0.99);
        return result;
    }

private:
    void Send(BurstClient& c, const char* command, const std::string& body, bool login) {
        const int64_t at = pellload::NowNs();
        if (const uint32_t ident = c.link.Send(command, body)) c.pending.push_back({ident, at, login});
    }
    // The next requests of the client's script.
    void Advance(BurstClient& c) {
        switch (c.step) {
        case 0: Send(c, "conn", "", false); break;
        case 1: Send(c, "auth", pellload::LoginBody(c.index), true); break;
        case 2: Send(c, "rcre", pellload::RoomBody(c.index), false); break;
        case 3:
            while (c.chatsSent < kChatsPerClient && int(c.pending.size()) < kChatWindow) {
                Send(c, "mesg", pellload::ChatBody(c.index, c.chatsSent), false);
                ++c.chatsSent;
            }
            break;
        default: break;
        }
    }
    void Answered(BurstClient& c, uint32_t ident, uint32_t code) {
        auto it = std::find_if(c.pending.begin(), c.pending.end(), [&](const Sent& s) { return s.ident == ident; });
        if (it == c.pending.end()) return;
        m_Latencies.push_back(pellload::NowNs() - it->at);
        if (!it->login) m_Others.push_back(m_Latencies.back());
        c.pending.erase(it);
        if (code != 0) ++m_iFailures;
        if (c.step < 3) {
            if (++c.step < 3) {
                Advance(c);
            } else if (++m_iInRooms == kClients) {
                // Everybody is in a room: the chat starts.
                for (BurstClient& other : m_Clients) Advance(other);
            }
            return;
        }
        if (++c.chatsAnswered == kChatsPerClient) {
            c.step = 4;
            return;
        }
        Advance(c);
    }
    void Read(BurstClient& c) {
        c.link.Receive();
        // Pushes ('+rus', 'mesg', ...) carry ident 0; the echo peer answers every frame.
        c.link.TakeFrames([&](const PellFrameT& frame) {
            if (frame.uIdent != 0) Answered(c, frame.uIdent, m_bEcho ? 0 : frame.uCode);
        });
    }

    bool m_bEcho;
    std::vector<BurstClient> m_Clients;
    std::vector<int64_t> m_Latencies;
    std::vector<int64_t> m_Others;
    int64_t m_iFailures = 0;
    int m_iInRooms = 0;  // clients whose room entry is answered
};

void ReportBurst(benchmark::State& state, const BurstResult& result) {
    if (!result.complete) state.SkipWithError("not every client finished its script");
    state.counters["requests"] = double(result.requests);
    state.counters["failed"] = double(result.failures);
    state.counters["req_per_s"] = result.seconds > 0 ? double(result.requests) / result.seconds : 0;
    state.counters["p50_ms"] = result.p50Ms;
    state.counters["p99_ms"] = result.p99Ms;
    state.counters["p99_others_ms"] = result.p99OthersMs;
}

// Runs the burst against the server on port, timing the driver's run alone.
void MeasureBurst(benchmark::State& state, uint16_t port, bool echo) {
    BurstDriver driver(port, echo);
    state.ResumeTiming();
    const BurstResult result = driver.Run();
    state.PauseTiming();
    ReportBurst(state, result);
}

void BM_PelldLoad(benchmark::State& state) {
    for (auto _ : state)
        pellload::RunAgainstPelld(state, int32_t(state.range(0)), [&](uint16_t port) { MeasureBurst(state, port, false); });
}
// Cheap password hashing (1,000 PBKDF2 rounds) and the server's default (100,000).
BENCHMARK(BM_PelldLoad)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EchoPeerLoad(benchmark::State& state) {
    for (auto _ : state) pellload::RunAgainstEchoPeer(state, [&](uint16_t port) { MeasureBurst(state, port, true); });
}
BENCHMARK(BM_EchoPeerLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace burstload
