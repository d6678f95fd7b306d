// pelld under load at a set rate (open loop): 1,000 clients on loopback
// send their requests on a schedule, whatever the answers do, so the
// latencies are those of a server at that rate rather than of a queue kept
// full. Two phases, reported apart:
// - warm-up: client i starts at i / (logins per second): 'conn', then 'auth'
//   (login) when that is answered, then 'rcre' into one of 50 rooms;
// - chat, once every client is in its room: private 'mesg' to a room mate,
//   request k due at k / (requests per second) from the phase's start, sent
//   by client k % 1,000 (so each client sends at a thousandth of the rate,
//   all spread evenly), for five seconds' worth of requests.
// A request's latency runs from the time it was due, not from when the
// driver got round to sending it, so a driver that falls behind cannot hide
// queueing; how late the driver sent is reported too. A warm-up request that
// follows an answer is due when the driver took that answer. Per phase:
// achieved rate (answers over the time from the phase's first due request to
// its last answer), p50, p99 and p99.9, and the CPU time per chat request
// of the whole process and of the server's threads alone (every thread but
// the driver's). The driver is one thread on epoll with a timer for the
// next due request; the echo peer runs with the same driver and schedule.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

#include "load_clients.h"

namespace pacedload {

using pellload::kClients;

constexpr int64_t kSecondNs = 1000000000;
constexpr int64_t kChatSeconds = 5;
// At the default rounds 1,000 logins are some 40 s of hashing on one core.
constexpr int64_t kWarmUpLimitNs = 120 * kSecondNs;
constexpr int64_t kDrainLimitNs = 10 * kSecondNs;  // after the last chat request was due
constexpr uint32_t kTimerTag = UINT32_MAX;          // epoll tag of the schedule's timer

enum class Phase { WarmUp, Chat };

struct DueRequest {
    uint32_t ident;
    int64_t due;
    Phase phase;
    bool login;
};

struct PacedClient {
    pellload::Link link;
    int index = 0;
    int warmUpAnswers = 0;  // 3: in its room
    bool watchingOut = false;
    std::vector<DueRequest> pending;
};

struct PhaseFigures {
    int64_t start = 0;  // when its first request was due
    int64_t lastAnswer = 0;
    int64_t failures = 0;
    std::vector<int64_t> latencies;  // due to answer, ns
    std::vector<int64_t> lateness;   // due to sent, ns
    std::vector<int64_t> logins;     // the warm-up's 'auth' latencies alone
    double cpuSeconds = 0;           // the process's, over the phase
    double serverCpuSeconds = 0;     // the threads' but the driver's, over the phase

    double Rate() const {
        return lastAnswer > start ? double(latencies.size()) * 1e9 / double(lastAnswer - start) : 0;
    }
};

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of every thread of the process but the caller's (the server's
// threads), from the scheduler's nanosecond counts.
double ServerThreadsCpuSeconds() {
    const long self = long(gettid());
    double total = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    while (const dirent* entry = readdir(tasks)) {
        const long tid = atol(entry->d_name);
        if (tid <= 0 || tid == self) continue;
        char path[64];
        snprintf(path, sizeof(path), "/proc/self/task/%ld/schedstat", tid);
        if (FILE* file = fopen(path, "r")) {
            unsigned long long onCpuNs = 0;
            if (fscanf(file, "%llu", &onCpuNs) == 1) total += double(onCpuNs) / 1e9;
            fclose(file);
        }
    }
    closedir(tasks);
    return total;
}

class PacedDriver {
public:
    PacedDriver(uint16_t port, bool echo, int64_t chatRate, int64_t loginRate)
        : m_bEcho(echo), m_iChatRate(chatRate), m_iLoginRate(loginRate), m_iChatTotal(chatRate * kChatSeconds) {
        m_Clients.resize(kClients);
        for (int i = 0; i < kClients; ++i) {
            m_Clients[i].index = i;
            m_Clients[i].link.fd = pellload::ConnectTo(port);
        }
        m_iPoll = epoll_create1(EPOLL_CLOEXEC);
        m_iTimer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    }
    ~PacedDriver() {
        for (PacedClient& c : m_Clients)
            if (c.link.fd >= 0) close(c.link.fd);
        if (m_iTimer >= 0) close(m_iTimer);
        if (m_iPoll >= 0) close(m_iPoll);
    }

    const PhaseFigures& WarmUp() const { return m_WarmUp; }
    const PhaseFigures& Chat() const { return m_Chat; }
    int64_t Unanswered() const { return m_iChatTotal - int64_t(m_Chat.latencies.size()); }

    // Null when both phases ran to their last answer, else what stopped
    // them; the figures hold what was answered either way.
    const char* Run() {
        const char* stopped = RunPhases();
        if (m_bChatStarted) {
            m_Chat.cpuSeconds = ProcessCpuSeconds() - m_Chat.cpuSeconds;
            m_Chat.serverCpuSeconds = ServerThreadsCpuSeconds() - m_Chat.serverCpuSeconds;
        }
        for (PhaseFigures* f : {&m_WarmUp, &m_Chat}) {
            std::sort(f->latencies.begin(), f->latencies.end());
            std::sort(f->lateness.begin(), f->lateness.end());
            std::sort(f->logins.begin(), f->logins.end());
        }
        return stopped;
    }

private:
    const char* RunPhases() {
        if (m_iPoll < 0 || m_iTimer < 0 || !Watch(m_iTimer, kTimerTag)) return "no epoll or timer";
        for (PacedClient& c : m_Clients)
            if (c.link.fd < 0 || !Watch(c.link.fd, uint32_t(c.index))) return "a client could not connect";
        m_WarmUp.start = pellload::NowNs();
        m_WarmUp.cpuSeconds = ProcessCpuSeconds();
        epoll_event events[512];
        for (;;) {
            const int64_t now = pellload::NowNs();
            SendDue(now);
            if (m_bChatStarted && m_iNextChat == m_iChatTotal) {
                if (int64_t(m_Chat.latencies.size()) == m_iChatTotal) break;
                if (now > ChatDue(m_iChatTotal - 1) + kDrainLimitNs) return "chat requests went unanswered";
            }
            if (!m_bChatStarted && now - m_WarmUp.start > kWarmUpLimitNs) return "the warm-up did not finish";
            ArmTimer(NextDue());
            const int n = epoll_wait(m_iPoll, events, 512, 100);
            for (int i = 0; i < n; ++i) {
                if (events[i].data.u32 == kTimerTag) {
                    uint64_t expirations;
                    [[maybe_unused]] const ssize_t r = read(m_iTimer, &expirations, sizeof(expirations));
                    continue;
                }
                PacedClient& c = m_Clients[events[i].data.u32];
                if (events[i].events & EPOLLOUT) {
                    c.link.Flush();
                    WatchOut(c);
                }
                if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !Read(c))
                    return "the server closed a connection";
            }
        }
        return nullptr;
    }

    int64_t LoginDue(int client) const { return m_WarmUp.start + int64_t(client) * kSecondNs / m_iLoginRate; }
    int64_t ChatDue(int64_t k) const { return m_Chat.start + k * kSecondNs / m_iChatRate; }
    int64_t NextDue() const {
        if (m_iNextLogin < kClients) return LoginDue(m_iNextLogin);
        if (m_bChatStarted && m_iNextChat < m_iChatTotal) return ChatDue(m_iNextChat);
        return INT64_MAX;
    }

    void SendDue(int64_t now) {
        for (; m_iNextLogin < kClients && LoginDue(m_iNextLogin) <= now; ++m_iNextLogin)
            Send(m_Clients[m_iNextLogin], "conn", "", LoginDue(m_iNextLogin), Phase::WarmUp);
        for (; m_bChatStarted && m_iNextChat < m_iChatTotal && ChatDue(m_iNextChat) <= now; ++m_iNextChat) {
            const int client = int(m_iNextChat % kClients);
            Send(m_Clients[client], "mesg", pellload::ChatBody(client, int(m_iNextChat / kClients)),
                 ChatDue(m_iNextChat), Phase::Chat);
        }
    }

    void Send(PacedClient& c, const char* command, const std::string& body, int64_t due, Phase phase,
              bool login = false) {
        const int64_t at = pellload::NowNs();
        const uint32_t ident = c.link.Send(command, body);
        if (ident == 0) return;
        c.pending.push_back({ident, due, phase, login});
        Figures(phase).lateness.push_back(at - due);
        WatchOut(c);
    }

    void Answered(PacedClient& c, uint32_t ident, uint32_t code) {
        const auto it =
            std::find_if(c.pending.begin(), c.pending.end(), [&](const DueRequest& r) { return r.ident == ident; });
        if (it == c.pending.end()) return;
        const int64_t now = pellload::NowNs();
        const DueRequest request = *it;
        c.pending.erase(it);
        PhaseFigures& figures = Figures(request.phase);
        figures.latencies.push_back(now - request.due);
        if (request.login) figures.logins.push_back(now - request.due);
        figures.lastAnswer = now;
        if (code != 0) ++figures.failures;
        if (request.phase != Phase::WarmUp) return;
        // The next step of the client's warm-up is due now.
        switch (++c.warmUpAnswers) {
        case 1: Send(c, "auth", pellload::LoginBody(c.index), now, Phase::WarmUp, true); break;
        case 2: Send(c, "rcre", pellload::RoomBody(c.index), now, Phase::WarmUp); break;
        default:
            if (++m_iInRooms == kClients) StartChat(now);
            break;
        }
    }

    // Every client is in its room, so each message has someone to reach.
    void StartChat(int64_t now) {
        m_WarmUp.cpuSeconds = ProcessCpuSeconds() - m_WarmUp.cpuSeconds;
        m_Chat.cpuSeconds = ProcessCpuSeconds();
        m_Chat.serverCpuSeconds = ServerThreadsCpuSeconds();
        m_Chat.start = now;
        m_bChatStarted = true;
    }

    // False once the server closed the connection.
    bool Read(PacedClient& c) {
        const bool open = c.link.Receive();
        // Pushes ('+rus', 'mesg', ...) carry ident 0; the echo peer answers every frame.
        c.link.TakeFrames([&](const PellFrameT& frame) {
            if (frame.uIdent != 0) Answered(c, frame.uIdent, m_bEcho ? 0 : frame.uCode);
        });
        return open;
    }

    PhaseFigures& Figures(Phase phase) { return phase == Phase::WarmUp ? m_WarmUp : m_Chat; }

    bool Watch(int fd, uint32_t tag) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u32 = tag;
        return epoll_ctl(m_iPoll, EPOLL_CTL_ADD, fd, &event) == 0;
    }

    // Waits for room in the socket only while requests are left over.
    void WatchOut(PacedClient& c) {
        const bool want = !c.link.out.empty();
        if (want == c.watchingOut) return;
        epoll_event event{};
        event.events = EPOLLIN | (want ? uint32_t(EPOLLOUT) : 0u);
        event.data.u32 = uint32_t(c.index);
        epoll_ctl(m_iPoll, EPOLL_CTL_MOD, c.link.fd, &event);
        c.watchingOut = want;
    }

    void ArmTimer(int64_t due) {
        if (due == m_iArmed) return;
        itimerspec when{};
        if (due != INT64_MAX) {
            // steady_clock is CLOCK_MONOTONIC; a zero value would disarm the timer.
            const int64_t at = std::max<int64_t>(due, 1);
            when.it_value.tv_sec = at / kSecondNs;
            when.it_value.tv_nsec = at % kSecondNs;
        }
        timerfd_settime(m_iTimer, TFD_TIMER_ABSTIME, &when, nullptr);
        m_iArmed = due;
    }

    const bool m_bEcho;
    const int64_t m_iChatRate;   // chat requests per second, over all clients
    const int64_t m_iLoginRate;  // clients starting their warm-up per second
    const int64_t m_iChatTotal;
    std::vector<PacedClient> m_Clients;
    int m_iPoll = -1;
    int m_iTimer = -1;
    int64_t m_iArmed = INT64_MAX;  // the timer's due time
    int m_iNextLogin = 0;          // the next client to start its warm-up
    int m_iInRooms = 0;
    bool m_bChatStarted = false;
    int64_t m_iNextChat = 0;
    PhaseFigures m_WarmUp;
    PhaseFigures m_Chat;
};

void ReportPhase(benchmark::State& state, const char* name, const PhaseFigures& figures) {
    const std::string prefix = std::string(name) + "_";
    state.counters[prefix + "per_s"] = figures.Rate();
    state.counters[prefix + "p50_ms"] = pellload::QuantileMs(figures.latencies, 0.50);
    state.counters[prefix + "p99_ms"] = pellload::QuantileMs(figures.latencies, 0.99);
    state.counters[prefix + "p999_ms"] = pellload::QuantileMs(figures.latencies, 0.999);
    state.counters[prefix + "late_p99_ms"] = pellload::QuantileMs(figures.lateness, 0.99);
    state.counters[prefix + "failed"] = double(figures.failures);
}

void RunPaced(benchmark::State& state, uint16_t port, bool echo, int64_t chatRate, int64_t loginRate) {
    PacedDriver driver(port, echo, chatRate, loginRate);
    state.ResumeTiming();
    const char* stopped = driver.Run();
    state.PauseTiming();
    if (stopped) state.SkipWithError(stopped);
    ReportPhase(state, "warmup", driver.WarmUp());
    state.counters["login_p99_ms"] = pellload::QuantileMs(driver.WarmUp().logins, 0.99);
    ReportPhase(state, "chat", driver.Chat());
    state.counters["chat_offered"] = double(chatRate);
    state.counters["chat_unanswered"] = double(driver.Unanswered());
    const size_t chatAnswers = driver.Chat().latencies.size();
    state.counters["chat_cpu_us_per_req"] = chatAnswers ? driver.Chat().cpuSeconds * 1e6 / double(chatAnswers) : 0;
    state.counters["chat_server_cpu_us_per_req"] =
        chatAnswers ? driver.Chat().serverCpuSeconds * 1e6 / double(chatAnswers) : 0;
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_avg"] = load[0];
}

// Arguments: PBKDF2 rounds, chat requests per second, logins per second.
// At the server's default rounds a hash is some 50 ms of CPU, so 1,000
// logins a second queue for their hashes; 40 a second is about what the
// four hashing threads keep up with on a shared machine.
void BM_PelldPaced(benchmark::State& state) {
    for (auto _ : state) {
        pellload::RunAgainstPelld(state, int32_t(state.range(0)), [&](uint16_t port) {
            RunPaced(state, port, false, state.range(1), state.range(2));
        });
    }
}
BENCHMARK(BM_PelldPaced)
    ->Args({1000, 10000, 1000})
    ->Args({1000, 20000, 1000})
    ->Args({100000, 10000, 1000})
    ->Args({100000, 10000, 40})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: chat requests per second, logins per second.
void BM_EchoPeerPaced(benchmark::State& state) {
    for (auto _ : state) {
        pellload::RunAgainstEchoPeer(
            state, [&](uint16_t port) { RunPaced(state, port, true, state.range(0), state.range(1)); });
    }
}
BENCHMARK(BM_EchoPeerPaced)->Args({10000, 1000})->Args({20000, 1000})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace pacedload
