/*
 * The connection manager: UDP links on the loopback interface to the other
 * players of the local user's current game, with a game and a voice status
 * per client. The game manager of the same persona feeds it the players of
 * that game (and tells the server its game port), so ConnApi only needs
 * ConnApiOnline's persona to know which game is its own.
 *
 * Contract:
 *   - all calls and callbacks happen on the game's thread; callbacks run only
 *     inside NetConnIdle, never inside the call that caused them;
 *   - a status change of a client reaches the callback once, with the client's
 *     index in the list as it stands during the callback;
 *   - connecting starts for every remote client while game connections are
 *     on ('type' bit 0); a client that does not answer within 'time'
 *     milliseconds fails (5), a connected one that falls silent that long or
 *     says goodbye is disconnected (6).
 * Packets of peers are outside input: see pellnet/connpacket.h.
 */
#ifndef PELLNET_CONNAPI_H
#define PELLNET_CONNAPI_H

#include "pellnet/pellnet_api.h"

/* Client statuses. */
#define CONNAPI_STATUS_INIT 0 /* connection started */
#define CONNAPI_STATUS_ACTV 3 /* connected */
#define CONNAPI_STATUS_FAIL 5 /* never answered */
#define CONNAPI_STATUS_DISC 6 /* connection lost or closed */
#define CONNAPI_STATUS_IDLE 7 /* not connecting */

/* Callback event kinds. */
#define CONNAPI_CBTYPE_GAMEEVENT 0
#define CONNAPI_CBTYPE_VOIPEVENT 1
#define CONNAPI_CBTYPE_OTHER 2

/* Client flags. */
#define CONNAPI_CLIENTFLAG_GAME 0x1
#define CONNAPI_CLIENTFLAG_VOIP 0x2

/* 'type' bits. */
#define CONNAPI_TYPE_GAME 0x1
#define CONNAPI_TYPE_VOIP 0x2

#define CONNAPI_MAX_CLIENTS 32

PELLNET_EXTERN_C_BEGIN

typedef struct ConnApiRefT ConnApiRefT;
typedef struct NetGameLinkRefT NetGameLinkRefT;
typedef struct NetGameDistRefT NetGameDistRefT;
typedef struct NetGameUtilRefT NetGameUtilRefT;

/* One client. Handles are pointers, so the record is larger here than on a
   32-bit machine; callers read it by field. */
typedef struct ConnApiClientT {
    uint32_t uAddress;   /* IPv4, host order */
    int32_t iGamePort;
    char strName[16];    /* persona */
    uint16_t uGameStatus;
    uint16_t uVoipStatus;
    NetGameUtilRefT *pGameUtilRef;
    NetGameLinkRefT *pGameLinkRef;
    NetGameDistRefT *pGameDistRef;
    int16_t iVoipChannel;
    uint16_t uFlags;
    uint32_t uLastSend;  /* NetTick of the last packet sent */
    uint32_t uLastHeard; /* NetTick of the last packet heard */
    uint32_t uStarted;   /* NetTick when connecting started */
} ConnApiClientT;

typedef struct ConnApiClientListT {
    int32_t iNumClients;
    int32_t iMaxClients;
    ConnApiClientT Clients[CONNAPI_MAX_CLIENTS];
} ConnApiClientListT;

typedef struct ConnApiCbInfoT {
    int32_t iClientIndex;
    int32_t eType;
    int32_t eOldStatus;
    int32_t eNewStatus;
} ConnApiCbInfoT;

typedef void ConnApiCallbackT(ConnApiRefT *pConnApi, const ConnApiCbInfoT *pInfo, void *pUserData);

/* Binds a UDP socket on 127.0.0.1:iGamePort, or on a free port when that one
   is taken or 0 ('gprt' tells which). NULL on failure. */
PELLNET_API ConnApiRefT *ConnApiCreate(int32_t iGamePort, int32_t iMaxClients, ConnApiCallbackT *pCallback,
                                       void *pUserData);
PELLNET_API void ConnApiDestroy(ConnApiRefT *pConnApi);
/* The lobby's partition record, the local persona and the tail of the
   lobby's 'self' record; only the persona is used here. */
PELLNET_API void ConnApiOnline(ConnApiRefT *pConnApi, const void *pPart, const char *pPersona,
                               const void *pSelf);
/* Says goodbye to every client and forgets them (no events). */
PELLNET_API void ConnApiDisconnect(ConnApiRefT *pConnApi);
PELLNET_API const ConnApiClientListT *ConnApiGetClientList(ConnApiRefT *pConnApi);
/* 'type' game/voice bits; 'time' (ms) connect and silence time-out, default
   10000; 'dist' (client index, pValue) hands a distribution handle to a
   client ('gsrv' as index: the rebroadcaster's); 'gprt', 'vprt', 'voip', 'rcbk', 'lbuf', 'peer', 'slot' are kept.
   Answers 0, or -1 for an unknown selector or a bad client index. */
PELLNET_API int32_t ConnApiControl(ConnApiRefT *pConnApi, uint32_t uSelector, int32_t iValue, int32_t iValue2,
                                   void *pValue);
/* 'type' the bits; 'idle' 1 when no client is connecting; 'gsmd' 1 while
   the game is relayed by the server's rebroadcaster (its GSRVPORT), which
   is then the only client, named "Rebroadcaster"; 'gsrv' copies that
   client's record into pBuffer (at least sizeof(ConnApiClientT) bytes) and
   answers 0, else -1; 'bprt' the bound port; 'drop' how many datagrams were refused for
   coming from another address or port than their named sender's link; 'time'
   how long a silent link lasts, in milliseconds. Unknown selectors -1. */
PELLNET_API int32_t ConnApiStatus(ConnApiRefT *pConnApi, uint32_t uSelector, void *pBuffer, int32_t iBufSize);

PELLNET_EXTERN_C_END

#endif
