/*
 * HTTP client: one GET or POST at a time per handle, driven without blocking
 * from ProtoHttpUpdate. The response body is read out with ProtoHttpRecv;
 * a POST body is handed over piece by piece with ProtoHttpSend. The rules of
 * pellnet/http_answer.h hold, as for the stream protocol: only plain http://
 * addresses on 127.0.0.1 or localhost are fetched (a GET's redirects too, at
 * most five; a POST's are refused), only a 200 answer's bytes are the body,
 * and a length past 32 bits is refused: nothing leaves this machine.
 */
#ifndef PELLNET_PROTOHTTP_H
#define PELLNET_PROTOHTTP_H

#include "pellnet/pellnet_api.h"

/* ProtoHttpRecv results besides a byte count. */
#define PROTOHTTP_RECVDONE (-1) /* the whole body was received and read */
#define PROTOHTTP_RECVFAIL (-2) /* the transfer failed */

/* Request results. */
#define PROTOHTTP_ERR_BADARG (-1)
#define PROTOHTTP_ERR_ADDRESS (-2) /* not a loopback http:// address */
#define PROTOHTTP_ERR_SYSTEM (-3)

PELLNET_EXTERN_C_BEGIN

typedef struct ProtoHttpRefT ProtoHttpRefT;

/* Called once per request before it is sent with room for extra header
   lines (append to pHeader, at most iSize bytes in all); and once when the
   response header arrived, with its text. */
typedef int32_t(ProtoHttpCustomHeaderCbT)(ProtoHttpRefT *pHttp, char *pHeader, int32_t iSize, void *pUser);
typedef void(ProtoHttpReceiveHeaderCbT)(ProtoHttpRefT *pHttp, const char *pHeader, int32_t iLength, void *pUser);

/* iBufSize: the receive and send buffers' size (at least 1024). */
PELLNET_API ProtoHttpRefT *ProtoHttpCreate(int32_t iBufSize);
PELLNET_API void ProtoHttpDestroy(ProtoHttpRefT *pHttp);
/* Starts a GET (a previous request is dropped). 0, or a negative error. */
PELLNET_API int32_t ProtoHttpGet(ProtoHttpRefT *pHttp, const char *pUrl, int32_t bHeadOnly);
/* Starts a POST of iSize bytes and takes as many of pData as its buffer
   holds: answers that count (the rest goes with ProtoHttpSend), or a
   negative error. */
PELLNET_API int32_t ProtoHttpPost(ProtoHttpRefT *pHttp, const char *pUrl, const char *pData, int32_t iSize,
                                  int32_t bDoPut);
/* More of the POST body: the bytes taken (0 while the buffer is full), or
   a negative error. */
PELLNET_API int32_t ProtoHttpSend(ProtoHttpRefT *pHttp, const char *pData, int32_t iSize);
/* Up to iBufMax body bytes; 0 while none waits; PROTOHTTP_RECVDONE at the
   end; PROTOHTTP_RECVFAIL after a failure. iBufMin is ignored. */
PELLNET_API int32_t ProtoHttpRecv(ProtoHttpRefT *pHttp, char *pBuffer, int32_t iBufMin, int32_t iBufMax);
PELLNET_API void ProtoHttpUpdate(ProtoHttpRefT *pHttp);
PELLNET_API void ProtoHttpAbort(ProtoHttpRefT *pHttp);
/* 'host' the request's host name into pBuffer; 'time' 1 after the time-out;
   'head' the response header's length once it arrived, else -1; 'body' the
   announced body length, -1 while unknown; 'done' 0 running, 1 finished,
   -1 failed (including any HTTP status other than 200); 'code' the HTTP
   status; 'data' body bytes received so far. */
PELLNET_API int32_t ProtoHttpStatus(ProtoHttpRefT *pHttp, uint32_t uSelector, void *pBuffer, int32_t iSize);
/* 'apnd' pValue: header lines (each ending in CRLF) added to every later
   request, NULL clears them; 'time' iValue: the time-out in milliseconds
   (default 30000). -1 for an unknown selector. */
PELLNET_API int32_t ProtoHttpControl(ProtoHttpRefT *pHttp, uint32_t uSelector, int32_t iValue, int32_t iValue2,
                                     void *pValue);
PELLNET_API void ProtoHttpCallback(ProtoHttpRefT *pHttp, ProtoHttpCustomHeaderCbT *pCustomHeaderCb,
                                   ProtoHttpReceiveHeaderCbT *pReceiveHeaderCb, void *pUser);
/* Appends pPrefix and pValue URL-encoded (unreserved bytes as they are, the
   rest as %XX) to the text in pBuffer; answers the new length, or -1 when
   it does not fit (the text is then unchanged). */
PELLNET_API int32_t ProtoHttpUrlEncodeStrParm(char *pBuffer, int32_t iLength, const char *pPrefix, const char *pValue);

PELLNET_EXTERN_C_END

#endif
