/*
 * The lobby interface: one connection to the lobby server, requests with
 * reply callbacks, callbacks for the messages the server pushes, status
 * records and the lobby's text helpers.
 *
 * Contract (every caller relies on it):
 *   - all calls and all callbacks happen on the game's thread; callbacks run
 *     only inside a later LobbyApiUpdate or NetConnIdle, never inside the
 *     call that started the request;
 *   - each request with a callback gets exactly one reply callback (the
 *     server's answer, or a failure code such as 'time' or 'disc'), unless it
 *     is cancelled; none arrives after LobbyApiCancelCB;
 *   - callbacks may start and cancel requests, add and clear message
 *     callbacks and destroy the handle; the lists survive that.
 * The connection itself is opened by the lobby login (pellnet/lobbylogin.h).
 */
#ifndef PELLNET_LOBBYAPI_H
#define PELLNET_LOBBYAPI_H

#include "pellnet/displist.h"
#include "pellnet/pellnet_api.h"

/* Result codes the library itself puts into a reply's iCode. */
#define LOBBYAPI_CODE_TIMEOUT PELL_FOURCC('t', 'i', 'm', 'e')    /* no answer within 'rtim' */
#define LOBBYAPI_CODE_DISCONNECT PELL_FOURCC('d', 'i', 's', 'c') /* the connection went away */

/* Negative results of the request functions: nothing was sent. */
#define LOBBYAPI_ERR_OFFLINE (-1) /* not connected */
#define LOBBYAPI_ERR_BADARG (-2)  /* null handle, bad command or an oversized text */
#define LOBBYAPI_ERR_MEMORY (-3)
#define LOBBYAPI_ERR_FULL (-4)    /* every message-callback slot is taken */

/* Kinds of pushed messages, by their type (docs/pellnet.md lists them). */
#define LOBBYAPI_KIND_LOBBY 0  /* 'chat', 'move', 'stat', 'mesg' and every other type */
#define LOBBYAPI_KIND_USER 1   /* '+usr', 'user', '-usr' */
#define LOBBYAPI_KIND_GAME 3   /* 'game', '+gam', '+agm', '-gam', 'kick' */
#define LOBBYAPI_KIND_RESULT 4 /* 'play', 'rank' */
#define LOBBYAPI_KIND_ALL (-1) /* a callback for every kind */
#define LOBBYAPI_MAX_CALLBACKS 32

/* The lobby user record: the layout callers read by byte offset. It lives
   in memory only (on the wire a user is a tag-field text). */
#define LOBBYUSER_SIZE 564
#define LOBBYUSER_PERSONA_LEN 16

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyApiRefT LobbyApiRefT;

/* One message: a reply or a pushed message. 24 bytes here (16 + a pointer). */
typedef struct LobbyMsgT {
    uint32_t uKind;    /* reply kind or message type, four characters */
    int32_t iCode;     /* 0, or the server's or library's four-character result */
    int32_t iIdent;    /* request id; 0 for a pushed message */
    int32_t iSize;     /* length of the text */
    const char *pData; /* tag-field text, terminated; valid during the callback */
} LobbyMsgT;

typedef struct LobbyUserT {
    int32_t iUserId;       /* 0: no such user */
    uint32_t uAttributes;  /* 4 */
    char strPersona[LOBBYUSER_PERSONA_LEN]; /* 8 */
    char strLatency[8];    /* 24: milliseconds as decimal text */
    uint32_t uAddress;     /* 32 */
    int32_t iRank;         /* 36 */
    char strStats[392];    /* 40: a tag-field text */
    int32_t iGameId;       /* 432 */
    uint8_t aReserved436[4];
    uint8_t aColour[3];    /* 440 */
    uint8_t aReserved443[1];
    uint32_t uPacked;      /* 444: two 10-bit values at bits 20-29 and 10-19 */
    uint8_t aReserved448[8];
    uint32_t uFlags;       /* 456: bit 8 headset, 0x400000 other voice chat */
    int32_t iReputation;   /* 460 */
    uint8_t aMachineAddr[64]; /* 464 */
    uint32_t uInternalAddress; /* 528 */
    int32_t iLocale;       /* 532: country letters in bits 8-15 and 0-7 */
    uint8_t aReserved536[28];
} LobbyUserT;

typedef void LobbyApiRequestCbT(LobbyApiRefT *pLobby, const LobbyMsgT *pMsg, void *pContext);
typedef void LobbyApiMessageCbT(LobbyApiRefT *pLobby, int32_t iKind, const LobbyMsgT *pMsg, void *pContext);
typedef void LobbyApiDebugCbT(void *pContext, const char *pText);

/* pParams: the client's identity text (VERS, SKU, SLUS, MID, LOC), sent to
   the server when the connection opens. pReserved must be NULL. */
PELLNET_API LobbyApiRefT *LobbyApiCreate(const char *pParams, const void *pReserved, LobbyApiDebugCbT *pDebug,
                                         void *pDebugContext);
PELLNET_API void LobbyApiDestroy(LobbyApiRefT *pLobby);
/* Moves bytes and runs the due callbacks (NetConnIdle does the same). */
PELLNET_API void LobbyApiUpdate(LobbyApiRefT *pLobby);

/* Sends a command with a tag-field text. Answers the request id (> 0), or a
   negative LOBBYAPI_ERR when nothing was sent. A NULL callback sends without
   waiting for the reply. */
PELLNET_API int32_t LobbyApiRequestCB(LobbyApiRefT *pLobby, uint32_t uCommand, const char *pParams,
                                      LobbyApiRequestCbT *pCallback, void *pContext);
/* Forgets a pending request (of the lobby or the game manager): 1 when one
   was pending, else 0. */
PELLNET_API int32_t LobbyApiCancelCB(LobbyApiRefT *pLobby, int32_t iIdent);

/* Registers a callback for pushed messages of one kind; answers its id (> 0)
   or a negative LOBBYAPI_ERR. */
PELLNET_API int32_t LobbyApiSetCallback(LobbyApiRefT *pLobby, int32_t iKind, LobbyApiMessageCbT *pCallback,
                                        void *pContext);
/* 1 when the id was registered, else 0. */
PELLNET_API int32_t LobbyApiClearCallback(LobbyApiRefT *pLobby, int32_t iId);

/* Selectors: 'logn' 1 when logged in; 'conn' the connection state as in
   NetConnStatus('conn'); 'disc' the last disconnect reason (0 none); 'lcnt'
   users known in the lobby; 'ulft' users left out past LOBBYAPI_MAX_USERS; 'susp' 1 while suspended; 'pers' the persona
   into the buffer (answers its length); 'self' the local user's record
   (LOBBYUSER_SIZE bytes); 'part' the server's partition text; 'serv' a
   32-byte record with the server population (int32) at byte 16; 'rtim' and
   'kalv' the request time-out and keep-alive interval in milliseconds.
   'stim' the server's time in seconds since 1970. 'kans' the keep-alives
   the server answered since the link was made.
   A record selector answers the bytes written, or -1 when the buffer is too
   small; an unknown selector answers -1. */
PELLNET_API int32_t LobbyApiStatus(LobbyApiRefT *pLobby, uint32_t uSelector, void *pBuffer, int32_t iBufSize);
/* 'rtim' (ms): time-out of requests, default 30000. 'kalv' (ms): keep-alive
   interval, default 20000, and never longer than 'rtim'. Once logged in, a
   request (the keep-alive too) that goes unanswered for 'rtim' gives the
   connection up ('disc' reads 'time'): every pending request then gets its
   LOBBYAPI_CODE_DISCONNECT reply, since the server may have acted on it.
   'ping' sends a keep-alive at once (-1 when not signed in on an open link).
   Answers 0, or -1 for an unknown selector. */
PELLNET_API int32_t LobbyApiControl(LobbyApiRefT *pLobby, uint32_t uSelector, int32_t iValue, int32_t iValue2,
                                    const void *pValue);
/* 'conf': the client configuration the server sent on connecting; 'pers':
   the text of the login reply. The empty text when there is none. */
PELLNET_API const char *LobbyApiInfo(LobbyApiRefT *pLobby, uint32_t uSelector);

/* While suspended, pushed messages are dropped; replies still arrive. */
PELLNET_API void LobbyApiSuspend(LobbyApiRefT *pLobby);
PELLNET_API void LobbyApiResume(LobbyApiRefT *pLobby);
/* Closes the connection with a four-character reason ('disc' reads it).
   Pending requests get their LOBBYAPI_CODE_DISCONNECT reply on the next
   update. */
PELLNET_API int32_t LobbyApiDisconnect(LobbyApiRefT *pLobby, uint32_t uReason);

/* Users the lobby has told us about (presence messages). NULL when the name
   is unknown. The pointer is valid until the next update. */
PELLNET_API const LobbyUserT *LobbyApiGetUserInfo(LobbyApiRefT *pLobby, const char *pName);
/* The same users as a display list of LobbyUserT records keyed by user id,
   and its key index (HashNumFind), for iList LOBBYAPI_LIST_USERS; NULL for
   any other list. A user record that names nobody updates the record of its
   id, which keeps its name, and is dropped when the id is unknown. Valid as
   long as the handle. */
#define LOBBYAPI_LIST_USERS 1
/* The most users the list holds: a server that names more has the ones past
   it left out, reported once through the debug callback, and counted
   (LobbyApiStatus 'ulft'). */
#define LOBBYAPI_MAX_USERS 10000
PELLNET_API DispListT *LobbyApiListGetDisp(LobbyApiRefT *pLobby, int32_t iList);
PELLNET_API HashNumT *LobbyApiListGetHash(LobbyApiRefT *pLobby, int32_t iList);
/* Fills a record from a user text (UID, ATTR, PERS, LAT, ADDR, RANK, STAT,
   GID, COLR, PACK, FLAG, REP, IADR, LOCL); answers 0, or -1 for a NULL
   argument. */
PELLNET_API int32_t LobbyApiExtractUserRecord(LobbyUserT *pRecord, const char *pText);

/* Persona comparison of the lobby: ASCII case is ignored. Negative, zero or
   positive as strcmp; NULL sorts first. */
PELLNET_API int32_t LobbyNameCmp(const char *pName1, const char *pName2);
/* Standard Base64 with padding of iSize bytes into pOut, terminated (pOut
   holds 4 * ((iSize + 2) / 3) + 1 bytes). Answers the text length. */
PELLNET_API int32_t LobbyBase64Encode(int32_t iSize, const void *pData, char *pOut);
/* The local time zone's offset from UTC in seconds, now (east positive): what
   lobby times are moved by before they are shown. */
PELLNET_API int32_t LobbyZone(void);

PELLNET_EXTERN_C_END

#endif
