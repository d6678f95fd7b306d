/*
 * Stream protocol: fetches one HTTP resource into a ring of the caller's
 * size, read out by the caller with ProtoStreamRecv. Work happens in
 * ProtoStreamUpdate (and NetConnIdle), never inside the other calls. Only
 * plain http:// addresses on 127.0.0.1 or localhost are fetched, and
 * redirects are not followed: nothing leaves this machine.
 */
#ifndef PELLNET_PROTOSTREAM_H
#define PELLNET_PROTOSTREAM_H

#include "pellnet/pellnet_api.h"

/* ProtoStreamRecv results besides a byte count. */
#define PROTOSTREAM_ERR_DONE (-1)   /* every byte was received and read */
#define PROTOSTREAM_ERR_FAILED (-2) /* the fetch failed (refused, HTTP status >= 400, bad address) */

PELLNET_EXTERN_C_BEGIN

typedef struct ProtoStreamRefT ProtoStreamRefT;

PELLNET_API ProtoStreamRefT *ProtoStreamCreate(int32_t iBufSize);
PELLNET_API void ProtoStreamDestroy(ProtoStreamRefT *pStream);
/* Starts fetching pUrl (a previous fetch is dropped). 0, or -1 for an
   address that is not allowed. */
PELLNET_API int32_t ProtoStreamOpen(ProtoStreamRefT *pStream, const char *pUrl);
PELLNET_API void ProtoStreamClose(ProtoStreamRefT *pStream);
PELLNET_API void ProtoStreamUpdate(ProtoStreamRefT *pStream);
/* Up to iSize bytes received so far; 0 when none is waiting yet. */
PELLNET_API int32_t ProtoStreamRecv(ProtoStreamRefT *pStream, char *pBuffer, int32_t iSize);
/* 'size' the announced size (-1 unknown), 'rcvd' bytes received, 'done' 1
   when the transfer ended well, 'fail' 1 when it failed, 'code' the HTTP
   status. */
PELLNET_API int32_t ProtoStreamStatus(ProtoStreamRefT *pStream, uint32_t uSelector);

PELLNET_EXTERN_C_END

#endif
