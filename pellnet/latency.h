/*
 * The latency probe: measures the round trip to the lobby server of a lobby
 * handle with one 'ping' request. The reply arrives like every lobby reply
 * (from a later update); the probe only records it. Destroy the probe
 * before its lobby handle. Game's thread only.
 */
#ifndef PELLNET_LATENCY_H
#define PELLNET_LATENCY_H

#include "pellnet/lobbyapi.h"

#define LATENCY_PENDING (-1)
#define LATENCY_FAILED 0
#define LATENCY_MAX_DATA 32

PELLNET_EXTERN_C_BEGIN

typedef struct LatencyProbeRefT LatencyProbeRefT;

/* iReserved must be 0. */
PELLNET_API LatencyProbeRefT *LatencyProbeCreate(int32_t iReserved);
/* A pending measurement is forgotten. */
PELLNET_API void LatencyProbeDestroy(LatencyProbeRefT *pProbe);
/* The lobby the ping went out on was destroyed, and its pending requests with
   it: the probe forgets the request without touching that lobby again. */
PELLNET_API void LatencyProbeLobbyGone(LatencyProbeRefT *pProbe);
/* Starts a measurement (a new one replaces the last); pData (at most
   LATENCY_MAX_DATA bytes) travels with the ping. Answers 0, or a negative
   LOBBYAPI_ERR when nothing was sent. */
PELLNET_API int32_t LatencyProbeRequest(LatencyProbeRefT *pProbe, LobbyApiRefT *pLobby, const void *pData,
                                        int32_t iSize);
/* LATENCY_PENDING while waiting, LATENCY_FAILED when the ping failed or
   none was sent, else the round trip in milliseconds (at least 1). */
PELLNET_API int32_t LatencyProbeResponse(LatencyProbeRefT *pProbe);

PELLNET_EXTERN_C_END

#endif
