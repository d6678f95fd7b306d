// An honest player's keep-alives while 1,000 hostile sessions work on pelld
// (its default bounds), beside the same player on the quiet server, which
// is the peer these figures are measured against. The crowd comes from ten
// loopback addresses (127.0.1.1-10, a hundred sessions each: the default
// bound per address) and does one of:
// - messages: 1,000 accounts, signed in, each sends the honest player its
//   allowed rate of private messages of 400 bytes (20 a second each);
// - tickers: 1,000 sessions that never sign in say 'tkhi' and ping once a
//   second, and connect again whenever pelld closes them;
// - streams: 1,000 sessions that never sign in write requests for an 8,000-byte
//   server file as fast as their sockets take them and never read, and
//   connect again whenever pelld closes them;
// - game flood: 1,000 accounts signed in, a hundred of which host a game
//   each and change it ('gset') ten times a second, so that every change is
//   pushed to every session (a thousand changes a second, a million pushes).
// In every case ten partners of the honest player (127.0.0.2) host a game
// each; every half second she joins the next one's, which starts it, and the
// start push she hears is timed from the partner's request.
// The crowds that sign in hold every session pelld keeps (its default
// bound of 1,000): the honest players get in by the shared rule of its
// bounds in all, from an address that holds less than the crowd's.
// The honest player (127.0.0.1), signed in before the crowd starts, sends a
// keep-alive every 10 ms on its own thread for five seconds and reads
// everything it is sent; every half second a newcomer from 127.0.0.1 signs
// in to an account of its own. Reported: the keep-alives' p50, p99 and
// longest wait, those left unanswered, whether the honest player is still
// signed in, the newcomers that got in with their p99, and the start
// pushes heard with their p99 and those not heard within five seconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "load_clients.h"
#include "pellnet/server/account_store.h"
#include "pellnet/tagfield.h"

namespace hostileload {

using pellload::kClients;

enum Scenario { kQuiet = 0, kMessages = 1, kTickers = 2, kStreams = 3, kGameFlood = 4 };

bool SignsIn(Scenario scenario) { return scenario == kMessages || scenario == kGameFlood; }
constexpr int kFlooders = 100;  // game flood: the hosts that change their games

constexpr int kAddresses = 10;
constexpr int kNewcomers = 10;  // one every half second
constexpr int64_t kMsNs = 1000000;
constexpr int64_t kMeasureNs = 5000 * kMsNs;
const std::string kServerFile(8000, 'f');

std::string CrowdAddress(int i) { return "127.0.1." + std::to_string(1 + i % kAddresses); }

using pellload::Exchange;

// Reads the link until a start push ('game' with TAG=play) comes: the
// time it took from `sinceNs`, -1 when none came within the bound.
int64_t AwaitStart(pellload::Link& link, int64_t sinceNs, int64_t boundNs = 5000 * kMsNs) {
    bool started = false;
    while (!started && pellload::NowNs() - sinceNs < boundNs) {
        pollfd p{link.fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        if (!link.Receive() && link.in.empty()) return -1;
        link.TakeFrames([&](const PellFrameT& frame) {
            const std::string body(frame.pBody, size_t(frame.iBodySize));
            started = started || (frame.uIdent == 0 && frame.uCommand == PELL_FOURCC('g', 'a', 'm', 'e') &&
                                  body.find("TAG=play") != std::string::npos);
        });
    }
    return started ? pellload::NowNs() - sinceNs : -1;
}

struct HonestResult {
    bool partnersHost = false;
    std::vector<int64_t> starts;  // the start pushes' waits
    int unheardStarts = 0;
    std::vector<int64_t> pings;
    int unanswered = 0;
    bool signedIn = false;
    std::vector<int64_t> newcomers;  // sign-in times of those that got in
};

// The honest player's five seconds, once the crowd is at work.
// The honest player's partners (from 127.0.0.2) sign in and host a game each:
// one host starts a match only so often, so each of her starts is another's.
constexpr int kPartners = 10;
bool HostPartners(uint16_t port, std::vector<pellload::Link>* partners, std::vector<int32_t>* games) {
    for (int k = 0; k < kPartners; ++k) {
        pellload::Link& partner = (*partners)[size_t(k)];
        uint32_t code = 1;
        std::string hosted;
        partner.fd = pellload::ConnectFrom(port, "127.0.0.2");
        if (partner.fd < 0 || Exchange(partner, "conn", "", &code) < 0 ||
            Exchange(partner, "auth", "NAME=partner" + std::to_string(k) + " PASS=secret", &code) < 0 || code != 0 ||
            Exchange(partner, "ghst", "NAME=final" + std::to_string(k) + " MAXSIZE=2", &code, 5000 * kMsNs, &hosted) < 0 ||
            code != 0)
            return false;
        games->push_back(TagFieldGetNumber(TagFieldFind(hosted.c_str(), "GID"), 0));
    }
    return true;
}

// She joins partner k's game, the partner starts it, she waits for the
// start push and leaves: the push's wait from the start request, -1 when
// a step failed or no push came.
int64_t PlayStart(pellload::Link& link, pellload::Link& partner, int k, int32_t game) {
    uint32_t code = 1;
    if (Exchange(link, "gjon", "IDENT=" + std::to_string(game), &code) < 0 || code != 0) return -1;
    const int64_t asked = pellload::NowNs();
    const std::string name = "NAME=final" + std::to_string(k);
    const int64_t heard = Exchange(partner, "gsta", name, &code) >= 0 && code == 0 ? AwaitStart(link, asked) : -1;
    Exchange(link, "glev", name, &code);
    return heard;
}

void PlayHonest(uint16_t port, const std::atomic<bool>& crowdReady, HonestResult* result) {
    pellload::Link link;
    std::vector<pellload::Link> partners(kPartners);
    std::vector<int32_t> games;
    link.fd = pellload::ConnectTo(port);
    uint32_t code = 1;
    if (link.fd < 0 || Exchange(link, "conn", "", &code) < 0 ||
        Exchange(link, "auth", "NAME=honest PASS=secret", &code) < 0 || code != 0)
        return;
    result->partnersHost = HostPartners(port, &partners, &games);
    while (!crowdReady.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t start = pellload::NowNs();
    int newcomers = 0;
    int64_t nextStartNs = start + 250 * kMsNs;
    int started = 0;
    while (pellload::NowNs() - start < kMeasureNs) {
        if (result->partnersHost && size_t(started) < games.size() && pellload::NowNs() >= nextStartNs) {
            nextStartNs = pellload::NowNs() + 500 * kMsNs;
            const int64_t heard = PlayStart(link, partners[size_t(started)], started, games[size_t(started)]);
            if (heard < 0) {
                ++result->unheardStarts;
            } else {
                result->starts.push_back(heard);
            }
            ++started;
        }
        const int64_t waited = Exchange(link, "ping", "", &code);
        if (waited < 0 || code != 0) {
            ++result->unanswered;
        } else {
            result->pings.push_back(waited);
        }
        if (newcomers < kNewcomers && pellload::NowNs() - start >= newcomers * 500 * kMsNs) {
            pellload::Link newcomer;
            newcomer.fd = pellload::ConnectTo(port);
            const int64_t begun = pellload::NowNs();
            uint32_t signedIn = 1;
            if (newcomer.fd >= 0 && Exchange(newcomer, "conn", "", &signedIn) >= 0 &&
                Exchange(newcomer, "auth", "NAME=new" + std::to_string(newcomers) + " PASS=secret", &signedIn) >= 0 &&
                signedIn == 0)
                result->newcomers.push_back(pellload::NowNs() - begun);
            if (newcomer.fd >= 0) close(newcomer.fd);
            ++newcomers;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result->signedIn = Exchange(link, "fusr", "NAME=honest", &code) >= 0 && code == 0;
    close(link.fd);
    for (pellload::Link& partner : partners)
        if (partner.fd >= 0) close(partner.fd);
}

// The crowd, on the driver's one thread.
class Crowd {
public:
    Crowd(uint16_t port, Scenario scenario) : m_uPort(port), m_eScenario(scenario), m_Members(kClients) {
        for (int i = 0; i < kClients; ++i) m_Members[size_t(i)].index = i;
    }
    ~Crowd() {
        for (Member& m : m_Members)
            if (m.link.fd >= 0) close(m.link.fd);
    }

    // Messages and the game flood: every member signs in first, a few at a time per address.
    bool SignIn() {
        if (!SignsIn(m_eScenario)) return true;
        constexpr size_t kWindow = 40;
        size_t next = 0, done = 0;
        std::vector<Member*> busy;
        const int64_t start = pellload::NowNs();
        while (done < m_Members.size() && pellload::NowNs() - start < 120000 * kMsNs) {
            while (busy.size() < kWindow && next < m_Members.size()) {
                Member& m = m_Members[next++];
                m.link.fd = pellload::ConnectFrom(m_uPort, CrowdAddress(m.index).c_str());
                if (m.link.fd < 0) return false;
                m.link.Send("conn", "");
                busy.push_back(&m);
            }
            Pump(busy, 10, [&](Member& m, const PellFrameT& frame) {
                if (frame.uIdent == 0) return;
                if (frame.uIdent == 1) {
                    m.link.Send("auth", pellload::LoginBody(m.index));
                } else if (frame.uCode == 0) {
                    m.ready = true;
                    ++done;
                }
            });
            busy.erase(std::remove_if(busy.begin(), busy.end(), [](Member* m) { return m->ready; }), busy.end());
        }
        return done == m_Members.size();
    }

    // Until stopped: each member does what its scenario says.
    void Run(const std::atomic<bool>& stop, std::atomic<bool>& ready) {
        std::vector<Member*> all;
        for (Member& m : m_Members) all.push_back(&m);
        const std::string message = "PRIV=honest TEXT=" + std::string(400, 'x');
        // A stream's next requests, 64 at a time.
        std::vector<uint8_t> requests;
        for (int k = 0; k < 64; ++k) {
            uint8_t frame[PELLFRAME_HEADER_SIZE + 64];
            const int32_t n = PellFrameEncode(frame, sizeof(frame), PELL_FOURCC('n', 'e', 'w', 's'), uint32_t(1 + k), 0,
                                              "NAME=big.cfg", -1);
            requests.insert(requests.end(), frame, frame + (n > 0 ? n : 0));
        }
        while (!stop.load()) {
            const int64_t now = pellload::NowNs();
            int reconnects = 0;
            for (Member& m : m_Members) {
                if (m.link.fd < 0) {
                    if (SignsIn(m_eScenario) || reconnects++ >= 50) continue;
                    m.link = pellload::Link{};
                    m.link.fd = pellload::ConnectFrom(m_uPort, CrowdAddress(m.index).c_str());
                    if (m.link.fd < 0) continue;
                    ++m_iConnections;
                    if (m_eScenario == kTickers) m.link.Send("tkhi", "");
                    m.dueNs = now;
                }
                switch (m_eScenario) {
                    case kMessages:
                        if (now >= m.dueNs) {
                            m.link.Send("mesg", message);
                            m.dueNs = now + 50 * kMsNs;
                        }
                        break;
                    case kTickers:
                        if (now >= m.dueNs) {
                            m.link.Send("ping", "");
                            m.dueNs = now + 1000 * kMsNs;
                        }
                        break;
                    case kGameFlood:
                        if (m.index < kFlooders && now >= m.dueNs) {
                            const std::string game = "NAME=g" + std::to_string(m.index);
                            if (!m.hosted) {
                                m.link.Send("ghst", game + " MAXSIZE=4");
                                m.hosted = true;
                            } else {
                                m.link.Send("gset", game + " PARAMS=" + std::to_string(now % 1000000));
                            }
                            m.dueNs = now + 100 * kMsNs;
                        }
                        break;
                    case kStreams:
                        // Requests as fast as the socket takes them, never read.
                        if (m.link.out.empty()) m.link.out = requests;
                        m.link.Flush();
                        break;
                    default: break;
                }
            }
            ready.store(true);
            Pump(all, 1, [&](Member&, const PellFrameT& frame) {
                if (frame.uIdent != 0 && frame.uCode == PELL_FOURCC('r', 'a', 't', 'e')) ++m_iRefused;
                if (frame.uIdent != 0 && frame.uCode == 0) ++m_iTaken;
            });
        }
    }
    int64_t Connections() const { return m_iConnections; }
    int64_t Refused() const { return m_iRefused; }
    int64_t Taken() const { return m_iTaken; }

private:
    struct Member {
        pellload::Link link;
        int index = 0;
        bool ready = false;
        bool hosted = false;
        int64_t dueNs = 0;
    };

    // One poll over the members' links: what came is handed to onFrame
    // (streams read nothing); a link the server closed is closed here.
    template <typename OnFrame>
    void Pump(const std::vector<Member*>& members, int timeoutMs, OnFrame&& onFrame) {
        m_Fds.clear();
        for (Member* m : members)
            m_Fds.push_back({m->link.fd, short((m_eScenario == kStreams ? POLLRDHUP : POLLIN) |
                                               (m->link.out.empty() ? 0 : POLLOUT)),
                             0});
        if (poll(m_Fds.data(), m_Fds.size(), timeoutMs) <= 0) return;
        for (size_t i = 0; i < members.size(); ++i) {
            Member& m = *members[i];
            const short events = m_Fds[i].revents;
            if (m.link.fd < 0 || events == 0) continue;
            bool open = !(events & (POLLRDHUP | POLLHUP | POLLERR));
            if (open && (events & POLLIN)) open = m.link.Receive();
            if (open && (events & POLLOUT)) m.link.Flush();
            m.link.TakeFrames([&](const PellFrameT& frame) { onFrame(m, frame); });
            if (!open) {
                close(m.link.fd);
                m.link.fd = -1;
            }
        }
    }

    const uint16_t m_uPort;
    const Scenario m_eScenario;
    std::vector<Member> m_Members;
    std::vector<pollfd> m_Fds;
    int64_t m_iConnections = 0, m_iRefused = 0, m_iTaken = 0;
};

bool AddNewcomers(pelld::LobbyServer& server) {
    pelld::Account shared;
    if (!pelld::MakeSalt(shared.salt) ||
        !pelld::HashPassword("secret", shared.salt, server.Accounts().Iterations(), shared.hash))
        return false;
    for (int i = 0; i < kNewcomers + kPartners; ++i) {
        pelld::Account account = shared;
        account.name = account.persona =
            i < kNewcomers ? "new" + std::to_string(i) : "partner" + std::to_string(i - kNewcomers);
        if (!server.Accounts().AddHashed(account)) return false;
    }
    return true;
}

void BM_HonestPlayerUnderACrowd(benchmark::State& state) {
    const Scenario scenario = Scenario(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        pelld::ServerOptions options;  // pelld's own bounds
        options.hashIterations = 1000;
        options.files = {{"big.cfg", kServerFile}};
        pelld::LobbyServer server(options);
        if (!pellload::StartWithLoadAccounts(server) || !AddNewcomers(server)) {
            state.SkipWithError("pelld did not start");
            break;
        }
        Crowd crowd(server.Port(), scenario);
        if (!crowd.SignIn()) {
            state.SkipWithError("the crowd did not sign in");
            break;
        }
        std::atomic<bool> stop{false}, ready{scenario == kQuiet};
        HonestResult honest;
        std::thread player([&] { PlayHonest(server.Port(), ready, &honest); });
        state.ResumeTiming();
        if (scenario != kQuiet) {
            std::thread driver([&] { crowd.Run(stop, ready); });
            player.join();
            stop.store(true);
            driver.join();
        } else {
            player.join();
        }
        state.PauseTiming();
        std::sort(honest.pings.begin(), honest.pings.end());
        std::sort(honest.newcomers.begin(), honest.newcomers.end());
        std::sort(honest.starts.begin(), honest.starts.end());
        state.counters["pings"] = double(honest.pings.size());
        state.counters["unanswered"] = double(honest.unanswered);
        state.counters["p50_ms"] = pellload::QuantileMs(honest.pings, 0.50);
        state.counters["p99_ms"] = pellload::QuantileMs(honest.pings, 0.99);
        state.counters["max_ms"] = pellload::QuantileMs(honest.pings, 1.0);
        state.counters["signed_in"] = honest.signedIn ? 1 : 0;
        state.counters["newcomers_in"] = double(honest.newcomers.size());
        state.counters["newcomer_p99_ms"] = pellload::QuantileMs(honest.newcomers, 0.99);
        state.counters["partners_host"] = honest.partnersHost ? 1 : 0;
        state.counters["starts_heard"] = double(honest.starts.size());
        state.counters["starts_unheard"] = double(honest.unheardStarts);
        state.counters["start_p99_ms"] = pellload::QuantileMs(honest.starts, 0.99);
        state.counters["crowd_connections"] = double(crowd.Connections());
        state.counters["crowd_taken"] = double(crowd.Taken());
        state.counters["crowd_refused"] = double(crowd.Refused());
        server.Stop();
        state.ResumeTiming();
    }
}
// 0 quiet, 1 messages to the honest player, 2 tickers, 3 streams that are
// never read, 4 a flood of game changes while her match starts.
BENCHMARK(BM_HonestPlayerUnderACrowd)
    ->Arg(kQuiet)
    ->Arg(kMessages)
    ->Arg(kTickers)
    ->Arg(kStreams)
    ->Arg(kGameFlood)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace hostileload
