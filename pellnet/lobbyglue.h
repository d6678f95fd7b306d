/*
 * The lobby glue: services that join the lobby, the buddy list and the
 * ticker. A glue handle watches the lobby's users: when a confirmed buddy of
 * the buddy list signs in ('+usr') or out ('-usr'), it puts a local message
 * of the friends' category (ticker bit 63) into the ticker, whose one section
 * is the text of the localization hook for the buddy's name and the sign-in
 * flag; without a hook nothing is shown. The buddy ticker score is not kept
 * by the buddy service here.
 *
 * Contract: game's thread only; the lobby, buddy and ticker handles outlive
 * the glue made over them.
 */
#ifndef PELLNET_LOBBYGLUE_H
#define PELLNET_LOBBYGLUE_H

#include "pellnet/buddyapi.h"
#include "pellnet/pellnet_api.h"
#include "pellnet/tickerapi.h"

#define LOBBYGLUE_ERR_UNSUPPORTED (-1)
#define LOBBYGLUE_FRIENDS_BIT 63 /* the ticker category of the buddies' messages */

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyGlueRefT LobbyGlueRefT;
/* Writes the text of a buddy's sign-in (bSignedIn 1) or sign-out (0) into
   pBuffer of iSize bytes, terminated. */
typedef void LobbyGlueLocalizeT(const char *pName, int32_t bSignedIn, char *pBuffer, int32_t iSize);

/* A glue handle over the three handles, or NULL when one is missing. */
PELLNET_API LobbyGlueRefT *LobbyGlueCreate(LobbyApiRefT *pLobby, HLBApiRefT *pBuddies, TickerApiRefT *pTicker);
PELLNET_API void LobbyGlueDestroy(LobbyGlueRefT *pGlue);
/* The hook that words the buddies' messages; NULL shows none. */
PELLNET_API void LobbyGlueSetLocalization(LobbyGlueRefT *pGlue, LobbyGlueLocalizeT *pLocalize);

/* Shows a match score on the buddies' tickers. Answers 0, or
   LOBBYGLUE_ERR_UNSUPPORTED: the buddy service here has no tickers. */
PELLNET_API int32_t LobbyGlueSetBuddyTickerScore(HLBApiRefT *pApi, int32_t iValue1, int32_t iValue2, int32_t iValue3,
                                                 int32_t iValue4, int32_t iValue5, int32_t iValue6);

PELLNET_EXTERN_C_END

#endif
