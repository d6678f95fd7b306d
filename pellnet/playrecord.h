/*
 * The play record: the fixed 5012-byte record of one lobby game with its 32
 * player entries, filled from the tag-field text of a game message (the
 * server's 'game', '+gam', '+agm' texts, the game manager's replies, and the
 * 'play' message of a game the server started, which carries GID, WHEN and
 * AUTH).
 * Callers read it by field; every text field is always terminated, and a
 * value longer than its field is cut.
 *
 * Keys of the game text: IDENT (or GID), NAME, HOST, OWNER (the persona
 * compared with the host), ROOM, SESS, PARAMS (a nested tag-field text),
 * SYSFLAGS, MINSIZE, MAXSIZE, WORD, WHEN (epoch seconds, as a number or a
 * date), AUTH, COUNT, PRIV, GSRVPORT (the rebroadcaster of a game that has one); per player n (from 0):
 * PW0_n, PERS_n, ADDR_n, IADR_n, ETXT_n, PORT_n (its game port), VPRT_n,
 * PPRM_n. COUNT, MINSIZE, MAXSIZE and PRIV are read as counts of 0..32
 * (pellnet/wire_counts.h), COUNT also at most the fields that came.
 */
#ifndef PELLNET_PLAYRECORD_H
#define PELLNET_PLAYRECORD_H

#include "pellnet/pellnet_api.h"

#define LOBBYAPI_MAX_PLAYERS 32
/* The most guests a game names. */
#define LOBBYAPI_MAX_GUESTS 192
#define LOBBYAPI_SESSIONID_SIZE 128
#define LOBBYAPI_NUM_GS_PARAMETERS 16
#define LOBBYAPI_PLAY_SIZE 5012
#define LOBBYAPI_PLAYER_SIZE 140

#define LOBBYAPI_GAME_FL_LOCKED 0x1000

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyApiPlayerT {
    int32_t iWord0;          /* 0 */
    char strPers[16];        /* 4 */
    uint32_t uAddress;       /* 20: external IPv4 address */
    uint32_t uInternalAddr;  /* 24: internal IPv4 address */
    char strEntryText[64];   /* 28 */
    int32_t iGamePort;       /* 92: UDP port of the player's game link */
    int32_t iVoicePort;      /* 96 */
    uint8_t aReserved100[4];
    char strParams[36];      /* 104: the player's parameter text */
} LobbyApiPlayerT;

typedef struct LobbyApiPlayT {
    int32_t iIdent;                         /* 0 */
    char strName[36];                       /* 4 */
    char strHost[16];                       /* 40 */
    char strOwner[16];                      /* 56 */
    int32_t iRoom;                          /* 72 */
    char strSession[LOBBYAPI_SESSIONID_SIZE]; /* 76 */
    char strParams[152];                    /* 204 */
    uint32_t uSysflags;                     /* 356 */
    int8_t iMinsize;                        /* 360 */
    int8_t iMaxsize;                        /* 361 */
    uint8_t aReserved362[2];
    int32_t iRecordWord;                    /* 364 */
    uint32_t uWhen;                         /* 368: epoch seconds */
    int32_t iServerPort;                    /* 372: the rebroadcaster's UDP port, 0 without one */
    char strAuth[148];                      /* 376 */
    int32_t iCount;                         /* 524 */
    int32_t iPrivSlots;                     /* 528 */
    LobbyApiPlayerT Players[LOBBYAPI_MAX_PLAYERS]; /* 532 */
} LobbyApiPlayT;

/* Zeroes the record and fills it from a game text. Answers 0, or -1 for a
   NULL argument (the record, when given, is zeroed). */
PELLNET_API int32_t LobbyApiExtractPlayRecord(LobbyApiPlayT *pRecord, const char *pText);

/* The name the 'play' readers use. */
typedef LobbyApiPlayT LobbyPlayT;
#define LOBBYPLAY_SIZE LOBBYAPI_PLAY_SIZE

PELLNET_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(LobbyApiPlayerT) == LOBBYAPI_PLAYER_SIZE, "player entry layout");
static_assert(sizeof(LobbyApiPlayT) == LOBBYAPI_PLAY_SIZE, "play record layout");
static_assert(__builtin_offsetof(LobbyApiPlayT, uSysflags) == 356, "play record layout");
static_assert(__builtin_offsetof(LobbyApiPlayT, iCount) == 524, "play record layout");
static_assert(__builtin_offsetof(LobbyApiPlayT, uWhen) == 368, "play record layout");
static_assert(__builtin_offsetof(LobbyApiPlayT, strAuth) == 376, "play record layout");
static_assert(__builtin_offsetof(LobbyApiPlayerT, strParams) == 104, "player entry layout");
#endif

#endif
