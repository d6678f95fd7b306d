/*
 * Finding a lobby user by persona (LobbyFindUser...): one search at a time,
 * asked of the server with 'fusr'; the result is the user's record, or none
 * when the server knows no such user online.
 */
#ifndef PELLNET_FINDUSERAPI_H
#define PELLNET_FINDUSERAPI_H

#include "pellnet/lobbyapi.h"

#define LOBBYFINDUSER_ERR_BUSY (-1)
#define LOBBYFINDUSER_ERR_SETUP (-2) /* bad arguments, or nothing could be sent */

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyFindUserRefT LobbyFindUserRefT;
/* pRecord: the user found, or NULL; valid during the call. */
typedef void LobbyFindUserCbT(LobbyFindUserRefT *pFinder, const LobbyUserT *pRecord, void *pContext);

PELLNET_API LobbyFindUserRefT *LobbyFindUserCreate(LobbyApiRefT *pLobby);
PELLNET_API void LobbyFindUserDestroy(LobbyFindUserRefT *pFinder);
/* 0 when the search started; iReserved and iReserved2 are unused. */
PELLNET_API int32_t LobbyFindUser(LobbyFindUserRefT *pFinder, const char *pName, LobbyFindUserCbT *pCallback,
                                  void *pContext, int32_t iReserved, int32_t iReserved2);
/* Forgets the running search; its callback never runs. */
PELLNET_API void LobbyFindUserCancel(LobbyFindUserRefT *pFinder);

PELLNET_EXTERN_C_END

#endif
