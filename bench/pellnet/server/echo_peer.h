/*
 * The load benchmarks' peer: a plain server on 127.0.0.1 that sends every
 * byte straight back, so each request is answered by its own frame. Run
 * with the same driver and schedule as pelld, it measures what loopback TCP
 * and the driver cost alone. One thread of its own waits on epoll; a
 * connection whose socket is full keeps the rest until it drains.
 */
#ifndef BENCH_PELLNET_SERVER_ECHO_PEER_H
#define BENCH_PELLNET_SERVER_ECHO_PEER_H

#include <atomic>
#include <cstdint>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pellload {

class EchoPeer {
public:
    EchoPeer();
    ~EchoPeer();
    EchoPeer(const EchoPeer&) = delete;
    EchoPeer& operator=(const EchoPeer&) = delete;

    // 0 when the peer could not start.
    uint16_t Port() const { return m_uPort; }

private:
    void Loop();
    void Accept();
    void Echo(int fd, uint32_t events);

    int m_iListen = -1;
    int m_iPoll = -1;
    uint16_t m_uPort = 0;
    std::unordered_map<int, std::vector<uint8_t>> m_Unsent;  // per connection; the peer thread's own
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

}  // namespace pellload

#endif
