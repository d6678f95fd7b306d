// Reliable and plain packets of one game link: numbering, resending,
// ordering and acknowledging, with no socket of its own.
#include "pellnet/gamelink_channel.h"

#include <cstring>

#include "pellnet/bigendian.h"

namespace pellnet {

namespace {

constexpr uint8_t kLinkFlagReliable = 0x1;
constexpr uint8_t kLinkFlagAckOnly = 0x2;

// Sequence numbers compare by their signed difference, so they may wrap.
int32_t SeqDistance(uint32_t uFrom, uint32_t uTo) { return int32_t(uTo - uFrom); }

}  // namespace

// Packets not yet read or acknowledged are dropped too. The peer has to start over as well: a
// sequence number 1 sent to a side that expects 40 counts as old and is ignored.
void GameLinkChannel::Reset() {
    for (Slot& slot : m_aSent) slot.bUsed = false;
    for (Slot& slot : m_aHeld) slot.bUsed = false;
    m_uReadyHead = m_uReadyCount = 0;
    m_uNextSeq = m_uAckedBelow = m_uExpected = 1;
    m_bAckOwed = false;
}

// pOut must have room for the header and packet.uLen bytes; Send has checked that length. A length
// of 300 is written as the bytes 1 and 44.
size_t GameLinkChannel::Encode(uint8_t* pOut, const NetGamePacketT& packet, uint8_t uFlags, uint32_t uSeq) {
    pOut[0] = uFlags;
    pOut[1] = packet.uKind;
    pOut[2] = uint8_t(packet.uLen >> 8);
    pOut[3] = uint8_t(packet.uLen);
    PutBigEndian32(pOut + 4, uSeq);
    PutBigEndian32(pOut + 8, m_uExpected);
    if (packet.uLen) memcpy(pOut + kGameLinkHeader, packet.aBody, packet.uLen);
    m_bAckOwed = false;  // every datagram carries the acknowledgement
    return kGameLinkHeader + packet.uLen;
}

bool GameLinkChannel::Send(const NetGamePacketT& packet, bool bReliable, uint32_t uNow, EmitFn emit,
                           void* pContext) {
    if (packet.uLen > NETGAMELINK_MAX_BODY) return false;
    uint8_t datagram[kGameLinkDatagramMax];
    if (!bReliable) {
        // A plain packet has sequence number 0 and is not kept, so it is never resent.
        emit(pContext, datagram, Encode(datagram, packet, 0, 0));
        return true;
    }
    // The window limit also keeps the slots apart: with more packets in flight, two of them would
    // share a slot modulo the window and the older could not be resent.
    if (InFlight() >= NETGAMELINK_WINDOW) return false;
    const uint32_t seq = m_uNextSeq++;
    Slot& slot = m_aSent[seq % NETGAMELINK_WINDOW];
    slot.bUsed = true;
    slot.uSeq = seq;
    slot.uSentAt = uNow;
    slot.Packet = packet;
    emit(pContext, datagram, Encode(datagram, packet, kLinkFlagReliable, seq));
    return true;
}

// The caller checks for room first; in a full ring this would overwrite the oldest unread packet.
void GameLinkChannel::Deliver(const NetGamePacketT& packet) {
    m_aReady[(m_uReadyHead + m_uReadyCount) % NETGAMELINK_WINDOW] = packet;
    ++m_uReadyCount;
}

// Moves on the packets that waited for a gap to close. With 6 and 7 held, the arrival of 5 makes 6
// the expected one; this delivers 6 and 7 and stops at 8, or earlier when the ready ring is full.
void GameLinkChannel::DrainInOrder() {
    while (m_uReadyCount < NETGAMELINK_WINDOW) {
        Slot& held = m_aHeld[m_uExpected % NETGAMELINK_WINDOW];
        if (!held.bUsed || held.uSeq != m_uExpected) return;
        Deliver(held.Packet);
        held.bUsed = false;
        ++m_uExpected;
    }
}

void GameLinkChannel::Arrive(const uint8_t* pData, size_t uSize, uint32_t uNow) {
    if (!pData || uSize < kGameLinkHeader) return;
    const uint8_t flags = pData[0];
    const size_t length = size_t(pData[2]) << 8 | pData[3];
    // The stated length must match the datagram exactly, so a cut or padded one is dropped before
    // its acknowledgement counts.
    if (length != uSize - kGameLinkHeader || length > NETGAMELINK_MAX_BODY) return;
    const uint32_t seq = GetBigEndian32(pData + 4);
    const uint32_t ack = GetBigEndian32(pData + 8);
    // The acknowledgement frees what the peer has; one past what we sent is nonsense.
    if (SeqDistance(m_uAckedBelow, ack) > 0 && SeqDistance(ack, m_uNextSeq) >= 0) {
        // An acknowledgement covers everything below it: with 3 the oldest in flight, 6 frees 3, 4
        // and 5. A late 4 that comes afterwards lies behind and changes nothing.
        for (uint32_t s = m_uAckedBelow; s != ack; ++s) m_aSent[s % NETGAMELINK_WINDOW].bUsed = false;
        m_uAckedBelow = ack;
    }
    // Leaving before m_bAckOwed is set keeps two idle sides from acknowledging each other's
    // acknowledgements forever.
    if (flags & kLinkFlagAckOnly) return;

    NetGamePacketT packet;
    packet.uWhen = uNow;
    packet.uLen = uint16_t(length);
    packet.uKind = pData[1];
    packet.uPad = 0;
    if (length) memcpy(packet.aBody, pData + kGameLinkHeader, length);

    if (!(flags & kLinkFlagReliable)) {
        // Plain packets skip the ordering and are lost when the reader is behind.
        if (m_uReadyCount < NETGAMELINK_WINDOW) Deliver(packet);
        return;
    }
    m_bAckOwed = true;  // also for a duplicate: our acknowledgement may have been lost
    const int32_t ahead = SeqDistance(m_uExpected, seq);
    // A negative distance is a packet already delivered; one a whole window ahead would share its
    // slot with a nearer one.
    if (ahead < 0 || ahead >= int32_t(NETGAMELINK_WINDOW)) return;
    if (ahead == 0) {
        if (m_uReadyCount >= NETGAMELINK_WINDOW) return;  // the reader is behind: the peer resends
        Deliver(packet);
        ++m_uExpected;
        DrainInOrder();
        return;
    }
    Slot& held = m_aHeld[seq % NETGAMELINK_WINDOW];
    if (held.bUsed) return;
    held.bUsed = true;
    held.uSeq = seq;
    held.Packet = packet;
}

void GameLinkChannel::Resend(uint32_t uNow, uint32_t uWaited, EmitFn emit, void* pContext) {
    uint8_t datagram[kGameLinkDatagramMax];
    for (uint32_t seq = m_uAckedBelow; seq != m_uNextSeq; ++seq) {
        Slot& slot = m_aSent[seq % NETGAMELINK_WINDOW];
        // The unsigned difference stays right when the clock wraps: sent at 0xFFFFFFF0 and looked
        // at 0x54, a packet has waited 100 ms. A uWaited of 0 takes every packet in flight.
        if (!slot.bUsed || uNow - slot.uSentAt < uWaited) continue;
        slot.uSentAt = uNow;
        // Encoded anew rather than stored as bytes, so that the resent datagram carries the
        // current acknowledgement.
        emit(pContext, datagram, Encode(datagram, slot.Packet, kLinkFlagReliable, seq));
    }
}

void GameLinkChannel::ResendUnacknowledged(uint32_t uNow, EmitFn emit, void* pContext) {
    Resend(uNow, 0, emit, pContext);
}

void GameLinkChannel::Service(uint32_t uNow, EmitFn emit, void* pContext) {
    Resend(uNow, kGameLinkResendMs, emit, pContext);
    // Any datagram resent just above has already carried the acknowledgement and cleared the flag;
    // a separate one goes out only when nothing else did.
    if (!m_bAckOwed) return;
    uint8_t datagram[kGameLinkDatagramMax];
    NetGamePacketT empty{};
    emit(pContext, datagram, Encode(datagram, empty, kLinkFlagAckOnly, 0));
}

bool GameLinkChannel::Peek(NetGamePacketT* pPacket) const {
    if (m_uReadyCount == 0) return false;
    *pPacket = m_aReady[m_uReadyHead];
    return true;
}

// Apart from Peek, so a reader can look at a packet and leave it in place. Each Pop makes room
// that a reliable packet refused by a full ring can take when the peer resends it.
void GameLinkChannel::Pop() {
    if (m_uReadyCount == 0) return;
    m_uReadyHead = (m_uReadyHead + 1) % NETGAMELINK_WINDOW;
    --m_uReadyCount;
}

}  // namespace pellnet
