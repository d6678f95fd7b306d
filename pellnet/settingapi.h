/*
 * The user's settings kept on the lobby server (LobbySetting...): a local
 * tag-field text of named numbers and texts, fetched whole with Load ('sget')
 * and stored whole with Save ('sset'). One request at a time; its result
 * function gets 0 or a four-character code. Game thread only.
 */
#ifndef PELLNET_SETTINGAPI_H
#define PELLNET_SETTINGAPI_H

#include "pellnet/lobbyapi.h"

/* Room for the settings text, terminator included. */
#define LOBBYSETTING_TEXT_SIZE 4096

#define LOBBYSETTING_ERR_BADARG (-1)
#define LOBBYSETTING_ERR_BUSY (-2)
#define LOBBYSETTING_ERR_OFFLINE (-3)

PELLNET_EXTERN_C_BEGIN

typedef struct LobbySettingRefT LobbySettingRefT;
typedef void LobbySettingResultCbT(LobbySettingRefT *pSetting, int32_t iResult, void *pContext);

PELLNET_API LobbySettingRefT *LobbySettingCreate(LobbyApiRefT *pLobby);
PELLNET_API void LobbySettingDestroy(LobbySettingRefT *pSetting);
/* 0 when the request went out, else a LOBBYSETTING_ERR. */
PELLNET_API int32_t LobbySettingLoad(LobbySettingRefT *pSetting, LobbySettingResultCbT *pResult, void *pContext);
PELLNET_API int32_t LobbySettingSave(LobbySettingRefT *pSetting, LobbySettingResultCbT *pResult, void *pContext);
/* Forgets the pending request; its result never arrives. */
PELLNET_API void LobbySettingCancel(LobbySettingRefT *pSetting);
PELLNET_API int32_t LobbySettingGetNumber(LobbySettingRefT *pSetting, const char *pName, int32_t iDefault);
/* Copies the text (cut to iSize - 1 bytes, terminated) or the default;
   answers its length. */
PELLNET_API int32_t LobbySettingGetString(LobbySettingRefT *pSetting, const char *pName, char *pBuffer,
                                          int32_t iSize, const char *pDefault);
/* 0, or a negative code when the text is full or the name is not a key. */
PELLNET_API int32_t LobbySettingSetNumber(LobbySettingRefT *pSetting, const char *pName, int32_t iValue);
PELLNET_API int32_t LobbySettingSetString(LobbySettingRefT *pSetting, const char *pName, const char *pValue);

PELLNET_EXTERN_C_END

#endif
