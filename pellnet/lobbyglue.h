/*
 * The lobby glue: services that join the lobby and the buddy list. Here
 * only the buddy ticker score, which this buddy service does not keep.
 */
#ifndef PELLNET_LOBBYGLUE_H
#define PELLNET_LOBBYGLUE_H

#include "pellnet/buddyapi.h"
#include "pellnet/pellnet_api.h"

#define LOBBYGLUE_ERR_UNSUPPORTED (-1)

PELLNET_EXTERN_C_BEGIN

/* Shows a match score on the buddies' tickers. Answers 0, or
   LOBBYGLUE_ERR_UNSUPPORTED: the buddy service here has no tickers. */
PELLNET_API int32_t LobbyGlueSetBuddyTickerScore(HLBApiRefT *pApi, int32_t iValue1, int32_t iValue2, int32_t iValue3,
                                                 int32_t iValue4, int32_t iValue5, int32_t iValue6);

PELLNET_EXTERN_C_END

#endif
