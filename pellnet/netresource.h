/*
 * Resource service: fetches named items ("netres:NAME") from the service's
 * base address (the configuration text, an http:// address on 127.0.0.1 or
 * localhost ending in '/') and keeps finished items in a cache block the
 * caller lends. Progress reaches the fetch's callback from NetResourceUpdate
 * (never from inside the other calls) as statuses of the transfer record:
 * START, SIZE, DATA (one call per piece), DONE, then FINISH; or MISSING,
 * ERROR or TIMEOUT, then FINISH. A cancelled fetch hears nothing more (its
 * record may be gone). Cached items arrive whole, from the cache, in the
 * first update.
 */
#ifndef PELLNET_NETRESOURCE_H
#define PELLNET_NETRESOURCE_H

#include "pellnet/pellnet_api.h"

#define NETRSRC_ERROR_NONE 0
#define NETRSRC_ERROR_BADARG (-1)
#define NETRSRC_ERROR_FULL (-2)    /* too many fetches at once */
#define NETRSRC_ERROR_ADDRESS (-3) /* no base address, or the name cannot be fetched */

#define NETRSRC_STAT_START 1
#define NETRSRC_STAT_SIZE 2
#define NETRSRC_STAT_DATA 3
#define NETRSRC_STAT_DONE 4
#define NETRSRC_STAT_ERROR 5
#define NETRSRC_STAT_CANCEL 6
#define NETRSRC_STAT_TIMEOUT 7
#define NETRSRC_STAT_MISSING 8
#define NETRSRC_STAT_FINISH 9

#define NETRSRC_MAX_FETCHES 16
#define NETRSRC_MAX_NAME 128

PELLNET_EXTERN_C_BEGIN

/* The transfer record of one fetch (48 bytes); the caller owns it and keeps
   it in place until FINISH or a cancel. */
typedef struct NetResourceXferT {
    int32_t iStatus;       /* the last NETRSRC_STAT_... */
    int32_t iLength;       /* the item's length once SIZE came */
    uint8_t *pData;        /* the caller's: where it keeps the item */
    uint32_t uAmtReceived; /* the caller's: bytes it took so far */
    uint32_t uReserved0;
    void *pUserData;       /* the caller's */
    uint8_t aReserved[16];
} NetResourceXferT;

/* pData: at SIZE a block of iLength bytes in the cache (NULL when the item
   does not fit there), at DATA the piece, else NULL. */
typedef void(NetResourceCallbackT)(NetResourceXferT *pXfer, uint8_t *pData, int32_t iLength);

typedef struct NetResourceRefT NetResourceRefT;

PELLNET_API NetResourceRefT *NetResourceCreate(const char *pConfig);
PELLNET_API void NetResourceDestroy(NetResourceRefT *pRef);
/* Lends a cache block (NULL and 0 take it back, dropping what it held). */
PELLNET_API int32_t NetResourceCache(NetResourceRefT *pRef, void *pBlock, int32_t iSize);
/* Non-zero when the item is complete in the cache. */
PELLNET_API int32_t NetResourceCacheCheck(NetResourceRefT *pRef, const char *pUrl, int32_t iUnused1, int32_t iUnused2);
/* Starts a fetch: its sequence number (> 0), or a negative error. */
PELLNET_API int32_t NetResourceFetchString(NetResourceRefT *pRef, NetResourceXferT *pXfer, const char *pUrl,
                                          NetResourceCallbackT *pCallback, int32_t iTimeoutMs, int32_t iFlags);
PELLNET_API int32_t NetResourceCancel(NetResourceRefT *pRef, int32_t iSequence);
PELLNET_API void NetResourceUpdate(NetResourceRefT *pRef);

PELLNET_EXTERN_C_END

#endif
