/*
 * Name look-ups of servers: "host" or "host:port", where the host is a
 * dotted IPv4 address or "localhost". Every server of this system is on the
 * loopback interface, so a look-up never asks a name service: it is decided
 * when it starts, and a name outside 127.0.0.0/8 fails.
 * Game's thread only.
 */
#ifndef PELLNET_PROTONAME_H
#define PELLNET_PROTONAME_H

#include "pellnet/pellnet_api.h"

PELLNET_EXTERN_C_BEGIN

typedef struct ProtoNameRefT ProtoNameRefT;

/* A look-up of the name (iTimeout in milliseconds is kept for callers that
   wait), or NULL for a NULL name or no memory. */
PELLNET_API ProtoNameRefT *ProtoNameAsync(const char *pName, int32_t iTimeout);
/* 1 resolved, 0 pending, -1 failed. */
PELLNET_API int32_t ProtoNameIsDone(ProtoNameRefT *pName);
/* The resolved IPv4 address (host order) and port (0 when the name has
   none); 0 before it resolved. */
PELLNET_API uint32_t ProtoNameGetAddress(ProtoNameRefT *pName);
PELLNET_API uint16_t ProtoNameGetPort(ProtoNameRefT *pName);
PELLNET_API void ProtoNameRelease(ProtoNameRefT *pName);

PELLNET_EXTERN_C_END

#endif
