/*
 * The game manager: requests about lobby games (host, join, start, leave,
 * quick join) over the lobby handle's connection. Its request ids are ids of
 * the lobby handle: they share one sequence with LobbyApiRequestCB, and
 * LobbyApiCancelCB cancels them. Replies follow the lobby's contract (one
 * callback per request unless cancelled, only from a later update). The
 * server's messages about the game we are in reach the event callback; the
 * game's players go to the ConnApi of the same persona, whose game port the
 * host, join and quick-join requests carry as GPORT.
 */
#ifndef PELLNET_GAMEMANAGER_H
#define PELLNET_GAMEMANAGER_H

#include "pellnet/lobbyapi.h"

#define GAMEMANAGER_EVENT_LEAVE 3  /* we left our game ('glev' answered) or were removed ('kick') */
#define GAMEMANAGER_EVENT_UPDATE 4 /* our game changed ('game'); tag "play" when it starts */

#define GAMEMANAGER_INVITE_RECEIVED 1 /* a host invites us into its game ('ginv') */
#define GAMEMANAGER_INVITE_ANSWERED 2 /* a player answered our invitation ('gans') */

PELLNET_EXTERN_C_BEGIN

typedef struct GameManagerRefT GameManagerRefT;

typedef struct GameManagerEventT {
    int32_t iKind;
    char strTag[8];    /* the message's TAG field */
    const char *pText; /* the game's tag-field text */
} GameManagerEventT;

/* A pushed invitation or answer. The texts live only during the callback. */
typedef struct GameManagerInviteT {
    int32_t iKind;    /* GAMEMANAGER_INVITE_... */
    char strFrom[16]; /* the inviting host, or the player who answered */
    int32_t iGameId;  /* the game the invitation is for */
    int32_t iAccepted; /* answers: 1 accepted, 0 declined */
    const char *pGameName; /* invitations: the game's name */
    const char *pText;     /* invitations: the host's message */
} GameManagerInviteT;

typedef void GameManagerCbT(GameManagerRefT *pGameManager, const LobbyMsgT *pMsg, void *pContext);
typedef void GameManagerEventCbT(GameManagerRefT *pGameManager, const GameManagerEventT *pEvent, void *pUserData);
typedef void GameManagerInviteCbT(GameManagerRefT *pGameManager, const GameManagerInviteT *pInvite, void *pUserData);

PELLNET_API GameManagerRefT *GameManagerCreate(LobbyApiRefT *pLobby);
/* Pending requests of the game manager are forgotten (no callbacks). */
PELLNET_API void GameManagerDestroy(GameManagerRefT *pGameManager);
PELLNET_API void GameManagerSetCallback(GameManagerRefT *pGameManager, GameManagerEventCbT *pCallback,
                                        void *pUserData);
/* Puts the game manager online for the persona: its games' players go to
   the ConnApi of that persona (until then, of the lobby's). Answers 0, or -1
   for an empty or too long name. */
PELLNET_API int32_t GameManagerOnline(GameManagerRefT *pGameManager, const char *pPersona);

/* Each answers a request id of the lobby handle (> 0), or a negative
   LOBBYAPI_ERR when nothing was sent. Commands: 'ghst', 'gjon', 'gsta',
   'glev', 'gqwk'. */
PELLNET_API int32_t GameManagerHostCb(GameManagerRefT *pGameManager, const char *pParams, GameManagerCbT *pCallback,
                                      void *pContext);
PELLNET_API int32_t GameManagerJoinCb(GameManagerRefT *pGameManager, const char *pParams, GameManagerCbT *pCallback,
                                      void *pContext);
PELLNET_API int32_t GameManagerStartCb(GameManagerRefT *pGameManager, const char *pParams, GameManagerCbT *pCallback,
                                       void *pContext);
PELLNET_API int32_t GameManagerLeaveCb(GameManagerRefT *pGameManager, const char *pParams, GameManagerCbT *pCallback,
                                       void *pContext);
PELLNET_API int32_t GameManagerQuickJoinCb(GameManagerRefT *pGameManager, const char *pParams,
                                           GameManagerCbT *pCallback, void *pContext);

/* Invitations into the game we host. The server relays an invitation only
   from the host of the game, only to a persona that is logged in and not
   in the game yet; it refuses with 'ngam' (we are in no game, or it ended),
   'nght' (we do not host it), 'uusr' (the persona is not here) or 'ingm'
   (the persona plays in it already). An answer names the inviting host and
   the game; the server refuses 'ninv' when no such invitation is waiting,
   and 'ngam' when accepting a game that ended. Accepting only answers:
   the player then joins through GameManagerJoinCb. Each answers a request
   id (> 0) or a negative LOBBYAPI_ERR. */
PELLNET_API int32_t GameManagerInviteCb(GameManagerRefT *pGameManager, const char *pPersona, const char *pText,
                                        GameManagerCbT *pCallback, void *pContext);
PELLNET_API int32_t GameManagerInviteAnswerCb(GameManagerRefT *pGameManager, const char *pHost, int32_t iGameId,
                                              int32_t iAccept, GameManagerCbT *pCallback, void *pContext);
/* The outcome of an invitation request's reply: -1 when the server refused
   it, else the request id. */
PELLNET_API int32_t GameManagerInviteProcessCallback(GameManagerRefT *pGameManager, const LobbyMsgT *pResult,
                                                     void *pContext);
/* Pushed invitations and answers for our persona. */
PELLNET_API void GameManagerSetInviteCallback(GameManagerRefT *pGameManager, GameManagerInviteCbT *pCallback,
                                              void *pUserData);

/* 'idle': 1 when no request of the game manager is pending and it is in no
   game; 'gnfo': the play record of our game (pellnet/playrecord.h) into a
   buffer of at least LOBBYAPI_PLAY_SIZE bytes, answers its size, or -1
   outside a game; 'mgrt', 'gsrv', 'lock': the values last set by
   GameManagerControl; 'pers': the persona of GameManagerOnline into the
   buffer (empty before), answers its length. Unknown selectors: -1. */
PELLNET_API int32_t GameManagerStatus(GameManagerRefT *pGameManager, uint32_t uSelector, void *pBuffer,
                                      int32_t iBufSize);
/* 'mgrt', 'gsrv', 'lock' take iValue. Answers 0, or -1 for an unknown selector. */
PELLNET_API int32_t GameManagerControl(GameManagerRefT *pGameManager, uint32_t uSelector, int32_t iValue,
                                       int32_t iValue2, const void *pValue);

PELLNET_EXTERN_C_END

#endif
