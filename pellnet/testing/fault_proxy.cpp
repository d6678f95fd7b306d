// The fault proxy's thread: one poll loop over the listening socket, a wake
// pipe and both sockets of every connection. What the server sends waits in
// a per-connection queue of timed writes, in order, so a delayed or split
// frame never overtakes or is overtaken by another.
#include "pellnet/testing/fault_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace pellnet::testing {
namespace {

constexpr size_t kFrameHeader = 16;
constexpr uint32_t kLargestBody = 65536;

int64_t ProxyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SendAll(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += size_t(n);
    }
}

struct TimedWrite {
    int64_t at;
    std::string bytes;
    bool closeAfter;
};

struct ProxyLink {
    int client = -1;
    int server = -1;
    std::string fromServer;  // bytes not yet cut into frames
    std::deque<TimedWrite> queue;
    int frames = 0;
    bool closing = false;  // a close is queued: later bytes are dropped
    bool stalled = false;  // nothing more of the server reaches the client
    bool deaf = false;     // nothing more of the client reaches the server
    bool reset = false;    // the close is a reset

    void Queue(int64_t at, std::string bytes, bool closeAfter = false) {
        if (closing) return;
        if (!queue.empty()) at = std::max(at, queue.back().at);
        queue.push_back({at, std::move(bytes), closeAfter});
        closing = closeAfter;
    }
    void Close() {
        if (client >= 0 && reset) {
            const linger abort{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        if (client >= 0) close(client);
        if (server >= 0) close(server);
        client = server = -1;
    }
};

int ConnectLoopback(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FaultProxy::FaultProxy(uint16_t upstreamPort, NetworkFault fault) : m_uUpstream(upstreamPort), m_Fault(fault) {
    if (pipe(m_iWake) != 0) return;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        return;
    }
    m_uPort = ntohs(address.sin_port);
    m_iListen = fd;
    m_Thread = std::thread([this] { Run(); });
}

void FaultProxy::PlantFrameFault(const char *command, FrameFault::Kind kind, const std::string &body, int skip,
                                 int times) {
    std::lock_guard<std::mutex> lock(m_FrameFaultMutex);
    m_iFrameFaultSkip = skip;
    m_iFrameFaultTimes = times;
    m_FrameFault = FrameFault{};
    m_FrameFault.kind = kind;
    memcpy(m_FrameFault.command, command, 4);
    m_FrameFault.body = body;
    m_bFrameFaultPlanted = true;
    m_bFrameFaultMet = false;
}

FaultProxy::~FaultProxy() {
    if (m_Thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = write(m_iWake[1], &stop, 1);
        m_Thread.join();
    }
    if (m_iListen >= 0) close(m_iListen);
    for (int fd : m_iWake)
        if (fd >= 0) close(fd);
}

void FaultProxy::Run() {
    std::vector<std::unique_ptr<ProxyLink>> links;
    const NetworkFault fault = m_Fault;
    // What the client reads where a frame should start: no command letters,
    // a body length far past the largest.
    const std::string garbage("\x00\xff\x13\x37garbage\xff\xff\xff\xff\x7f\xff\xff\xff", 19);

    // The planted frame fault this frame meets, if any (taken once).
    auto takeFrameFault = [&](const std::string &frame, FrameFault *out) {
        std::lock_guard<std::mutex> lock(m_FrameFaultMutex);
        m_Commands.push_back(frame.substr(0, 4));
        if (!m_bFrameFaultPlanted || frame.compare(0, 4, m_FrameFault.command, 4) != 0) return false;
        if (m_iFrameFaultSkip > 0) {
            --m_iFrameFaultSkip;
            return false;
        }
        if (--m_iFrameFaultTimes <= 0) m_bFrameFaultPlanted = false;
        *out = m_FrameFault;
        return true;
    };
    auto withBody = [](const std::string &frame, uint32_t code, const std::string &body) {
        std::string out = frame.substr(0, 8);
        for (int shift = 24; shift >= 0; shift -= 8) out += char(code >> shift);
        for (int shift = 24; shift >= 0; shift -= 8) out += char(uint32_t(body.size()) >> shift);
        return out + body;
    };
    auto lie = [&](ProxyLink &link, const std::string &frame, const FrameFault &planted) {
        const int64_t now = ProxyNowMs();
        switch (planted.kind) {
            case FrameFault::kReset:
                link.reset = true;
                link.Queue(now, std::string(), true);
                break;
            case FrameFault::kClose: link.Queue(now, std::string(), true); break;
            case FrameFault::kStall:
                link.Queue(now, frame.substr(0, frame.size() / 2));
                link.stalled = true;
                break;
            case FrameFault::kOverlong: {
                std::string header = withBody(frame, 0, std::string()).substr(0, 12);
                const uint32_t size = kLargestBody + 1;
                for (int shift = 24; shift >= 0; shift -= 8) header += char(size >> shift);
                link.Queue(now, header + std::string(4096, 'x'));
                link.stalled = true;
                break;
            }
            case FrameFault::kErrorCode: {
                const std::string body = frame.substr(kFrameHeader);
                link.Queue(now, withBody(frame, uint32_t('f') << 24 | uint32_t('a') << 16 | uint32_t('i') << 8 | 'l', body));
                break;
            }
            case FrameFault::kEmptySuccess: link.Queue(now, withBody(frame, 0, std::string())); break;
            case FrameFault::kBody: link.Queue(now, withBody(frame, 0, planted.body)); break;
            case FrameFault::kSilence:
                link.stalled = true;
                link.deaf = true;
                break;
        }
        m_bFrameFaultMet = true;
    };

    auto takeFrame = [&](ProxyLink &link, std::string frame) {
        const int n = ++link.frames;
        ++m_iFrames;
        if (link.stalled) return;
        FrameFault planted;
        if (takeFrameFault(frame, &planted)) {
            lie(link, frame, planted);
            return;
        }
        const int64_t now = ProxyNowMs();
        const size_t half = frame.size() / 2;
        if (m_iPlantedIn.load() > 0 && --m_iPlantedIn == 0) {
            const bool cut = m_iPlantedKind.load() == NetworkFault::kCut;
            link.Queue(now, cut ? frame.substr(0, half) : std::string(), true);
            return;
        }
        switch (fault.kind) {
            case NetworkFault::kPass: link.Queue(now, std::move(frame)); break;
            case NetworkFault::kDelay: link.Queue(now + fault.delayMs, std::move(frame)); break;
            case NetworkFault::kSplit:
                link.Queue(now, frame.substr(0, half));
                link.Queue(now + fault.delayMs, frame.substr(half));
                break;
            case NetworkFault::kDuplicate:
                if (n == fault.frame) link.Queue(now, frame);
                link.Queue(now, std::move(frame));
                break;
            case NetworkFault::kDrop:
                if (n != fault.frame) link.Queue(now, std::move(frame));
                break;
            case NetworkFault::kCut:
                link.Queue(now, n == fault.frame ? frame.substr(0, half) : frame, n == fault.frame);
                break;
            case NetworkFault::kGarbage:
                if (n == fault.frame) link.Queue(now, garbage);
                link.Queue(now, std::move(frame));
                break;
            case NetworkFault::kClose: link.Queue(now, n == fault.frame ? std::string() : frame, n == fault.frame); break;
        }
    };
    auto cutFrames = [&](ProxyLink &link) {
        for (;;) {
            std::string &in = link.fromServer;
            if (in.size() < kFrameHeader) return;
            const auto *bytes = reinterpret_cast<const uint8_t *>(in.data());
            const uint32_t body = uint32_t(bytes[12]) << 24 | uint32_t(bytes[13]) << 16 | uint32_t(bytes[14]) << 8 |
                                  uint32_t(bytes[15]);
            size_t size = kFrameHeader + body;
            if (body > kLargestBody) size = in.size();  // no frame: pass the rest as it is
            if (in.size() < size) return;
            takeFrame(link, in.substr(0, size));
            in.erase(0, size);
        }
    };

    for (;;) {
        const bool held = m_bHeld.load();
        const short wanted = held ? 0 : POLLIN;
        std::vector<pollfd> fds{{m_iWake[0], POLLIN, 0}, {m_iListen, wanted, 0}};
        for (const auto &link : links) {
            fds.push_back({link->client, wanted, 0});
            fds.push_back({link->server, wanted, 0});
        }
        if (poll(fds.data(), fds.size(), 2) < 0) continue;
        if (fds[0].revents != 0) break;
        if (held) continue;
        const size_t polled = links.size();  // a connection accepted now is polled next round
        if ((fds[1].revents & POLLIN) != 0) {
            const int client = accept(m_iListen, nullptr, nullptr);
            const int server = client >= 0 ? ConnectLoopback(m_uUpstream) : -1;
            if (server >= 0) {
                auto link = std::make_unique<ProxyLink>();
                link->client = client;
                link->server = server;
                links.push_back(std::move(link));
                ++m_iConnections;
            } else if (client >= 0) {
                close(client);
            }
        }
        char buffer[16384];
        for (size_t i = 0; i < polled; ++i) {
            ProxyLink &link = *links[i];
            const pollfd &fromClient = fds[2 + 2 * i];
            const pollfd &fromServer = fds[3 + 2 * i];
            if (fromClient.revents != 0) {
                const ssize_t n = recv(link.client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    link.Close();
                    continue;
                }
                if (!link.deaf) SendAll(link.server, std::string(buffer, size_t(n)));
            }
            if (fromServer.revents != 0) {
                const ssize_t n = recv(link.server, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    link.Queue(ProxyNowMs(), std::string(), true);  // after what is still queued
                } else {
                    link.fromServer.append(buffer, size_t(n));
                    cutFrames(link);
                }
            }
        }
        const int64_t now = ProxyNowMs();
        std::string injected;
        {
            std::lock_guard<std::mutex> lock(m_FrameFaultMutex);
            injected.swap(m_Injected);
        }
        if (!injected.empty())
            for (const auto &link : links) link->Queue(now, injected);
        for (const auto &link : links) {
            while (link->client >= 0 && !link->queue.empty() && link->queue.front().at <= now) {
                const TimedWrite write = std::move(link->queue.front());
                link->queue.pop_front();
                SendAll(link->client, write.bytes);
                if (write.closeAfter) link->Close();
            }
        }
        if (m_bResetAll.exchange(false)) {
            for (const auto &link : links) {
                link->reset = true;
                link->Close();
            }
        }
        links.erase(std::remove_if(links.begin(), links.end(), [](const auto &link) { return link->client < 0; }),
                    links.end());
    }
    for (const auto &link : links) link->Close();
}

}  // namespace pellnet::testing
