/*
 * The sequencing of one game link, apart from any socket: it numbers the
 * reliable packets, keeps them until the peer acknowledges them, resends
 * them, puts arriving ones back in order and drops duplicates. ConnApi
 * carries its datagrams; tests drive it over a channel that loses and
 * reorders. Internal to pellnet.
 *
 * Datagram (the payload of a ConnApi link packet): flags (1 byte: 0x1
 * reliable, 0x2 acknowledgement only), the kind byte, body length (16
 * bits), sequence number and acknowledgement (32 bits each: the next
 * reliable sequence number the sender expects), all most significant byte
 * first, then the body.
 */
#ifndef PELLNET_GAMELINK_CHANNEL_H
#define PELLNET_GAMELINK_CHANNEL_H

#include <cstddef>
#include <cstdint>

#include "pellnet/netgamelink.h"

namespace pellnet {

constexpr size_t kGameLinkHeader = 12;
constexpr size_t kGameLinkDatagramMax = kGameLinkHeader + NETGAMELINK_MAX_BODY;
constexpr uint32_t kGameLinkResendMs = 100;

class GameLinkChannel {
public:
    using EmitFn = void (*)(void* pContext, const uint8_t* pData, size_t uSize);

    // Forgets everything: a new connection of the peer starts at sequence 1.
    void Reset();
    // Sends one packet through emit; false (nothing sent) when the reliable
    // window is full or the body is too long.
    bool Send(const NetGamePacketT& packet, bool bReliable, uint32_t uNow, EmitFn emit, void* pContext);
    // One datagram from the peer; malformed ones are ignored.
    void Arrive(const uint8_t* pData, size_t uSize, uint32_t uNow);
    // Resends what waited kGameLinkResendMs for its acknowledgement and
    // acknowledges what arrived since the last datagram sent.
    void Service(uint32_t uNow, EmitFn emit, void* pContext);
    // Sends again at once every reliable packet the peer has not
    // acknowledged: the link's last chance before it closes.
    void ResendUnacknowledged(uint32_t uNow, EmitFn emit, void* pContext);
    // The next packet in order; false when none waits.
    bool Peek(NetGamePacketT* pPacket) const;
    void Pop();
    uint32_t Waiting() const { return m_uReadyCount; }
    uint32_t InFlight() const { return m_uNextSeq - m_uAckedBelow; }

private:
    struct Slot {
        bool bUsed = false;
        uint32_t uSeq = 0;
        uint32_t uSentAt = 0;
        NetGamePacketT Packet{};
    };
    size_t Encode(uint8_t* pOut, const NetGamePacketT& packet, uint8_t uFlags, uint32_t uSeq);
    // Sends again what waited at least uWaited ms for its acknowledgement.
    void Resend(uint32_t uNow, uint32_t uWaited, EmitFn emit, void* pContext);
    void Deliver(const NetGamePacketT& packet);
    void DrainInOrder();

    Slot m_aSent[NETGAMELINK_WINDOW];      // by sequence number modulo the window
    Slot m_aHeld[NETGAMELINK_WINDOW];      // arrived ahead of a missing one
    NetGamePacketT m_aReady[NETGAMELINK_WINDOW];
    uint32_t m_uReadyHead = 0;
    uint32_t m_uReadyCount = 0;
    uint32_t m_uNextSeq = 1;      // of our next reliable packet
    uint32_t m_uAckedBelow = 1;   // the peer has every reliable packet below
    uint32_t m_uExpected = 1;     // the peer's next reliable packet for us
    bool m_bAckOwed = false;
};

}  // namespace pellnet

#endif
