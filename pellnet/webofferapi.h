/*
 * Web offers: an interpreter of server-written offer scripts. A script is a
 * sequence of sections, each one screen command:
 *
 *     %{LABEL
 *      CMD=alrt TITLE="..." MESG="..." BTN1="QUIB_OK" BTN1-GOTO="$exit=0"
 *     %}
 *
 * (a doubled '%' before the brace reads the same). A section labelled
 * "@name" is no screen but a resource: its DATA field holds the bytes.
 * The body of a section is a tag-field text (tagfield.h). The first section
 * is the script's home. A GOTO names a section label, "$home", or
 * "$exit=<code>", which ends the script with that code. docs/pellnet.md lists
 * the commands and their fields.
 *
 * Everything the instance keeps (the script, fetched scripts, decoded
 * resources, lists) lives in the buffer given to WebOfferCreate; what does
 * not fit is refused. Records handed out are fixed little-endian byte
 * layouts of the sizes below; a list inside a record is a 32-bit reference
 * (0 = none) read back with WebOfferParamList. Game's thread only.
 */
#ifndef PELLNET_WEBOFFERAPI_H
#define PELLNET_WEBOFFERAPI_H

#include "pellnet/pellnet_api.h"

/* Record sizes. */
#define WEBOFFER_SETUP_SIZE 292
#define WEBOFFER_COMMAND_SIZE 8268 /* +0 code, +8196 telemetry module, +8200 group, +8204 text (64) */
#define WEBOFFER_BUSY_SIZE 1137
#define WEBOFFER_ALERT_SIZE 1304
#define WEBOFFER_CREDIT_SIZE 2276
#define WEBOFFER_PROMO_SIZE 1668
#define WEBOFFER_NEWS_SIZE 416
#define WEBOFFER_MENU_SIZE 424
#define WEBOFFER_ARTICLES_SIZE 10164
#define WEBOFFER_STORY_SIZE 100
#define WEBOFFER_MEDIA_SIZE 100
#define WEBOFFER_FORM_SIZE 4728

/* Offsets inside the command record. */
#define WEBOFFER_COMMAND_TELE_MODULE 8196
#define WEBOFFER_COMMAND_TELE_GROUP 8200
#define WEBOFFER_COMMAND_TELE_TEXT 8204

/* WebOfferHttpComplete and WebOfferAction results. */
#define WEBOFFER_ERR_NONE (-1)     /* no instance, no command of that kind, or no such button */
#define WEBOFFER_ERR_FAILED (-2)   /* the transfer failed */
#define WEBOFFER_ERR_TIMEOUT (-3)  /* the transfer did not end in time */
#define WEBOFFER_ERR_NOSPACE (-4)  /* the instance's buffer is full */

PELLNET_EXTERN_C_BEGIN

typedef struct WebOfferRefT WebOfferRefT;

/* What WebOfferResource answers about a named resource: its bytes stay in
   the instance's buffer. */
typedef struct WebOfferResourceT {
    uint32_t uType;
    uint32_t uSize;
    const void *pData;
} WebOfferResourceT;

/* NULL when the buffer is too small for the instance. */
PELLNET_API WebOfferRefT *WebOfferCreate(void *pBuffer, int32_t iSize);
PELLNET_API void WebOfferDestroy(WebOfferRefT *pOffer);
/* Copies the WEBOFFER_SETUP_SIZE bytes of the user's setup record. */
PELLNET_API void WebOfferSetup(WebOfferRefT *pOffer, const void *pSetup);
/* Starts the script at its home section; 0, or WEBOFFER_ERR_NOSPACE. A
   script without any section ends at once with the code 'fail'. */
PELLNET_API int32_t WebOfferExecute(WebOfferRefT *pOffer, const char *pScript);
/* The current command record, or NULL once the script has ended. */
PELLNET_API const uint8_t *WebOfferCommand(WebOfferRefT *pOffer);
/* The exit code of the ended script (0 while it runs). */
PELLNET_API int32_t WebOfferResultData(WebOfferRefT *pOffer, void *pBuffer, int32_t iSize);
/* Follows the GOTO of button iResponse (1 to the command's button count) of
   the current command; 0, or WEBOFFER_ERR_NONE. */
PELLNET_API int32_t WebOfferAction(WebOfferRefT *pOffer, uint32_t uResponse);
/* The user's answers, copied (credit, form and promotion record sizes). */
PELLNET_API void WebOfferSetCredit(WebOfferRefT *pOffer, const void *pRecord);
PELLNET_API void WebOfferSetForm(WebOfferRefT *pOffer, const void *pRecord);
PELLNET_API void WebOfferSetPromo(WebOfferRefT *pOffer, const void *pRecord);
/* Starts the transfer of the current 'http' command; 0 or WEBOFFER_ERR_NONE. */
PELLNET_API int32_t WebOfferHttp(WebOfferRefT *pOffer);
/* 0 while the transfer runs, 1 when it ended well (the script has moved to
   its success target), negative when it failed or timed out (moved to the
   failure or time-out target). */
PELLNET_API int32_t WebOfferHttpComplete(WebOfferRefT *pOffer);
/* The type of the named resource ('JPEG', 'GIF8', 'PNG0', or 0 for data of
   another kind) with its description; -1 and an empty description when the
   script has no such resource. */
PELLNET_API int32_t WebOfferResource(WebOfferRefT *pOffer, WebOfferResourceT *pResource, const char *pName);
/* Copies the current command's screen into the record of that size; a
   record of another command is zero-filled. */
PELLNET_API void WebOfferGetBusy(WebOfferRefT *pOffer, void *pRecord);
PELLNET_API void WebOfferGetAlert(WebOfferRefT *pOffer, void *pRecord);
PELLNET_API void WebOfferGetCredit(WebOfferRefT *pOffer, void *pRecord);
PELLNET_API void WebOfferGetPromo(WebOfferRefT *pOffer, void *pRecord);
PELLNET_API void WebOfferGetMenu(WebOfferRefT *pOffer, void *pRecord);
PELLNET_API void WebOfferGetArticles(WebOfferRefT *pOffer, void *pRecord);
PELLNET_API void WebOfferGetMedia(WebOfferRefT *pOffer, void *pRecord);
PELLNET_API void WebOfferGetForm(WebOfferRefT *pOffer, void *pRecord);
PELLNET_API void WebOfferGetStory(WebOfferRefT *pOffer, void *pRecord);
/* Also answers the news text (in the instance's buffer), or NULL. */
PELLNET_API const char *WebOfferGetNews(WebOfferRefT *pOffer, void *pRecord);
/* Item iIndex of the list uList, copied and terminated (cut to iSize - 1);
   its length, or WEBOFFER_ERR_NONE past the end of the list. */
PELLNET_API int32_t WebOfferParamList(WebOfferRefT *pOffer, char *pBuffer, int32_t iSize, uint32_t uList,
                                      int32_t iIndex);

PELLNET_EXTERN_C_END

#endif
