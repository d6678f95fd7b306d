/*
 * Test helper: a loopback proxy between a client and the lobby server that
 * plants network faults in what the server sends. It cuts the server's byte
 * stream into frames (16-byte header, body length in bytes 12-15) and, per
 * connection, delays, splits, duplicates, drops or cuts them, sends garbage
 * or closes; a frame fault planted by command stands in for a server that
 * breaks or lies at one step of a dialogue (a reset, a stall mid-frame, an
 * over-long, failed, empty or rewritten answer). The client's bytes pass
 * unchanged. The proxy runs on a thread of its own and stops when destroyed.
 */
#ifndef PELLNET_TESTING_FAULT_PROXY_H
#define PELLNET_TESTING_FAULT_PROXY_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// A lie or a break in place of the first frame of one command (a reply or
// a push) that the server sends once it is planted, on any connection.
struct FrameFault {
    enum Kind {
        kReset,         // a reset (RST) instead of the frame
        kClose,         // an orderly close instead of the frame
        kStall,         // half the frame, then nothing more, the connection open
        kOverlong,      // a header whose body is longer than any frame may be
        kErrorCode,     // the frame with a failure code ('fail') in place of its own
        kEmptySuccess,  // the frame with code 0 and no body
        kBody,          // the frame with code 0 and `body` for its text
        kSilence,       // nothing more either way, the connection open: a link that went dead
    };
    Kind kind = kReset;
    char command[5] = {};
    std::string body;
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

    // Plants a frame fault (one at a time; a new one replaces one not yet
    // met). `command` is four characters; the fault takes the place of the
    // first frame of it after `skip` others, and of the `times` - 1 frames
    // of it after that.
    void PlantFrameFault(const char *command, FrameFault::Kind kind, const std::string &body = "", int skip = 0,
                         int times = 1);
    // The planted frame fault has been met.
    bool FrameFaultMet() const { return m_bFrameFaultMet.load(); }

    // Sends `bytes` to every client connected now, after what the server
    // sent before (a flood of frames no server would send).
    void Inject(const std::string &bytes) {
        std::lock_guard<std::mutex> lock(m_FrameFaultMutex);
        m_Injected += bytes;
    }

    // Resets (RST) every connection open now, both ways at once: the
    // client's link goes, and the server sees its client close.
    void ResetAll() { m_bResetAll = true; }

    // While held, no byte moves either way on any connection (they wait in
    // the sockets, as on a link whose network went), and no new one is
    // taken; released, all goes on where it stood.
    void HoldSilent(bool held) { m_bHeld = held; }

    // The command of every server frame seen so far, in order.
    std::vector<std::string> Commands() const {
        std::lock_guard<std::mutex> lock(m_FrameFaultMutex);
        return m_Commands;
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
    // The test plants and reads, the proxy's thread takes and records.
    mutable std::mutex m_FrameFaultMutex;
    FrameFault m_FrameFault;
    bool m_bFrameFaultPlanted = false;
    int m_iFrameFaultSkip = 0;   // frames of the command that pass before the fault
    int m_iFrameFaultTimes = 1;  // frames of the command that the fault takes
    std::vector<std::string> m_Commands;
    std::string m_Injected;
    std::atomic<bool> m_bFrameFaultMet{false};
    std::atomic<bool> m_bResetAll{false};
    std::atomic<bool> m_bHeld{false};
    std::thread m_Thread;
};

}  // namespace pellnet::testing

#endif
