/*
 * Game links and distribution handles: named message streams between the
 * local player and one connected peer of ConnApi.
 *
 * A NetGameLinkRefT is ConnApi's handle of one peer (ConnApiClientT's
 * pGameLinkRef, set once the peer first connected); NetGameLinkStatus tells
 * whether the peer is connected right now. A NetGameDistRefT is made by the
 * caller over a link and owned by it; its streams are told apart by a
 * four-character identifier. Messages of a stream travel as ConnApi data
 * packets; the ones that arrive wait in the distribution handle until
 * NetGameDistUpdate hands them to the streams' receive functions.
 *
 * Contract:
 *   - game's thread only; receive functions run only inside NetGameDistUpdate;
 *   - a message of an identifier without a stream at the receiving end, or
 *     one that does not fit the receive queue, is dropped;
 *   - a destroyed distribution handle frees its streams; a link handle stays
 *     valid as long as its ConnApi.
 * Payloads of peers are outside input: see NetGameDistParse.
 */
#ifndef PELLNET_NETGAMEDIST_H
#define PELLNET_NETGAMEDIST_H

#include "pellnet/connapi.h"
#include "pellnet/pellnet_api.h"

#define NETGAMEDIST_MAX_MESSAGE 1300 /* payload bytes of one message */
#define NETGAMEDIST_QUEUE_SIZE 16384 /* bytes of messages waiting for NetGameDistUpdate */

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

typedef struct NetGameLinkStatT {
    uint32_t uTick;     /* NetTick of the question */
    int32_t iLatency;   /* not measured here: 0 */
    uint8_t bIsOpen;    /* non-zero while the peer is connected */
} NetGameLinkStatT;

/* The link's status into *pStat; -1 for a NULL link or record. */
PELLNET_API int32_t NetGameLinkStatus(NetGameLinkRefT *pLink, NetGameLinkStatT *pStat);

/* A distribution handle over the link, or NULL. */
PELLNET_API NetGameDistRefT *NetGameDistCreate(NetGameLinkRefT *pLink);
PELLNET_API void NetGameDistDestroy(NetGameDistRefT *pDist);
/* A new stream, or NULL (no handle, or the identifier has a stream). Sizes
   and extra are kept for the caller. */
PELLNET_API NetGameDistStreamT *NetGameDistCreateStream(NetGameDistRefT *pDist, int32_t iSubChan, uint32_t uIdent,
                                                        int32_t iInSize, int32_t iOutSize, int32_t iExtra);
PELLNET_API void NetGameDistDestroyStream(NetGameDistRefT *pDist, NetGameDistStreamT *pStream);
/* Hands every waiting message to its stream's receive function. */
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
