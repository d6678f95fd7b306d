/*
 * The play record: what the lobby server tells a client about a game it
 * has started for it ('play' message): the game's identifier, the time it
 * began and the server's authorisation text for its report.
 */
#ifndef PELLNET_PLAYRECORD_H
#define PELLNET_PLAYRECORD_H

#include "pellnet/pellnet_api.h"

#define LOBBYPLAY_SIZE 512
#define LOBBYPLAY_AUTH_LEN 128

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyPlayT {
    int32_t iGameId;   /* 0 */
    uint8_t aReserved4[364];
    uint32_t uWhen;    /* 368: epoch seconds */
    uint8_t aReserved372[4];
    char strAuth[LOBBYPLAY_AUTH_LEN]; /* 376 */
    uint8_t aReserved504[8];
} LobbyPlayT;

/* Fills the record from a 'play' text (GID, WHEN as a date, AUTH);
   every text is cut to its field. Answers 0, or -1 for a NULL argument. */
PELLNET_API int32_t LobbyApiExtractPlayRecord(LobbyPlayT *pRecord, const char *pText);

PELLNET_EXTERN_C_END

#endif
