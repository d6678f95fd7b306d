/*
 * Distribution handles: named message streams between the local player and
 * one connected peer of ConnApi, laid over the peer's game link.
 *
 * A NetGameDistRefT is made by the caller over a link (ConnApiClientT's
 * pGameLinkRef, set once the peer first connected) with the link's status,
 * send and receive functions and the sizes of its two buffers, and is owned
 * by the caller. Its streams are told apart by a four-character identifier.
 * A message travels as one reliable link packet of kind
 * NETGAMEDIST_PACKET_KIND; messages that the link cannot take yet (its
 * window of unacknowledged packets is full) wait in the output buffer, and
 * NetGameDistUpdate sends them, then takes arriving messages from the link
 * into the input buffer, as many as it holds, and hands each to its
 * stream's receive function.
 *
 * Contract:
 *   - game's thread only; receive functions run only inside NetGameDistUpdate;
 *   - a send that fits neither the link nor the output buffer answers -1;
 *     what the input buffer cannot hold stays in the link for the next
 *     update; a message of an identifier without a stream at the receiving
 *     end is kept in the input buffer, while half of it holds such messages,
 *     and handed to the stream of its identifier made later (the peers'
 *     sides make their streams at different moments); kept messages give
 *     way to arriving ones the buffer could not take, and are dropped;
 *   - the link's packets belong to the handle while it lives: packets of
 *     another kind are taken and dropped;
 *   - a destroyed distribution handle first sends what waits in its output
 *     buffer while the link is open, then frees its streams; a link handle stays
 *     valid as long as its ConnApi.
 * Payloads of peers are outside input: see NetGameDistParse.
 */
#ifndef PELLNET_NETGAMEDIST_H
#define PELLNET_NETGAMEDIST_H

#include "pellnet/connapi.h"
#include "pellnet/netgamelink.h"
#include "pellnet/pellnet_api.h"

#define NETGAMEDIST_HEADER 12 /* identifier, sub-channel and kind */
#define NETGAMEDIST_MAX_MESSAGE (NETGAMELINK_MAX_BODY - NETGAMEDIST_HEADER) /* payload bytes of one message */
#define NETGAMEDIST_PACKET_KIND 0x44 /* 'D': the kind byte of the link packets that carry messages */
/* The smallest buffer: one message of the largest size with its 4-byte length. */
#define NETGAMEDIST_MIN_BUFFER (4 + NETGAMELINK_MAX_BODY)

PELLNET_EXTERN_C_BEGIN

typedef struct NetGameDistStreamT NetGameDistStreamT;

/* Answers the bytes sent, or a negative value when nothing was sent. */
typedef int32_t NetGameDistStreamSendT(NetGameDistStreamT *pStream, int32_t iSubChan, int32_t iKind,
                                       const void *pData, uint32_t uSize);
typedef void NetGameDistStreamRecvT(NetGameDistStreamT *pStream, int32_t iSubChan, int32_t iKind,
                                    const void *pData, uint32_t uSize);

struct NetGameDistStreamT {
    NetGameDistRefT *pDist;
    int32_t iSubChan;
    uint32_t uIdent;
    int32_t iInSize;
    int32_t iOutSize;
    void *pUserData;               /* the caller's */
    NetGameDistStreamSendT *Send;  /* set by NetGameDistCreateStream */
    NetGameDistStreamRecvT *Recv;  /* the caller's; NULL drops the stream's messages */
    int32_t iExtra;
    NetGameDistStreamT *pNext;
};

/* The link functions a handle works through (NetGameLinkStatus,
   NetGameLinkSend, NetGameLinkRecv). */
typedef int32_t NetGameDistLinkStatusT(NetGameLinkRefT *pLink, NetGameLinkStatT *pStat);
typedef int32_t NetGameDistLinkSendT(NetGameLinkRefT *pLink, NetGamePacketT *pPacket, int32_t iFlags);
typedef int32_t NetGameDistLinkRecvT(NetGameLinkRefT *pLink, NetGamePacketT *pPacket, int32_t iFlags);

/* A distribution handle over the link, or NULL: no link or function, a
   buffer smaller than NETGAMEDIST_MIN_BUFFER, or no memory (the buffers come
   from the current memory group). */
PELLNET_API NetGameDistRefT *NetGameDistCreate(NetGameLinkRefT *pLink, NetGameDistLinkStatusT *pStatus,
                                               NetGameDistLinkSendT *pSend, NetGameDistLinkRecvT *pRecv,
                                               int32_t iInSize, int32_t iOutSize);
PELLNET_API void NetGameDistDestroy(NetGameDistRefT *pDist);
/* A new stream, or NULL (no handle, or the identifier has a stream). Sizes
   and extra are kept for the caller. */
PELLNET_API NetGameDistStreamT *NetGameDistCreateStream(NetGameDistRefT *pDist, int32_t iSubChan, uint32_t uIdent,
                                                        int32_t iInSize, int32_t iOutSize, int32_t iExtra);
PELLNET_API void NetGameDistDestroyStream(NetGameDistRefT *pDist, NetGameDistStreamT *pStream);
/* Sends what waits in the output buffer while the link is up, then hands
   every message that arrived to its stream's receive function. */
PELLNET_API void NetGameDistUpdate(NetGameDistRefT *pDist);

/* One message of the wire: identifier, sub-channel and kind (32 bits each,
   most significant byte first), then the data. False for anything shorter
   than the header or longer than NETGAMEDIST_MAX_MESSAGE of data. */
typedef struct NetGameDistMessageT {
    uint32_t uIdent;
    int32_t iSubChan;
    int32_t iKind;
    const uint8_t *pData;
    uint32_t uSize;
} NetGameDistMessageT;
PELLNET_API int32_t NetGameDistParse(const uint8_t *pData, uint32_t uSize, NetGameDistMessageT *pMessage);

PELLNET_EXTERN_C_END

#endif
