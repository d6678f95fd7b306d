/*
 * Test helper: a loopback proxy between a client and the lobby server that
 * plants network faults in what the server sends. It cuts the server's byte
 * stream into frames (16-byte header, body length in bytes 12-15) and, per
 * connection, delays, splits, duplicates, drops or cuts them, sends garbage
 * or closes. The client's bytes pass unchanged. The proxy runs on a thread
 * of its own and stops when destroyed.
 */
#ifndef PELLNET_TESTING_FAULT_PROXY_H
#define PELLNET_TESTING_FAULT_PROXY_H

#include <atomic>
#include <cstdint>
#include <thread>

namespace pellnet::testing {

struct NetworkFault {
    enum Kind {
        kPass,       // forward as it comes
        kDelay,      // hold every frame for delayMs
        kSplit,      // every frame in two writes, delayMs apart
        kDuplicate,  // frame `frame` twice
        kDrop,       // frame `frame` never reaches the client
        kCut,        // half of frame `frame`, then both sides closed
        kGarbage,    // bytes that are no frame before frame `frame`
        kClose,      // both sides closed instead of frame `frame`
    };
    Kind kind = kPass;
    int frame = 1;  // 1-based, counted per connection
    int delayMs = 20;
};

class FaultProxy {
public:
    FaultProxy(uint16_t upstreamPort, NetworkFault fault);
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    bool Started() const { return m_iListen >= 0; }
    uint16_t Port() const { return m_uPort; }
    // Plants one more fault while the proxy runs: the `frame`-th frame the
    // server sends from now on, on any connection, is cut in half (kCut) or
    // replaced by a close (kClose), and both sides of it are closed.
    void PlantFault(NetworkFault::Kind kind, int frame = 1) {
        m_iPlantedKind = int(kind);
        m_iPlantedIn = frame;
    }

    // Server frames seen and connections accepted so far.
    int Frames() const { return m_iFrames.load(); }
    int Connections() const { return m_iConnections.load(); }

private:
    void Run();

    uint16_t m_uUpstream;
    NetworkFault m_Fault;
    int m_iListen = -1;
    uint16_t m_uPort = 0;
    int m_iWake[2] = {-1, -1};
    std::atomic<int> m_iFrames{0};
    std::atomic<int> m_iConnections{0};
    std::atomic<int> m_iPlantedKind{NetworkFault::kPass};
    std::atomic<int> m_iPlantedIn{0};  // frames until the planted fault, 0 for none
    std::thread m_Thread;
};

}  // namespace pellnet::testing

#endif
