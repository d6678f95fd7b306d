/*
 * Trophies: the lobby answers a 'trpy' request (PERS=persona, DEFAULTS=1)
 * with the player's trophies, COUNT=n and for each Ti.ID, Ti.NAME, Ti.DESC,
 * Ti.IMG (the image's resource name), Ti.WHEN and Ti.LEVL. These functions
 * read such a reply text into fixed records; the caller sends the request
 * itself (LobbyApiRequestCB).
 */
#ifndef PELLNET_TROPHYAPI_H
#define PELLNET_TROPHYAPI_H

#include "pellnet/pellnet_api.h"

#define LOBBYTROPHY_SIZE 216
/* The most trophies a reply is read for. */
#define LOBBYTROPHY_MAX_TROPHIES 64

PELLNET_EXTERN_C_BEGIN

/* One trophy: 216 bytes, texts terminated and cut at their sizes. */
typedef struct LobbyTrophyT {
    int32_t iIdent;            /* 0 */
    char strName[36];          /* 4 */
    char strDescription[132];  /* 40 */
    char strImage[36];         /* 172 */
    int32_t iWhen;             /* 208 */
    int32_t iLevel;            /* 212 */
} LobbyTrophyT;

/* The reply's count of trophies (0 when absent or negative). */
PELLNET_API int32_t LobbyApiGetTrophyCount(const char *pReply);
/* Fills at most iCapacity records, from the first, and answers how many;
   records beyond those are left as they were. */
PELLNET_API int32_t LobbyApiGetTrophies(const char *pReply, LobbyTrophyT *pTrophies, int32_t iCapacity);

PELLNET_EXTERN_C_END

#endif
