/*
 * Response-time probes of servers over UDP: a probe is the datagram "PPRB"
 * followed by a 32-bit identifier, and a server that answers probes sends
 * the same eight bytes back. NetConnIdle reads the answers and times probes
 * out; the callback reports the round trip in milliseconds (at least 1), or
 * -1 when no answer came within PINGMANAGER_TIMEOUT_MS.
 *
 * Contract: game's thread only; a callback runs only inside NetConnIdle,
 * once per probe, never for a cancelled one, and may start or cancel probes
 * but not destroy the manager; probes go to loopback addresses
 * only (others are refused).
 */
#ifndef PELLNET_PINGMANAGER_H
#define PELLNET_PINGMANAGER_H

#include "pellnet/pellnet_api.h"

#define PINGMANAGER_TIMEOUT_MS 2000
#define PINGMANAGER_PROBE_SIZE 8

PELLNET_EXTERN_C_BEGIN

typedef struct PingManagerRefT PingManagerRefT;
typedef void PingManagerCallbackT(void *pContext, int32_t iMilliseconds);

/* A manager of at most iMaxPings probes at once (1 to 128), or NULL. */
PELLNET_API PingManagerRefT *PingManagerCreate(int32_t iMaxPings);
/* Pending probes are forgotten without a callback. */
PELLNET_API void PingManagerDestroy(PingManagerRefT *pManager);
/* Probes uAddress:uPort (host order); answers the probe's id (> 0), or -1
   (no manager or callback, a full manager, a port of 0, an address outside
   127.0.0.0/8, or a send that failed). */
PELLNET_API int32_t PingManagerPingServer2(PingManagerRefT *pManager, uint32_t uAddress, uint16_t uPort,
                                           PingManagerCallbackT *pCallback, void *pContext);
PELLNET_API void PingManagerCancel(PingManagerRefT *pManager, int32_t iId);

PELLNET_EXTERN_C_END

#endif
