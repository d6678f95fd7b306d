/*
 * Test helper: a relay on loopback between the game links of two players,
 * so that a test can hold one player's links silent. The lobby server is
 * told (its control request GAMEPORT) to name Port(0) as the first
 * player's game port and Port(1) as the second's. What arrives on Port(i)
 * comes from the other player and goes on to player i from the other
 * port, so each side hears the other from the port the lobby named for it.
 * A player's own address is learnt from its first datagram; until then
 * what is meant for it is dropped (links resend their hellos). While held,
 * every datagram either way is dropped, as by a network cut. The relay runs
 * on a thread of its own and stops when destroyed.
 */
#ifndef PELLNET_TESTING_GAME_LINK_RELAY_H
#define PELLNET_TESTING_GAME_LINK_RELAY_H

#include <atomic>
#include <cstdint>
#include <thread>

namespace pellnet::testing {

class GameLinkRelay {
public:
    GameLinkRelay();
    ~GameLinkRelay();
    GameLinkRelay(const GameLinkRelay &) = delete;
    GameLinkRelay &operator=(const GameLinkRelay &) = delete;

    bool Started() const { return m_iSockets[0] >= 0 && m_iSockets[1] >= 0 && m_Thread.joinable(); }
    // The port the lobby names as player `side`'s (0 or 1).
    uint16_t Port(int side) const { return m_uPorts[side]; }
    // Drops every datagram either way while held.
    void HoldSilent(bool held) { m_bHeld = held; }
    // Datagrams passed on, and dropped (held, or for a side not heard yet).
    int Relayed() const { return m_iRelayed.load(); }
    int Dropped() const { return m_iDropped.load(); }

private:
    void Run();

    int m_iSockets[2] = {-1, -1};
    uint16_t m_uPorts[2] = {0, 0};
    int m_iWake[2] = {-1, -1};
    std::atomic<bool> m_bHeld{false};
    std::atomic<int> m_iRelayed{0};
    std::atomic<int> m_iDropped{0};
    std::thread m_Thread;
};

}  // namespace pellnet::testing

#endif
