/*
 * The ticker client: short coloured messages (scores, news, friends'
 * sign-ins) from the ticker server, chosen by a 64-bit set of categories.
 *
 * TickerApiOnline opens the link to the server ("host:port", loopback only)
 * and waits, at most TICKER_ONLINE_WAIT_MS, for the categories the server
 * offers; TickerApiConnect then sends the player's identity, whose filter
 * chooses the messages the server sends. Messages wait in the client (at
 * most the count given to TickerApiCreate; the oldest go first) until
 * TickerApiQuery takes one; TickerApiGetString then reads its sections.
 * Local messages (TickerApiAddString, TickerApiInsert) join the same queue.
 *
 * Contract: game's thread only; NetConnIdle (and every query) moves the
 * link's bytes. Message texts of the server are outside input: see
 * TickerApiDecodeMessage.
 */
#ifndef PELLNET_TICKERAPI_H
#define PELLNET_TICKERAPI_H

#include "pellnet/pellnet_api.h"

#define TICKER_ERR_NONE 0
#define TICKER_ERR_TIMEOUT (-1)
#define TICKER_ERR_OVERFLOW (-2)
#define TICKER_ERR_NOMESSAGE (-3)
#define TICKER_ERR_CONNECT (-4)
#define TICKER_ERR_BUSY (-5)
#define TICKER_ERR_ARGUMENT (-6)

#define TICKER_MAX_SECTIONS 16   /* sections one message carries */
#define TICKER_MAX_TEXT 192      /* bytes of a section's text, terminator included */
#define TICKER_ONLINE_WAIT_MS 2000

PELLNET_EXTERN_C_BEGIN

typedef struct TickerApiRefT TickerApiRefT;

/* A set of categories: bit n lives in aWords[n / 32], the low word first. */
typedef struct TickerFilterT {
    uint32_t aWords[2];
} TickerFilterT;

/* The player's identity (276 bytes). */
typedef struct TickerIdentT {
    char strPersona[16];
    char strProduct[32];
    char strPlatform[32];
    char strSlus[32];
    char strLKey[36];
    char strMid[84];
    char strFavouriteTeam[32];
    TickerFilterT Filter;
    uint32_t uLocality; /* four letters, the first in the top byte */
} TickerIdentT;

/* A message's header (228 bytes); the caller reads words A, B, byte C and
   the kind, the categories the message belongs to. */
typedef struct TickerMsgT {
    uint32_t uIdent;
    uint16_t uWordA;
    uint16_t uWordB;
    uint32_t aReserved[2];
    TickerFilterT Kind;
    uint8_t uByteC;
    uint8_t aPad[203];
} TickerMsgT;

/* One section: its colour and text. */
typedef struct TickerStringT {
    uint8_t uRed;
    uint8_t uGreen;
    uint8_t uBlue;
    uint8_t uAlpha;
    char strText[TICKER_MAX_TEXT];
} TickerStringT;

PELLNET_API TickerApiRefT *TickerApiCreate(int32_t iCount);
PELLNET_API void TickerApiDestroy(TickerApiRefT *pTicker);
/* 0, or TICKER_ERR_CONNECT (bad name, no server, no answer in time). */
PELLNET_API int32_t TickerApiOnline(TickerApiRefT *pTicker, const char *pServer);
/* Sends the identity: 0, or TICKER_ERR_CONNECT when not online. */
PELLNET_API int32_t TickerApiConnect(TickerApiRefT *pTicker, const TickerIdentT *pIdent);
PELLNET_API void TickerApiDisconnect(TickerApiRefT *pTicker);
/* Sends a changed identity (its filter) again. */
PELLNET_API int32_t TickerApiIdentity(TickerApiRefT *pTicker, const TickerIdentT *pIdent);
/* 'filt': the categories the server offers into pBuffer (a TickerFilterT);
   'conn': 1 while the link is open. Unknown selectors -1. */
PELLNET_API int32_t TickerApiStatus(TickerApiRefT *pTicker, uint32_t uSelector, void *pBuffer, int32_t iBufSize);
/* Takes the oldest waiting message as the current one: 1 and its header,
   or 0 when none waits. */
PELLNET_API int32_t TickerApiQuery(TickerApiRefT *pTicker, TickerMsgT *pHeader);
/* The current message's next section: 0 and the section, 1 after the last,
   TICKER_ERR_NOMESSAGE without a current message. */
PELLNET_API int32_t TickerApiGetString(TickerApiRefT *pTicker, TickerMsgT *pHeader, TickerStringT *pString);
/* Drops the current message. */
PELLNET_API void TickerApiFlush(TickerApiRefT *pTicker);
/* Adds a section to the local message being built. */
PELLNET_API int32_t TickerApiAddString(TickerApiRefT *pTicker, TickerMsgT *pHeader, const TickerStringT *pString);
/* Queues the local message built so far with pHeader's values. */
PELLNET_API int32_t TickerApiInsert(TickerApiRefT *pTicker, const TickerMsgT *pHeader);

PELLNET_API void TickerApiFilterAll(TickerFilterT *pSet);
PELLNET_API void TickerApiFilterNone(TickerFilterT *pSet);
PELLNET_API void TickerApiFilterSet(TickerFilterT *pSet, int32_t iBit);
PELLNET_API void TickerApiFilterClear(TickerFilterT *pSet, int32_t iBit);
PELLNET_API int32_t TickerApiFilterIsSet(const TickerFilterT *pSet, int32_t iBit);
/* pSet = pSet AND pOther. */
PELLNET_API void TickerApiFilterAnd(TickerFilterT *pSet, const TickerFilterT *pOther);
/* pResult = NOT pSet. */
PELLNET_API void TickerApiFilterNot(const TickerFilterT *pSet, TickerFilterT *pResult);

/* A message text of the server ("A=.. B=.. C=.. K0=.. K1=.. S0=RRGGBBAAtext
   S1=.."): 1 with the header and up to iMax sections (their count in
   *pCount), 0 for a text that is not a message. Sections stop at the first
   missing or malformed one. */
PELLNET_API int32_t TickerApiDecodeMessage(const char *pText, TickerMsgT *pHeader, TickerStringT *pStrings,
                                           int32_t iMax, int32_t *pCount);

PELLNET_EXTERN_C_END

#endif
