/*
 * A TCP listener on loopback for tests that stand in for a server that
 * never answers: it takes connections (or, with a full backlog, leaves them
 * hanging) and sends nothing. Everything it opened closes with it.
 */
#ifndef PELLNET_TESTING_LOOPBACK_LISTENER_H
#define PELLNET_TESTING_LOOPBACK_LISTENER_H

#include <cstdint>
#include <vector>

namespace pellnet::testing {

class LoopbackListener {
public:
    // With a full backlog, connections of its own fill the queue first, so
    // a client's connect never comes up.
    explicit LoopbackListener(bool backlogFull = false);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // False when the listener could not be opened.
    bool Listening() const { return m_port != 0; }
    uint16_t Port() const { return m_port; }
    // Takes one waiting connection, if any, without waiting: its socket,
    // which stays open (and silent, unless the test writes to it) until the
    // listener closes, or -1 when none waits.
    int AcceptWaiting();

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    std::vector<int> m_fillers;
    std::vector<int> m_accepted;
};

}  // namespace pellnet::testing

#endif
