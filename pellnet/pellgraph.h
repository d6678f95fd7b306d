/*
 * Picture decoding: PNG, JPEG (baseline and progressive) and GIF (its first
 * frame) into 32-bit pixels, in two steps: the header first (format and
 * size), then the pixels into the caller's block of width x height x 4 bytes.
 * Pixels are written row after row, top first, each as the bytes blue,
 * green, red, alpha (a little-endian A8R8G8B8 word). The encoded bytes must
 * stay in place from PellGraphDecodeHeader to PellGraphDecodeImage.
 */
#ifndef PELLNET_PELLGRAPH_H
#define PELLNET_PELLGRAPH_H

#include "pellnet/pellnet_api.h"

#define PELLGRAPH_ERR_BADARG (-1)
#define PELLGRAPH_ERR_FORMAT (-2) /* not a picture format known here */
#define PELLGRAPH_ERR_DATA (-3)   /* broken or truncated data */
#define PELLGRAPH_ERR_SIZE (-4)   /* no pixels, or more than PELLGRAPH_MAX_PIXELS */
#define PELLGRAPH_ERR_NOHEADER (-5)

/* Sides are 16-bit signed in the information record; a picture may hold at
   most this many pixels (64 MiB of decoded data). */
#define PELLGRAPH_MAX_SIDE 32767
#define PELLGRAPH_MAX_PIXELS (16 * 1024 * 1024)

#define PELLGRAPH_FORMAT_PNG PELL_FOURCC('p', 'n', 'g', ' ')
#define PELLGRAPH_FORMAT_JPEG PELL_FOURCC('j', 'p', 'e', 'g')
#define PELLGRAPH_FORMAT_GIF PELL_FOURCC('g', 'i', 'f', ' ')

PELLNET_EXTERN_C_BEGIN

/* The 16-byte information record the header decode fills. */
typedef struct PellGraphInfoT {
    uint32_t uFormat;   /* PELLGRAPH_FORMAT_... */
    uint32_t uLength;   /* the encoded length */
    int16_t iWidth;     /* byte 8 */
    int16_t iHeight;    /* byte 10 */
    uint32_t uReserved;
} PellGraphInfoT;

typedef struct PellGraphRefT PellGraphRefT;

PELLNET_API PellGraphRefT *PellGraphCreate(void);
PELLNET_API void PellGraphDestroy(PellGraphRefT *pGraph);
/* Reads the format and size of the picture in pData: 0, or a negative
   PELLGRAPH_ERR_... */
PELLNET_API int32_t PellGraphDecodeHeader(PellGraphRefT *pGraph, PellGraphInfoT *pInfo, const void *pData,
                                          uint32_t uLength);
/* Decodes the picture of the last header decode into pPixels, which holds
   iWidth x iHeight x 4 bytes (the sizes must be those of the header). 0, or
   a negative PELLGRAPH_ERR_... */
PELLNET_API int32_t PellGraphDecodeImage(PellGraphRefT *pGraph, PellGraphInfoT *pInfo, void *pPixels, int32_t iWidth,
                                         int32_t iHeight);

PELLNET_EXTERN_C_END

#endif
