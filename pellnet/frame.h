/*
 * Lobby wire frames: every message between a client and the lobby server is
 * one frame of a 16-byte header and a tag-field text body:
 *   bytes 0-3   command or message type, four printable ASCII characters
 *   bytes 4-7   request id, big-endian (0 for a message the server pushes)
 *   bytes 8-11  result code, big-endian (0, or a four-character code)
 *   bytes 12-15 body length, big-endian, at most PELLFRAME_MAX_BODY
 * The body is the text without its terminator and holds no zero byte. The
 * parser reads only the bytes it is given and never trusts the length
 * before checking it, so it is safe on anything a peer sends.
 */
#ifndef PELLNET_FRAME_H
#define PELLNET_FRAME_H

#include "pellnet/pellnet_api.h"

#define PELLFRAME_HEADER_SIZE 16
#define PELLFRAME_MAX_BODY 65536

#define PELLFRAME_ERR_COMMAND (-1) /* a command byte outside '!'..'~' (blank allowed after the first) */
#define PELLFRAME_ERR_SIZE (-2)    /* body length above PELLFRAME_MAX_BODY */
#define PELLFRAME_ERR_BODY (-3)    /* a zero byte inside the body */
#define PELLFRAME_ERR_NOSPACE (-4) /* the output buffer is too small */
#define PELLFRAME_ERR_BADARG (-5)

PELLNET_EXTERN_C_BEGIN

typedef struct PellFrameT {
    uint32_t uCommand;
    uint32_t uIdent;
    uint32_t uCode;
    int32_t iBodySize;
    const char *pBody; /* points into the parsed bytes; not terminated */
} PellFrameT;

/* Answers the frame size (header and body), or a PELLFRAME_ERR code. A body
   of iBodySize < 0 is measured with strlen. */
PELLNET_API int32_t PellFrameEncode(uint8_t *pBuffer, int32_t iBufSize, uint32_t uCommand, uint32_t uIdent,
                                    uint32_t uCode, const char *pBody, int32_t iBodySize);
/* Parses the frame at the start of pData: answers the bytes it takes, 0 when
   more bytes are needed, or a PELLFRAME_ERR code (the stream is then
   unusable and the connection must close). */
PELLNET_API int32_t PellFrameParse(const uint8_t *pData, int32_t iSize, PellFrameT *pFrame);
/* True for a code of four printable characters (the commands frames carry). */
PELLNET_API int32_t PellFrameIsCommand(uint32_t uCode);

PELLNET_EXTERN_C_END

#endif
