/*
 * Stream protocol: fetches one HTTP resource into a ring of the caller's
 * size, read out by the caller with ProtoStreamRecv, or offered to a
 * callback (ProtoStreamSetCallback) that answers how much it took. Work
 * happens in ProtoStreamUpdate, never inside the other calls. The rules of
 * pellnet/http_answer.h hold: only plain http:// addresses on 127.0.0.1 or
 * localhost are fetched (redirects too, at most five), only a 200 answer's
 * bytes are the body, and a length past 32 bits is refused: nothing leaves
 * this machine.
 */
#ifndef PELLNET_PROTOSTREAM_H
#define PELLNET_PROTOSTREAM_H

#include "pellnet/pellnet_api.h"

/* ProtoStreamRecv results besides a byte count. */
#define PROTOSTREAM_ERR_DONE (-1)   /* every byte was received and read */
#define PROTOSTREAM_ERR_FAILED (-2) /* the fetch failed (refused, an HTTP status other than 200, bad address) */

/* Callback statuses. */
#define PROTOSTREAM_STATUS_BEGIN 0 /* the body starts; data may come with it */
#define PROTOSTREAM_STATUS_DATA 1  /* more data */
#define PROTOSTREAM_STATUS_SYNC 2  /* the stream lost its place (never sent by this library) */
#define PROTOSTREAM_STATUS_DONE 3  /* the end: 'done' tells whether it ended well */

PELLNET_EXTERN_C_BEGIN

typedef struct ProtoStreamRefT ProtoStreamRefT;

/* Offered the received bytes from the ring's read position (iSize of them,
   in one piece); answers how many it took, which the ring then drops. */
typedef int32_t(ProtoStreamCallbackT)(ProtoStreamRefT *pStream, int32_t iStatus, const uint8_t *pData, int32_t iSize,
                                      void *pUser);

PELLNET_API ProtoStreamRefT *ProtoStreamCreate(int32_t iBufSize);
PELLNET_API void ProtoStreamDestroy(ProtoStreamRefT *pStream);
/* Starts fetching pUrl from its start (a previous fetch is dropped; iSeek
   is ignored, -1 by convention). 0, or -1 for an address that is not
   allowed. */
PELLNET_API int32_t ProtoStreamOpen(ProtoStreamRefT *pStream, const char *pUrl, int32_t iSeek);
PELLNET_API void ProtoStreamClose(ProtoStreamRefT *pStream);
PELLNET_API void ProtoStreamUpdate(ProtoStreamRefT *pStream);
/* Up to iSize bytes received so far; 0 when none is waiting yet. */
PELLNET_API int32_t ProtoStreamRecv(ProtoStreamRefT *pStream, char *pBuffer, int32_t iSize);
/* 'size' and 'body' the announced size (-1 unknown), 'rcvd' bytes
   received, 'bufs' the ring's size, 'done' 1 when the transfer ended well
   and everything was read, -1 when it failed, else 0; 'fail' 1 when it
   failed, 'code' the HTTP status. pBuffer and iSize are unused. */
PELLNET_API int32_t ProtoStreamStatus(ProtoStreamRefT *pStream, uint32_t uSelector, void *pBuffer, int32_t iSize);
/* 'time' iValue: the whole transfer's time-out in milliseconds (0 none). */
PELLNET_API int32_t ProtoStreamControl(ProtoStreamRefT *pStream, uint32_t uSelector, int32_t iValue, int32_t iValue2,
                                       void *pValue);
/* With a callback the ring is offered to it from ProtoStreamUpdate: when
   new bytes arrived, after it took some, or every iRate milliseconds while
   bytes wait; once at the end (status 3, also after a failure). The
   callback may close the stream but must not destroy it. */
PELLNET_API void ProtoStreamSetCallback(ProtoStreamRefT *pStream, int32_t iRate, ProtoStreamCallbackT *pCallback,
                                        void *pUser);

PELLNET_EXTERN_C_END

#endif
