/*
 * The buddy API: the friends list of the logged-in account as the lobby
 * server keeps it (the 'FRIEND' list, with the 'BLOCK' list beside it), and
 * which of those friends are online. The list is fetched when the handle is
 * resumed and again whenever the server reports that a list of the account
 * changed ('fchg'); presence comes from the lobby's user messages. Work
 * happens in HLBApiUpdate (and NetConnIdle), on the game's thread.
 */
#ifndef PELLNET_BUDDYAPI_H
#define PELLNET_BUDDYAPI_H

#include "pellnet/lobbyapi.h"

#define HLB_MAX_BUDDIES 100
#define HLB_NAME_LEN 16
#define HLB_PRESENCE_LEN 100
/* HLBListChanged: the list changed since the last call. */
#define HLB_LIST_CHANGED 99
/* HLBBudGetState: 0 offline, 1 online. */
#define HLB_STATE_OFFLINE 0
#define HLB_STATE_ONLINE 1

PELLNET_EXTERN_C_BEGIN

typedef struct HLBApiRefT HLBApiRefT;
typedef struct HLBBudT HLBBudT;
/* Told after the list was fetched again. */
typedef void HLBApiBuddyChangeCbT(HLBApiRefT *pApi, void *pContext);

PELLNET_API HLBApiRefT *HLBApiCreate(LobbyApiRefT *pLobby);
PELLNET_API void HLBApiDestroy(HLBApiRefT *pApi);
/* Resume fetches the list and listens for changes and presence; suspend
   stops listening (the list stays as it was). */
PELLNET_API void HLBApiResume(HLBApiRefT *pApi);
PELLNET_API void HLBApiSuspend(HLBApiRefT *pApi);
PELLNET_API void HLBApiUpdate(HLBApiRefT *pApi);
/* A null callback unregisters. Answers 0. */
PELLNET_API int32_t HLBApiRegisterBuddyChangeCallback(HLBApiRefT *pApi, HLBApiBuddyChangeCbT *pCallback,
                                                      void *pContext);
PELLNET_API void HLBApiSetUserIndex(HLBApiRefT *pApi, int32_t iIndex);
/* Tells the lobby the local user's presence ('pres' STATE VALUE TEXT); the
   answer is not waited for. Answers the request id, negative when not sent. */
PELLNET_API int32_t HLBApiPresenceSend(HLBApiRefT *pApi, int32_t iState, int32_t iValue, const char *pText);

/* HLB_LIST_CHANGED once after each change, else 0. */
PELLNET_API int32_t HLBListChanged(HLBApiRefT *pApi);
PELLNET_API int32_t HLBListGetBuddyCount(HLBApiRefT *pApi);
PELLNET_API HLBBudT *HLBListGetBuddyByIndex(HLBApiRefT *pApi, int32_t iIndex);
/* Names compare as the lobby compares personas. */
PELLNET_API HLBBudT *HLBListGetBuddyByName(HLBApiRefT *pApi, const char *pName);
/* The buddy's game session id into pBuffer; non-zero when it has none. */
PELLNET_API int32_t HLBListGetGameSessionID(HLBApiRefT *pApi, const char *pName, char *pBuffer, int32_t iSize);

PELLNET_API const char *HLBBudGetName(HLBBudT *pBuddy);
PELLNET_API int32_t HLBBudGetState(HLBBudT *pBuddy);
/* 1 for a confirmed friend, 0 for a name only on the block list. */
PELLNET_API int32_t HLBBudIsRealBuddy(HLBBudT *pBuddy);
PELLNET_API int32_t HLBBudIsWannaBeMyBuddy(HLBBudT *pBuddy);
PELLNET_API int32_t HLBBudIsBlocked(HLBBudT *pBuddy);
PELLNET_API int32_t HLBBudIsSameProduct(HLBBudT *pBuddy);
PELLNET_API int32_t HLBBudIsJoinable(HLBBudT *pBuddy);
PELLNET_API int32_t HLBBudIsNoReplyBud(HLBBudT *pBuddy);
/* Copies the presence text (HLB_PRESENCE_LEN + 1 bytes). */
PELLNET_API void HLBBudGetPresence(HLBBudT *pBuddy, char *pBuffer);
PELLNET_API void HLBBudGetPresenceExtra(HLBBudT *pBuddy, char *pBuffer, int32_t iSize);
PELLNET_API const char *HLBBudGetTitle(HLBBudT *pBuddy);

PELLNET_EXTERN_C_END

#endif
