/*
 * Raw packets on a game link: the local player's packets to one connected
 * peer of ConnApi, read and written directly, without a distribution handle.
 *
 * A packet travels in a NetGamePacketT: bytes 0-3 the NetTick at which it
 * was sent (filled in by NetGameLinkSend) or received, 4-5 the length of the
 * body, 6 the caller's kind byte, 7 reserved, then the body.
 *
 * Flags of NetGameLinkSend: NETGAMELINK_SEND_RELIABLE makes the packet
 * arrive exactly once and in order with the other reliable packets of the
 * link (it is sent again until the peer acknowledges it); without it the
 * packet is sent once and may be lost. Flags of NetGameLinkRecv:
 * NETGAMELINK_RECV_TAKE takes the packet out of the link's queue; without it
 * the next packet is only copied.
 *
 * Contract: game's thread only; ConnApi's pump (NetConnIdle) reads, resends
 * and acknowledges. A link keeps at most NETGAMELINK_WINDOW unacknowledged
 * reliable packets and NETGAMELINK_WINDOW received ones; past that, sends
 * answer 0 and arriving packets are left to the peer's resend. Packets of a
 * previous connection of the same peer are forgotten when it connects again.
 */
#ifndef PELLNET_NETGAMELINK_H
#define PELLNET_NETGAMELINK_H

#include "pellnet/connapi.h"
#include "pellnet/pellnet_api.h"

#define NETGAMELINK_MAX_BODY 1200 /* body bytes of one packet */
#define NETGAMELINK_WINDOW 64     /* packets in flight, and packets waiting to be read */

#define NETGAMELINK_SEND_RELIABLE 0x1
#define NETGAMELINK_RECV_TAKE 0x1

PELLNET_EXTERN_C_BEGIN

typedef struct NetGamePacketT {
    uint32_t uWhen;  /* NetTick of sending or arrival */
    uint16_t uLen;   /* bytes of aBody in use */
    uint8_t uKind;   /* the caller's */
    uint8_t uPad;
    uint8_t aBody[NETGAMELINK_MAX_BODY];
} NetGamePacketT;

typedef struct NetGameLinkStatT {
    uint32_t uTick;     /* NetTick of the question */
    int32_t iLatency;   /* not measured here: 0 */
    uint8_t bIsOpen;    /* non-zero while the peer is connected */
} NetGameLinkStatT;

/* The link's status into *pStat; -1 for a NULL link or record. */
PELLNET_API int32_t NetGameLinkStatus(NetGameLinkRefT *pLink, NetGameLinkStatT *pStat);

/* Answers the bytes of the record sent (8 + uLen), 0 when the window of
   reliable packets is full, -1 for a NULL link or packet, a body longer than
   NETGAMELINK_MAX_BODY or a peer that is not connected. */
PELLNET_API int32_t NetGameLinkSend(NetGameLinkRefT *pLink, NetGamePacketT *pPacket, int32_t iFlags);
/* Copies the next waiting packet into *pPacket and answers the bytes of the
   record filled (8 + uLen); 0 when none waits; -1 for a NULL link or
   packet. */
PELLNET_API int32_t NetGameLinkRecv(NetGameLinkRefT *pLink, NetGamePacketT *pPacket, int32_t iFlags);

PELLNET_EXTERN_C_END

#endif
